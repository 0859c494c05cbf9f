#pragma once
// The string table as data: the program's own strings (titles, document
// string) and, for commands, "prompt\ntooltip": the status-bar prompt, a line
// feed and the toolbar tooltip.

#include <string>

#include "framework/types.h"

// The string with the given id, or null when the table has none.
const std::string* FindString(UINT id);
// The string with the given id; empty when the table has none.
std::string LoadResString(UINT id);

// A command's status-bar prompt: its string up to the line feed; empty when none.
std::string CommandPrompt(UINT id);
// A command's tooltip: its string after the line feed; empty when none.
std::string CommandTooltip(UINT id);
