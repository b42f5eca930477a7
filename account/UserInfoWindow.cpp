#include "UserInfoWindow.h"

#include "UserModule.h"
#include "ui_UserInfoWindow.h"

#include <QDebug>
#include <QLabel>
#include <QTimer>

UserInfoWindow::UserInfoWindow(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::UserInfoWindow)
{
    ui->setupUi(this);
    qDebug() << "加载";
    // Signing out is the account page's button; this one stays hidden and unconnected.
    ui->SignOutpushButton->hide();
    clearUserInfo();
    // Name and e-mail come from the server: shown as written, never as markup.
    for (QLabel* label : { ui->name_label, ui->email_label, ui->jb_label })
        label->setTextFormat(Qt::PlainText);
    // The balance is shown on the points tab, so this row never shows.
    ui->jb_label->hide();
    ui->label_3->hide();
}

UserInfoWindow::~UserInfoWindow()
{
    delete ui;
}

void UserInfoWindow::load_UserModule(UserModule* module)
{
    m_userModule = module;
    connect(m_userModule, &UserModule::getUserInfoSuccess, this, &UserInfoWindow::onUserInfo);
    connect(m_userModule, &UserModule::signOutSuccess, this, &UserInfoWindow::clearUserInfo);
    // A log-in may end another session without a sign-out: its name and e-mail go at once,
    // and the new account's are asked for.
    connect(m_userModule, &UserModule::loginSuccess, this, &UserInfoWindow::onLogIn);
}

void UserInfoWindow::getUserInfo()
{
    if (!m_userModule)
        return;
    m_stale = false;
    m_userModule->getWebUserInfo();
}

void UserInfoWindow::getUserInfoIfStale()
{
    if (m_stale)
        getUserInfo();
}

void UserInfoWindow::onLogIn()
{
    clearUserInfo();
    m_stale = true;
    // Any dialog may have made the log-in (the account page's, the translation pages' 去登录,
    // the sign-up's): the tab is not left blank. Hidden, it asks when it is next shown; the
    // account page's own dialog asks as it closes, through getUserInfoIfStale.
    if (isVisible())
        getUserInfo();
}

void UserInfoWindow::showEvent(QShowEvent* event)
{
    if (m_firstShow) {
        qDebug() << "第一次";
        m_firstShow = false;
    }
    // On the first show, and on the first after a log-in that nobody has asked for yet.
    // Asked from the event loop, once the tab has finished showing; an ask made meanwhile
    // (the account page's, or a log-in's while shown) makes it unneeded.
    if (m_stale)
        QTimer::singleShot(1, Qt::PreciseTimer, this, &UserInfoWindow::getUserInfoIfStale);
    QWidget::showEvent(event);
}

void UserInfoWindow::onUserInfo(const QString& username, const QString& email, const QString& balance)
{
    ui->name_label->setText(username);
    ui->email_label->setText(email);
    ui->jb_label->setText(balance);
}

void UserInfoWindow::clearUserInfo()
{
    ui->name_label->clear();
    ui->email_label->clear();
    ui->jb_label->clear();
}
