#include "UserMainWindow.h"

#include "QProgressIndicator.h"
#include "UserModule.h"
#include "ui_UserMainWindow.h"

#include <QDebug>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>

UserMainWindow::UserMainWindow(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::UserMainWindow)
    , m_loginWindow(nullptr)
    , m_registerWindow(nullptr)
{
    ui->setupUi(this);

    m_progress = new QProgressIndicator(this);
    m_progress->setColor(Qt::gray);
    m_progress->startAnimation();
    m_progress->hide();
    ui->qProg_horizontalLayout->addWidget(m_progress);

    init_UserModule();

    connect(ui->loan_pushButton, &QPushButton::clicked, this, &UserMainWindow::onLoginButtonClicked);
    connect(ui->re_pushButton, &QPushButton::clicked, this, &UserMainWindow::toRegisterWndow);
}

UserMainWindow::~UserMainWindow()
{
    delete ui;
}

void UserMainWindow::init_UserModule()
{
    m_userModule = MyUserModule_obj;
    if (!m_userModule)
        return;
    ui->userInfoWidget->load_UserModule(m_userModule);

    connect(m_userModule, &UserModule::end_qProgressSig, this, &UserMainWindow::hideProgress);
    connect(m_userModule, &UserModule::start_qProgressSig, this, &UserMainWindow::showProgress);
    connect(m_userModule, &UserModule::UpdataDataSig, this, &UserMainWindow::upadtaMyUi);
    connect(m_userModule, &UserModule::signOutSuccess, this, &UserMainWindow::onSignOutSuccess);
    connect(m_userModule, &UserModule::net_errorFailure, this, &UserMainWindow::onNetError);
    connect(m_userModule, &UserModule::net_error403Failure, this, &UserMainWindow::onNetError403);
    connect(m_userModule, &UserModule::getUserInfoFailure, this, &UserMainWindow::onUserInfoFailure);

    upadtaMyUi();
}

void UserMainWindow::upadtaMyUi()
{
    if (!m_userModule)
        return;
    if (m_userModule->isLoggedIn()) {
        ui->loan_pushButton->setText(tr("注销"));
        ui->re_pushButton->hide();
    } else {
        ui->loan_pushButton->setText(tr("登录"));
        ui->re_pushButton->show();
    }
}

void UserMainWindow::toRegisterWndow()
{
    m_registerWindow.setWindowModality(Qt::ApplicationModal);
    m_registerWindow.exec();
}

void UserMainWindow::toLoginWindow()
{
    // Only a log-in made while the dialog was open is worth asking the user information
    // for. A session whose information keeps failing would otherwise bring the failure box
    // and this dialog back each time the user closes it.
    bool loggedIn = false;
    QMetaObject::Connection logIn;
    if (m_userModule)
        logIn = connect(m_userModule, &UserModule::loginSuccess, this, [&loggedIn] { loggedIn = true; });
    m_loginWindow.setWindowModality(Qt::ApplicationModal);
    m_loginWindow.exec();
    disconnect(logIn);
    // The panel asks at the log-in when it is shown; then once is enough.
    if (loggedIn && m_userModule->isLoggedIn())
        ui->userInfoWidget->getUserInfoIfStale();
}

void UserMainWindow::getUserInfo()
{
    ui->userInfoWidget->getUserInfo();
}

void UserMainWindow::onLoginButtonClicked()
{
    if (!m_userModule)
        return;
    if (m_userModule->isLoggedIn())
        m_userModule->signOut();
    else
        toLoginWindow();
}

void UserMainWindow::hideProgress()
{
    m_progress->hide();
}

void UserMainWindow::showProgress()
{
    m_progress->show();
}

void UserMainWindow::onSignOutSuccess()
{
    QMessageBox box;
    box.setText(tr("注销成功"));
    box.exec();
}

void UserMainWindow::onNetError(const QString& errorMessage)
{
    QMessageBox::warning(this, tr("网络请求错误"), tr("网络请求错误") + "\n" + errorMessage, QMessageBox::Ok, QMessageBox::Ok);
}

void UserMainWindow::onNetError403(const QString& errorMessage)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(tr("服务器拒绝请求!请重新登录"));
    box.setInformativeText(tr("服务器拒绝请求!请重新登录") + "\n" + errorMessage);
    QPushButton* loginButton = box.addButton(tr("去登录"), QMessageBox::AcceptRole);
    box.addButton(tr("取消"), QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() == loginButton) {
        toLoginWindow();
        qDebug() << "User clicked 去登录 button";
    } else {
        qDebug() << "User clicked 取消 button or closed the dialog";
    }
}

void UserMainWindow::onUserInfoFailure(const QString& /*errorMessage*/)
{
    // A failure that comes while the box or the dialog is up (another page's request)
    // would stack a second offer on the first.
    if (m_offeringLogIn)
        return;
    const QScopedValueRollback<bool> offering(m_offeringLogIn, true);
    // The module's text is not for the user (a single space when no token is held).
    QMessageBox::warning(this, tr("获取信息失败"), tr("需要重新登录才能继续"), QMessageBox::Ok);
    toLoginWindow();
}
