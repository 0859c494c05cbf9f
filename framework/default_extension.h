#pragma once
// The path a file dialog hands back for the name the user chose. Both hosts
// use it, so that what the headless host answers in tests is what the window
// system's dialog gives the user.

#include <string>
#include <vector>

#include "framework/host.h"

// path with defaultExt appended when its file name has no extension:
//   "run" -> "run.wqs"; "run." -> "run.wqs" (the point the user typed is
//   kept, not doubled); ".hidden" -> ".hidden.wqs" (a leading point names a
//   hidden file, it starts no extension); "run.txt" stays as it is.
// Only the file name counts: "/data.d/run" -> "/data.d/run.wqs". Unchanged
// when defaultExt is empty.
std::string WithDefaultExtension(const std::string& path, const std::string& defaultExt);

// The extension of each pair of a dialog filter, from its first pattern:
// "PNG images|*.png|All files|*.*||" gives "png" and "" (no extension).
std::vector<std::string> FilterExtensions(const std::string& filter);

// An open dialog takes a file that exists by the name chosen (a document
// without extension opens as itself). A request whose extension comes from
// the filter takes a name ending in the extension of one of its filters as
// it is and gives any other the chosen filter's extension. Any other choice
// gets the request's default extension when its name has none; with
// extensionOfChosenFilter, the chosen filter's extension in its place when
// that filter has one.
std::string FileDialogChoice(const FileDialogRequest& request, const FileDialogAnswer& chosen);
