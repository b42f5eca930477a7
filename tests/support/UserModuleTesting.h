#pragma once

#include "AppConstants.h"
#include "UserModule.h"

#include <QNetworkAccessManager>
#include <QSettings>

namespace quillcast_test {

// Destroys the web API client, if one exists, so that the next instance() builds it anew.
// Only for tests that own the module.
inline void discardUserModule()
{
    delete UserModule::instance();
    MyUserModule_obj = nullptr;
}

// Destroys the web API client and builds a new one, as the next start of the program would:
// it reads the session token back from the settings store. Only for tests that own the module.
inline UserModule* restartUserModule()
{
    discardUserModule();
    return UserModule::instance();
}

// Sets the web API client's time limits for one test and puts the defaults back when it
// ends, however it ends.
class ScopedTransferLimits
{
public:
    explicit ScopedTransferLimits(const UserModule::TransferLimits& limits) { UserModule::setTransferLimits(limits); }
    ~ScopedTransferLimits() { UserModule::setTransferLimits(UserModule::TransferLimits {}); }
    ScopedTransferLimits(const ScopedTransferLimits&) = delete;
    ScopedTransferLimits& operator=(const ScopedTransferLimits&) = delete;
};

// Points-history replies the client still waits for: each history page has a network manager
// of its own, released once its reply has been handled (a superseded one too, which no signal
// tells of).
inline int historyRepliesAwaited(const UserModule* module)
{
    return int(module->findChildren<QNetworkAccessManager*>(QString(), Qt::FindDirectChildrenOnly).size());
}

inline QSettings programSettings()
{
    return QSettings(ORGANIZATION_Name, APPLICATION_Name);
}

} // namespace quillcast_test
