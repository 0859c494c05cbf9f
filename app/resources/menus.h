#pragma once
// The menus as data: menu 128 while no measurement window is open, menu 129
// while one is active. Both hosts build their menu bars from these tables.

#include <string>
#include <vector>

#include "framework/types.h"

struct MenuItem {
    std::string text;  // "&New\tCtrl+N": the part after the tab names the accelerator
    UINT id = 0;       // command number; 0 for a separator or a popup
    bool grayed = false;
    std::vector<MenuItem> popup = {};  // the items of a popup, in order

    bool IsSeparator() const { return text.empty() && popup.empty(); }
    bool IsPopup() const { return !popup.empty(); }
};

struct MenuResource {
    int id;
    std::vector<MenuItem> popups;  // the menu bar's popups, left to right
};

// The menu with the given id, or null.
const MenuResource* FindMenu(int id);
