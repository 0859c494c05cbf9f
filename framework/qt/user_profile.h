#pragma once
// The user's profile store, for code without Qt (wqdtool's commands): the
// QSettings store of framework/qt/settings_profile.h in the user's
// configuration folder, behind the framework's interface. The header needs no
// Qt.

#include <memory>

#include "framework/profile.h"

std::unique_ptr<IProfileStore> MakeUserProfileStore();
