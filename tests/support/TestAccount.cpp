/*
 * Test fixture around a LocalApiServer: start() points UserModule at the server before it creates
 * the account and takes the singleton, and logIn() waits for loginSuccess.
 */
#include "TestAccount.h"

#include "UserModule.h"

#include <QSignalSpy>

TestAccount::TestAccount(const QString& email, const QString& password)
    : email(email)
    , password(password)
{
}

bool TestAccount::start(int balance)
{
    if (!server.start())
        return false;
    UserModule::setWebRootUrl(server.rootUrl());
    server.createUser(email, password, QStringLiteral("tester"), balance);
    MyUserModule_obj = UserModule::instance();
    return true;
}

bool TestAccount::logIn()
{
    UserModule* module = UserModule::instance();
    if (module->isLoggedIn())
        return true;
    QSignalSpy success(module, &UserModule::loginSuccess);
    module->login(email, password);
    // Waits up to 5000 ms; false when loginSuccess was not emitted in that time.
    return success.wait(5000);
}
