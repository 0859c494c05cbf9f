#pragma once
// Whether a command's output file can be written, asked before the command
// does anything costly (such as hours of measuring) that would be lost if
// the save failed at the end.

#include <string>

namespace wqdtool {

// "" when path can be saved: a file can be made (and is removed again)
// beside it, or it is a regular file that may be written in place. Else the
// save's own message: "Cannot save file /no/such/a.wqd: No such file or
// directory."
std::string CheckOutputWritable(const std::string& path);

}  // namespace wqdtool
