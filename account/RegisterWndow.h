#pragma once

#include <QDialog>

class UserModule;

namespace Ui {
class RegisterWndow;
}

// The modal e-mail sign-up dialog: checks the fields, asks the module to mail a
// code and then to create the account, and opens the log-in dialog afterwards.
// Every live dialog answers the module's sign-up results, shown or not.
class RegisterWndow : public QDialog
{
    Q_OBJECT
public:
    explicit RegisterWndow(QWidget* parent = nullptr);
    ~RegisterWndow() override;

    void init_userModule();
    // Checks the fields in a fixed order and shows the error box for the first
    // rule that fails. True when every rule holds.
    bool verify_format();
    void getWebEmailCodeClicked();
    void registerClicked();

signals:
    void toLoginWindow();

private:
    void showError(const QString& message);
    // A refusal from the service: the title, then the server's message as written.
    void showRefusal(const QString& title, const QString& serverMessage);
    void forgetPasswords();
    // Signed out: every entry goes, the agreement tick included.
    void forgetEntries();
    void openLoginWindow();
    void onRegisterCodeSent();
    void onRegisterCodeFailed(const QString& errorMessage);
    void onRegistered();
    void onRegisterFailed(const QString& errorMessage);

    Ui::RegisterWndow* ui;
    UserModule* m_userModule = nullptr;
};
