#include "LoginWindow.h"

#include "AccountAnswers.h"
#include "AppConstants.h"
#include "LinkHandler.h"
#include "RegisterWndow.h"
#include "UserModule.h"
#include "ui_LoginWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>

namespace {

QString passwordResetPage()
{
    return QString::fromStdString("https://" + WEBSITE_HOST + "/resetpassword");
}

} // namespace

LoginWindow::LoginWindow(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::LoginWindow)
    , m_emailKey(QStringLiteral("user_info/userEmail"))
    , m_saveEmailKey(QStringLiteral("user_info/isSaveEmail"))
    , m_settings(ORGANIZATION_Name, APPLICATION_Name)
{
    ui->setupUi(this);
    setWindowTitle(tr("登录"));

    // The stored e-mail shows even when remembering is off; the next attempt clears it.
    ui->emailLineEdit->setText(m_settings.value(m_emailKey).toString());
    ui->isSaveEmail_checkBox->setChecked(m_settings.value(m_saveEmailKey).toBool());
    connect(ui->isSaveEmail_checkBox, &QCheckBox::clicked, this, &LoginWindow::onSaveEmailToggled);

    ui->passwordLineEdit->setEchoMode(QLineEdit::Password);

    connect(ui->loginButton, &QPushButton::clicked, this, &LoginWindow::login);
    connect(ui->showpassword_checkBox, &QCheckBox::clicked, this, &LoginWindow::showpassword);
    connect(ui->toRegisterW_pushButton, &QPushButton::clicked, this, &LoginWindow::openRegisterWindow);

    LinkHandler::setLink(ui->resetpassword_label, passwordResetPage());

    init_userModule();
}

LoginWindow::~LoginWindow()
{
    // A dialog opened for one use may go before a slow reply: the user is still told.
    AccountAnswers::adopt(m_sentLogIn, [](bool loggedIn, const QString& message) {
        if (loggedIn)
            announceLoggedIn();
        else
            announceRefusal(message, AccountAnswers::windowInUse());
    });
    delete ui;
}

void LoginWindow::init_userModule()
{
    m_userModule = UserModule::instance(nullptr);
    connect(m_userModule, &UserModule::loginSuccess, this, &LoginWindow::onLoginSuccess);
    connect(m_userModule, &UserModule::loginFailure, this, &LoginWindow::onLoginFailure);
    connect(m_userModule, &UserModule::signOutSuccess, this, &LoginWindow::forgetAccount);
}

void LoginWindow::forgetAccount()
{
    // The account page keeps its dialog for the whole run: after a sign-out the next
    // user must not find the last password there, nor one click away from showing,
    // nor an e-mail that the last user did not ask to be remembered.
    ui->passwordLineEdit->clear();
    ui->showpassword_checkBox->setChecked(false);
    showpassword();

    // The stored flag, not this dialog's box: another dialog may have changed it since.
    const bool remembered = m_settings.value(m_saveEmailKey).toBool();
    ui->isSaveEmail_checkBox->setChecked(remembered);
    if (!remembered)
        m_settings.setValue(m_emailKey, QString()); // or a dialog built later would show it
    ui->emailLineEdit->setText(m_settings.value(m_emailKey).toString());
}

void LoginWindow::login()
{
    // Taken as typed: surrounding spaces belong to what the user entered.
    const QString email = ui->emailLineEdit->text();
    const QString password = ui->passwordLineEdit->text();
    if (email.isEmpty() || password.isEmpty()) {
        QMessageBox::warning(this, tr("登录失败"), tr("邮箱或密码不能为空"), QMessageBox::Ok);
        return;
    }
    saveEmail();
    m_sentLogIn = m_userModule->login(email, password);
}

void LoginWindow::saveEmail()
{
    m_settings.setValue(m_emailKey, ui->isSaveEmail_checkBox->isChecked() ? ui->emailLineEdit->text() : QString());
}

void LoginWindow::showpassword()
{
    ui->passwordLineEdit->setEchoMode(ui->showpassword_checkBox->isChecked() ? QLineEdit::Normal
                                                                               : QLineEdit::Password);
}

void LoginWindow::onSaveEmailToggled()
{
    m_settings.setValue(m_saveEmailKey, ui->isSaveEmail_checkBox->isChecked());
}

void LoginWindow::openRegisterWindow()
{
    accept();
    RegisterWndow registerWindow;
    registerWindow.exec();
}

bool LoginWindow::takeOwnResult()
{
    if (m_sentLogIn == 0 || m_sentLogIn != m_userModule->currentAccountRequestId())
        return false;
    m_sentLogIn = 0;
    return true;
}

void LoginWindow::announceLoggedIn()
{
    // The user is logged in: no log-in dialog is left asking for it, whichever sent the attempt.
    // They close before the notice, which then shows on its own: the window the user goes back
    // to is known only once the system has activated it.
    bool closedOne = false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<LoginWindow*>(window); dialog && dialog->isVisible()) {
            dialog->close();
            closedOne = true;
        }
    }
    AccountAnswers::showBox(QMessageBox::NoIcon, QString(), tr("登录成功"),
                            closedOne ? nullptr : AccountAnswers::windowInUse());
}

void LoginWindow::announceRefusal(const QString& errorMessage, QWidget* over)
{
    AccountAnswers::showBox(QMessageBox::Warning, tr("登录失败"), errorMessage, over);
}

void LoginWindow::onLoginSuccess(const QString& token)
{
    Q_UNUSED(token);
    if (takeOwnResult())
        announceLoggedIn();
}

void LoginWindow::onLoginFailure(const QString& errorMessage)
{
    if (!takeOwnResult())
        return;
    announceRefusal(errorMessage, isVisible() ? this : AccountAnswers::windowInUse());
}
