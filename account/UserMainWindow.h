#pragma once

#include "LoginWindow.h"
#include "RegisterWndow.h"

#include <QString>
#include <QWidget>

class QProgressIndicator;
class UserModule;

namespace Ui {
class UserMainWindow;
}

// The account page: the user-information and points tabs, the busy spinner, the
// log-in/log-out and sign-up buttons. It is also where the web API client's
// program-wide notices surface: transport errors, refusals and the sign-out notice.
class UserMainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit UserMainWindow(QWidget* parent = nullptr);
    ~UserMainWindow() override;

    void init_UserModule();
    // Button caption and sign-up button after the log-in state.
    void upadtaMyUi();
    void toRegisterWndow();
    // Runs the page's log-in dialog; after a successful log-in asks for the user information,
    // unless the panel has asked for it since (it does when it is shown at the log-in).
    void toLoginWindow();
    void getUserInfo();
    void onLoginButtonClicked();

private:
    void hideProgress();
    void showProgress();
    void onSignOutSuccess();
    void onNetError(const QString& errorMessage);
    void onNetError403(const QString& errorMessage);
    void onUserInfoFailure(const QString& errorMessage);

    Ui::UserMainWindow* ui;
    UserModule* m_userModule = nullptr;
    // Built with the page and reused for every opening.
    LoginWindow m_loginWindow;
    RegisterWndow m_registerWindow;
    QProgressIndicator* m_progress = nullptr;
    // Set while the "获取信息失败" box and the log-in dialog after it run.
    bool m_offeringLogIn = false;
};
