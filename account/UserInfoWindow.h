#pragma once

#include <QString>
#include <QWidget>

class QShowEvent;
class UserModule;

namespace Ui {
class UserInfoWindow;
}

// The "用户信息" tab of the account page: the user's name and e-mail. They follow every
// log-in, whichever dialog made it: the previous account's go at once, and the new
// account's are asked for at once when the tab is shown, otherwise when it is next shown.
class UserInfoWindow : public QWidget
{
    Q_OBJECT
public:
    explicit UserInfoWindow(QWidget* parent = nullptr);
    ~UserInfoWindow() override;

    // The account page passes its module when it is built; until then getUserInfo does nothing.
    void load_UserModule(UserModule* module);
    // Asks for the user information now.
    void getUserInfo();
    // Asks for it unless it has been asked for since the last log-in (and since the panel
    // was built): the account page calls it after a log-in through its own dialog, which the
    // panel may have answered already.
    void getUserInfoIfStale();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onUserInfo(const QString& username, const QString& email, const QString& balance);
    void clearUserInfo();
    void onLogIn();

    Ui::UserInfoWindow* ui;
    UserModule* m_userModule = nullptr;
    bool m_firstShow = true;
    // Nothing has been asked for the current log-in yet: true from construction, and again
    // at every log-in; false once asked.
    bool m_stale = true;
};
