#pragma once

#include <QDialog>

class UserModule;

namespace Ui {
class RegisterWndow;
}

// The modal e-mail sign-up dialog: checks the fields, asks the module to mail a
// code and then to create the account, and opens the log-in dialog afterwards.
// A result (code mailed or refused, signed up or refused) is answered only by the dialog in
// use: one that sent such a request and is still open. A dialog that is built but not shown,
// or closed since, answers nothing.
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
    // True when this dialog is in use for one result of the kind that `awaited` counts: it
    // is open and has such a request outstanding. The result is then taken from the count.
    bool takeResult(int& awaited);

    Ui::RegisterWndow* ui;
    UserModule* m_userModule = nullptr;
    // This dialog's requests still waiting for their results: every one is answered (the
    // module drops none of them). Cleared when the dialog closes: it is no longer in use.
    int m_awaitedCodes = 0;
    int m_awaitedSignUps = 0;
};
