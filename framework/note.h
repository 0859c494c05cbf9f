#pragma once
// A note for whoever looks after the program: something worth knowing that
// is not a failure the user has to act on (a save that had to take another
// way, a profile that could not be used). One place, so that the notes can go
// to the program's log; for now they go to standard error.

#include <string_view>

void WriteNote(std::string_view text);
