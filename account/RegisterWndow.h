#pragma once

#include "UserModule.h"

#include <QDialog>
#include <QList>

namespace Ui {
class RegisterWndow;
}

// The modal e-mail sign-up dialog: checks the fields, asks the module to mail a
// code and then to create the account, and opens the log-in dialog afterwards.
// A result (code mailed or refused, signed up or refused) is answered only by the dialog that
// sent the request: over itself while it is open, otherwise over the window in use, also once
// the dialog is gone. The account page's dialog, built for the whole run, stays silent about
// the requests of other dialogs; a sign-up that succeeds after its dialog closed opens no
// log-in dialog (the user has moved on).
class RegisterWndow : public QDialog
{
    Q_OBJECT
public:
    explicit RegisterWndow(QWidget* parent = nullptr);
    ~RegisterWndow() override;

    void init_userModule();
    // Checks the fields in a fixed order and shows the error box for the first
    // rule that fails. True when every rule holds.
    bool verify_format();
    void getWebEmailCodeClicked();
    void registerClicked();

signals:
    void toLoginWindow();

private:
    // The results this dialog announces.
    enum class Result { CodeSent, CodeRefused, SignedUp, SignUpRefused };

    void showError(const QString& message);
    void forgetPasswords();
    // Signed out: every entry goes, the agreement tick included.
    void forgetEntries();
    void openLoginWindow();
    void onRegisterCodeSent();
    void onRegisterCodeFailed(const QString& errorMessage);
    void onRegistered();
    void onRegisterFailed(const QString& errorMessage);
    // True when the result being emitted answers one of `sent`, this dialog's requests of its
    // kind; it is then taken from them.
    bool takeOwnResult(QList<UserModule::AccountRequestId>& sent);
    // Tells the user one result over `over` (null: the box has no window); a refusal carries
    // the server's message.
    static void announce(Result result, const QString& serverMessage, QWidget* over);
    // Where a result goes: a refusal over this dialog and a notice on its own while the dialog
    // is open, otherwise over the window in use.
    QWidget* answerOver(bool refusal);

    Ui::RegisterWndow* ui;
    UserModule* m_userModule = nullptr;
    // This dialog's requests still waiting for their results: each is answered once (the
    // module drops none of them), whether the dialog is open, closed or gone by then.
    QList<UserModule::AccountRequestId> m_sentCodes;
    QList<UserModule::AccountRequestId> m_sentSignUps;
};
