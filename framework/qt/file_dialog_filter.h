#pragma once
// The file dialogs' filter notation, "Setup files (*.wqs) |*.wqs| All files
// (*.*) |*.*||" (pairs of a description and patterns separated by '|', ending
// with "||"), turned into the name filters of a QFileDialog.

#include <QStringList>
#include <string>

// One name filter per pair: the description without its surrounding blanks,
// followed by its patterns in parentheses as Qt reads them. "*.*" becomes
// "*", which on this platform also matches names without a point:
// " All files (*.*) " with "*.*" gives "All files (*)".
QStringList QtNameFilters(const std::string& filter);
