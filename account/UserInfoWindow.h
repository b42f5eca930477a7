#pragma once

#include <QString>
#include <QWidget>

class QShowEvent;
class UserModule;

namespace Ui {
class UserInfoWindow;
}

// The "用户信息" tab of the account page: the user's name and e-mail.
class UserInfoWindow : public QWidget
{
    Q_OBJECT
public:
    explicit UserInfoWindow(QWidget* parent = nullptr);
    ~UserInfoWindow() override;

    // The account page passes its module when it is built; until then getUserInfo does nothing.
    void load_UserModule(UserModule* module);
    void getUserInfo();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onUserInfo(const QString& username, const QString& email, const QString& balance);
    void clearUserInfo();

    Ui::UserInfoWindow* ui;
    UserModule* m_userModule = nullptr;
    bool m_firstShow = true;
};
