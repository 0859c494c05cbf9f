#pragma once
// Resource ids of the shell's own templates and icons, with the ids of the
// form and the setup dialogs, which live beside their users.

#include "dialogs/dialog_ids.h"
#include "view/form_ids.h"

// Dialog templates
constexpr int IDD_ABOUTBOX = 100;

// Icons
constexpr int IDR_MAINFRAME = 128;
constexpr int IDR_WQDTYPE = 129;
