#pragma once

#include "AppConstants.h"
#include "UserModule.h"

#include <QSettings>

namespace quillcast_test {

// Destroys the web API client and builds a new one, as the next start of the program would:
// it reads the session token back from the settings store. Only for tests that own the module.
inline UserModule* restartUserModule()
{
    delete UserModule::instance();
    MyUserModule_obj = nullptr;
    return UserModule::instance();
}

inline QSettings programSettings()
{
    return QSettings(ORGANIZATION_Name, APPLICATION_Name);
}

} // namespace quillcast_test
