#pragma once
// Texts from outside (file names, folders, what a file holds) as messages
// and terminals show them: a control character (below 0x20, DEL, and the C1
// controls U+0080 to U+009F) is written as \xHH for each of its bytes, so
// that a text can neither break a message into lines nor send a terminal
// commands. Every other byte stays as it is.

#include <string>
#include <string_view>

// A name within a message: every control character written out.
std::string FileNameInMessage(std::string_view name);

// Text for a terminal, already laid out in lines and tab-separated columns:
// every control character but the line feed and the tab written out.
std::string TerminalText(std::string_view text);
