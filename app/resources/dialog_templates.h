#pragma once
// The program's dialog templates: the About box, the measurement form and
// the three setup dialogs.

#include <vector>

#include "framework/dialog_template.h"

const std::vector<DialogTemplate>& WqdDialogTemplates();
