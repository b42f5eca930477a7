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
// Every live dialog answers the module's log-in results, shown or not.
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

    Ui::LoginWindow* ui;
    UserModule* m_userModule = nullptr;
    QString m_emailKey;
    QString m_saveEmailKey;
    QSettings m_settings;
};
