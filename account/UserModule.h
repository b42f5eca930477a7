#pragma once

#include <QObject>

// The one client of the maker's web API.
class UserModule : public QObject
{
    Q_OBJECT
public:
    static UserModule* instance(QObject* parent = nullptr);

private:
    explicit UserModule(QObject* parent);
};

// Set by main before the main window is built; the account page reads it.
extern UserModule* MyUserModule_obj;
