#pragma once

#include "LocalApiServer.h"

#include <QString>

// A local web API server with one account, and the program's web API client pointed at
// it: where the translation page tests start from.
class TestAccount
{
public:
    TestAccount(const QString& email, const QString& password);

    // Starts the server, creates the account with `balance` points and makes the client
    // the program's (MyUserModule_obj). False when the server does not start.
    bool start(int balance = 1000);
    // Logs the client in, unless it already is; false when no log-in arrives.
    bool logIn();

    LocalApiServer server;
    const QString email;
    const QString password;
};
