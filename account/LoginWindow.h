#pragma once

#include "UserModule.h"

#include <QDialog>
#include <QSettings>
#include <QString>

namespace Ui {
class LoginWindow;
}

// The modal log-in dialog: e-mail and password, an optional remembered e-mail,
// the password-reset link and the switch to the sign-up dialog.
// A log-in result is answered only by the dialog that sent the attempt: over itself while it
// is open, otherwise over the window in use, also once the dialog is gone. A success first
// closes every log-in dialog still open, the sender's included. The account page's dialog,
// built for the whole run, stays silent about the attempts of other dialogs.
class LoginWindow : public QDialog
{
    Q_OBJECT
public:
    explicit LoginWindow(QWidget* parent = nullptr);
    ~LoginWindow() override;

    // Checks the two fields and, when both are filled, sends the log-in.
    void login();
    // Stores the typed e-mail when the remember box is ticked, the empty string otherwise.
    void saveEmail();
    void showpassword();
    void init_userModule();

signals:
    void toRegisterWndow();

private:
    void onSaveEmailToggled();
    void openRegisterWindow();
    void onLoginSuccess(const QString& token);
    void onLoginFailure(const QString& errorMessage);
    // Signed out: the password goes, and the e-mail unless it is the remembered one.
    void forgetAccount();
    // True when the result being emitted answers an attempt of this dialog; it is then taken.
    bool takeOwnResult();
    // Closes every log-in dialog still open and tells the user "登录成功": on its own when one
    // was open, otherwise over the window in use.
    static void announceLoggedIn();
    // Tells the user a refused log-in over `over`; null gives the box no window.
    static void announceRefusal(const QString& errorMessage, QWidget* over);

    Ui::LoginWindow* ui;
    UserModule* m_userModule = nullptr;
    QString m_emailKey;
    QString m_saveEmailKey;
    QSettings m_settings;
    // This dialog's latest attempt while it waits for its result (0: none). The module answers
    // only the latest attempt of all, so an earlier one of this dialog needs no answer.
    UserModule::AccountRequestId m_sentLogIn = 0;
};
