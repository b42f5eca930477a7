#pragma once

#include <QDialog>
#include <QSettings>
#include <QString>

class UserModule;

namespace Ui {
class LoginWindow;
}

// The modal log-in dialog: e-mail and password, an optional remembered e-mail,
// the password-reset link and the switch to the sign-up dialog.
// A log-in result is answered only by the dialog in use: the one that sent the attempt,
// while it is open. A dialog that is built but not shown, or closed since, answers nothing,
// so that the account page's hidden dialog no longer repeats another dialog's answers.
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
    // True when this dialog is the one in use for a log-in result: it sent the attempt and
    // is still open. The result is then taken: a later one is answered only after another attempt.
    bool takeLogInResult();

    Ui::LoginWindow* ui;
    UserModule* m_userModule = nullptr;
    QString m_emailKey;
    QString m_saveEmailKey;
    QSettings m_settings;
    // An attempt of this dialog waits for its result. Cleared when the result is answered
    // and when the dialog closes: a closed dialog is no longer in use.
    bool m_awaitingLogIn = false;
};
