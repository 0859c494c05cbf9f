#pragma once
// Toolbar 128 as data: its buttons in order, separators as id 0, each button
// with the name of its image (app/icons/<image>.svg).

#include <string>
#include <vector>

#include "framework/types.h"

struct ToolbarButton {
    UINT id;            // ID_SEPARATOR (0) for a separator
    std::string image;  // empty for a separator
};

struct ToolbarResource {
    int id;
    int buttonWidth;   // pixels
    int buttonHeight;  // pixels
    std::vector<ToolbarButton> buttons;
};

// The toolbar with the given id, or null.
const ToolbarResource* FindToolbar(int id);
