/*
 * The sign-up dialog checks its fields on the spot, then asks the module for a mailed code or a
 * sign-up and keeps each request's id. When the module emits a result, the dialog answers it only
 * if the module's current request id is one it sent, and it removes that id as it answers.
 * Refusals show over the open dialog, successes in a box of their own, and once the dialog is
 * closed either shows over the window in use. Ids still waiting when the dialog is destroyed pass
 * to AccountAnswers, so the user is told anyway.
 */
#include "RegisterWndow.h"

#include "AccountAnswers.h"
#include "AppConstants.h"
#include "LinkHandler.h"
#include "LoginWindow.h"
#include "UserModule.h"
#include "ui_RegisterWndow.h"

#include <QMessageBox>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString agreementPage()
{
    // The path is the percent-encoded UTF-8 of "用户协议".
    return QString::fromStdString("https://" + WEBSITE_HOST + "/%e7%94%a8%e6%88%b7%e5%8d%8f%e8%ae%ae");
}

bool containsSpace(const QString& text)
{
    // Any whitespace counts, a tab or a non-breaking space as well as a plain space.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

// A log-in dialog of its own, without a parent, gone once it closes.
void runLoginWindow()
{
    // exec blocks until the dialog closes. The destructor then passes any unanswered log-in to
    // AccountAnswers.
    LoginWindow loginWindow;
    loginWindow.exec();
}

} // namespace

RegisterWndow::RegisterWndow(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::RegisterWndow)
{
    ui->setupUi(this);
    setWindowTitle(tr("注册"));

    connect(ui->send_email_pushButton, &QPushButton::clicked, this, &RegisterWndow::getWebEmailCodeClicked);
    connect(ui->register_pushButton, &QPushButton::clicked, this, &RegisterWndow::registerClicked);
    connect(ui->to_longWinpushButton, &QPushButton::clicked, this, &RegisterWndow::openLoginWindow);

    LinkHandler::setLink(ui->link_tk_label, agreementPage());
    // Whether the sign-up succeeded or the dialog was closed, its passwords are not kept.
    connect(this, &QDialog::finished, this, &RegisterWndow::forgetPasswords);

    init_userModule();
}

RegisterWndow::~RegisterWndow()
{
    // A dialog opened for one use may go before a slow reply: the user is still told.
    for (const UserModule::AccountRequestId id : std::as_const(m_sentCodes)) {
        // Each code request still waiting gets its own answer. The box goes over whatever window
        // is in use when the result comes, since this dialog is gone by then.
        AccountAnswers::adopt(id, [](bool sent, const QString& message) {
            announce(sent ? Result::CodeSent : Result::CodeRefused, message, AccountAnswers::windowInUse());
        });
    }
    for (const UserModule::AccountRequestId id : std::as_const(m_sentSignUps)) {
        AccountAnswers::adopt(id, [](bool signedUp, const QString& message) {
            announce(signedUp ? Result::SignedUp : Result::SignUpRefused, message, AccountAnswers::windowInUse());
        });
    }
    delete ui;
}

void RegisterWndow::init_userModule()
{
    m_userModule = UserModule::instance(nullptr);
    connect(m_userModule, &UserModule::getRegisterCodeSuccess, this, &RegisterWndow::onRegisterCodeSent);
    connect(m_userModule, &UserModule::getRegisterCodeFailure, this, &RegisterWndow::onRegisterCodeFailed);
    connect(m_userModule, &UserModule::emailRegisterCodeSuccess, this, &RegisterWndow::onRegistered);
    connect(m_userModule, &UserModule::emailRegisterFailure, this, &RegisterWndow::onRegisterFailed);
    // The account page keeps its dialog for the whole run: the next user starts from nothing.
    connect(m_userModule, &UserModule::signOutSuccess, this, &RegisterWndow::forgetEntries);
}

bool RegisterWndow::verify_format()
{
    static const QRegularExpression emailPattern(
        QStringLiteral("^\\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}\\b$"));

    const QString name = ui->name_lineEdit->text();
    const QString email = ui->email_lineEdit->text();
    const QString password = ui->password_lineEdit->text();
    const QString confirmation = ui->password_2_lineEdit->text();

    // The first check that fails shows its message and stops, so the user sees one error at a
    // time.
    if (name.isEmpty() || email.isEmpty() || password.isEmpty() || confirmation.isEmpty()) {
        showError(tr("输入不能为空"));
        return false;
    }
    if (!emailPattern.match(email).hasMatch()) {
        showError(tr("邮箱格式不对,请重新输入"));
        return false;
    }
    if (password != confirmation) {
        showError(tr("2次输入密码不一致!"));
        return false;
    }
    // Length counts UTF-16 units: "12345" (5) is refused, and anything from 6 to 20 with no
    // whitespace passes.
    if (password.size() < 6 || password.size() > 20 || containsSpace(password)) {
        showError(tr("请输入6-20个非空白字符密码"));
        return false;
    }
    return true;
}

void RegisterWndow::showError(const QString& message)
{
    QMessageBox::critical(this, tr("错误!"), tr("错误!") + QStringLiteral("\n\n") + message, QMessageBox::Ok);
}

void RegisterWndow::forgetPasswords()
{
    ui->password_lineEdit->clear();
    ui->password_2_lineEdit->clear();
}

void RegisterWndow::forgetEntries()
{
    forgetPasswords();
    ui->name_lineEdit->clear();
    ui->email_lineEdit->clear();
    ui->emailCode_lineEdit->clear();
    ui->Invitation_code_lineEdit->clear();
    ui->checkBox->setChecked(false);
}

void RegisterWndow::getWebEmailCodeClicked()
{
    if (!verify_format())
        return;
    // Every click adds its id, so several code requests may wait at once. Each id leaves the list
    // only when its own result is taken.
    m_sentCodes << m_userModule->getRegisterCode(ui->name_lineEdit->text(), ui->email_lineEdit->text());
}

void RegisterWndow::registerClicked()
{
    if (!verify_format())
        return;
    if (ui->emailCode_lineEdit->text().isEmpty()) {
        showError(tr("邮箱验证码不能为空"));
        return;
    }
    if (!ui->checkBox->isChecked()) {
        showError(tr("需要勾选注册协议和条款"));
        return;
    }
    m_sentSignUps << m_userModule->emailRegister(ui->name_lineEdit->text(), ui->email_lineEdit->text(),
                                                 ui->emailCode_lineEdit->text(), ui->password_lineEdit->text(),
                                                 ui->Invitation_code_lineEdit->text());
}

void RegisterWndow::openLoginWindow()
{
    // accept hides this dialog before the log-in dialog opens. This dialog's exec cannot return
    // until runLoginWindow has returned.
    accept();
    runLoginWindow();
}

bool RegisterWndow::takeOwnResult(QList<UserModule::AccountRequestId>& sent)
{
    // removeOne is true only when the id being answered is one this dialog sent. Removing it keeps
    // a second emission from being answered twice and leaves the ids of other dialogs alone.
    return sent.removeOne(m_userModule->currentAccountRequestId());
}

QWidget* RegisterWndow::answerOver(bool refusal)
{
    // Closed: both results show over the window in use. Open: a refusal (true) shows over this
    // dialog, and a success (false) gets a null parent.
    if (!isVisible())
        return AccountAnswers::windowInUse();
    return refusal ? this : nullptr;
}

void RegisterWndow::announce(Result result, const QString& serverMessage, QWidget* over)
{
    const auto notice = [over](const QString& text) { AccountAnswers::showBox(QMessageBox::NoIcon, QString(), text, over); };
    const auto refusal = [&](const QString& title) {
        // A refusal shows its title, a blank line, then the server's text, which is empty when the
        // server gave none.
        AccountAnswers::showBox(QMessageBox::Warning, title, title + QStringLiteral("\n\n") + serverMessage, over);
    };
    switch (result) {
    case Result::CodeSent:
        return notice(tr("验证码发送成功"));
    case Result::CodeRefused:
        return refusal(tr("验证码发送失败"));
    case Result::SignedUp:
        return notice(tr("注册成功"));
    case Result::SignUpRefused:
        return refusal(tr("注册失败"));
    }
}

void RegisterWndow::onRegisterCodeSent()
{
    if (takeOwnResult(m_sentCodes))
        announce(Result::CodeSent, QString(), answerOver(false));
}

void RegisterWndow::onRegisterCodeFailed(const QString& errorMessage)
{
    if (takeOwnResult(m_sentCodes))
        announce(Result::CodeRefused, errorMessage, answerOver(true));
}

void RegisterWndow::onRegistered()
{
    if (!takeOwnResult(m_sentSignUps))
        return;
    // Visibility is read before the box, whose modal loop runs until the user closes it. Only a
    // dialog that was open when the result came goes on to the log-in dialog.
    const bool open = isVisible();
    announce(Result::SignedUp, QString(), answerOver(false));
    if (!open)
        return;
    accept();
    // Blocks inside this slot until the log-in dialog closes.
    runLoginWindow();
}

void RegisterWndow::onRegisterFailed(const QString& errorMessage)
{
    if (takeOwnResult(m_sentSignUps))
        announce(Result::SignUpRefused, errorMessage, answerOver(true));
}
