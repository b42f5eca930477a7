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

    // Must be called before getUserInfo; the account page does it when it is built.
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
