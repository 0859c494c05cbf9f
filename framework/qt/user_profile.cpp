/*
 * Each call creates a new store that the caller owns.
 */
#include "framework/qt/user_profile.h"

#include "framework/qt/settings_profile.h"

std::unique_ptr<IProfileStore> MakeUserProfileStore() {
    return std::make_unique<SettingsProfileStore>();
}
