#include "UserModule.h"

UserModule* MyUserModule_obj = nullptr;

UserModule* UserModule::instance(QObject* parent)
{
    static UserModule* module = new UserModule(parent);
    return module;
}

UserModule::UserModule(QObject* parent)
    : QObject(parent)
{
}
