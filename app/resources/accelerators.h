#pragma once
// Accelerator table 128 as data: key, modifiers and command number. Keys are
// named by virtual-key codes of our own (letters by their upper-case
// character), so the table needs no window system.

#include <vector>

#include "framework/types.h"

// Modifier bits.
constexpr unsigned FCONTROL = 0x08;
constexpr unsigned FSHIFT = 0x04;
constexpr unsigned FALT = 0x10;

// Keys that are not letters.
constexpr int VK_BACK = 0x08;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_HOME = 0x24;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;

struct Accelerator {
    unsigned modifiers;  // FCONTROL, FSHIFT, FALT
    int key;             // 'N', VK_F6, ...
    UINT id;
};

struct AcceleratorTable {
    int id;
    std::vector<Accelerator> entries;
};

// The table with the given id, or null.
const AcceleratorTable* FindAccelerators(int id);
