/*
 * Drives the program's log-in dialog (LoginWindow) and sign-up dialog (RegisterWndow) the way a
 * user would, against a local HTTPS API server that holds one known account, and checks the
 * message boxes, stored settings and requests that result. A ModalDriver or ScriptedUser is given
 * its moves before a dialog's exec() starts; each move defers its button press with a zero-delay
 * timer, so the move returns before any modal box the press opens, and the next handler can answer
 * that box. The cases share the UserModule singleton, the settings store and the server.
 * initTestCase must run first: it starts the server, points the module and the default SSL
 * configuration at it, and routes https links to a recording slot. init signs out, clears the
 * store and resets the server before every case, so each case's counts start from zero.
 */
#include "AppConstants.h"
#include "EventLoopGap.h"
#include "LocalApiServer.h"
#include "LoginWindow.h"
#include "ModalDriver.h"
#include "QuillcastTestMain.h"
#include "RegisterWndow.h"
#include "ReplyGate.h"
#include "ScriptedUser.h"
#include "UserMainWindow.h"
#include "UserModule.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QSslConfiguration>
#include <QTranslator>
#include <QtTest>

#include <utility>

namespace {

// The account that initTestCase creates on the server: logging in with it and kKnownPassword
// succeeds, and asking a sign-up code for this address is refused as taken.
const QString kKnownEmail = QStringLiteral("known@quillcast.test");
const QString kKnownPassword = QStringLiteral("secret1");

template<typename T>
T* child(QWidget* dialog, const char* name)
{
    // findChild searches recursively by objectName. A widget missing under that name is reported
    // by name, and the function then returns null.
    T* widget = dialog->findChild<T*>(QLatin1String(name));
    if (!widget)
        qWarning("no child %s", name);
    return widget;
}

// Presses a button once the driver's timer has returned: a press that opens a
// modal box of its own must leave the driver free to answer it.
void pressSoon(QAbstractButton* button)
{
    // The button is the timer's context object, so Qt drops the call if the button is destroyed
    // before the timer fires.
    QTimer::singleShot(0, button, &QAbstractButton::click);
}

// A user's click on `button`, through its window as a mouse's lands, once the driver's timer has
// returned (see pressSoon).
void clickSoon(QAbstractButton* button)
{
    // Unlike pressSoon, this sends a real mouse press and release to the window's QWindow, at the
    // button's centre mapped into window coordinates. Focus handling and event filters on the way
    // see it as they would see a user's click.
    QTimer::singleShot(0, button, [button] {
        QWidget* window = button->window();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button->mapTo(window, button->rect().center()));
    });
}

// The user's Escape in `dialog`, through its window.
void escapeSoon(QWidget* dialog)
{
    // Sent through the window handle, so the Escape reaches whichever widget in the dialog has
    // focus; QDialog rejects on an unhandled Escape.
    QTimer::singleShot(0, dialog, [dialog] { QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape); });
}

// setText emits textChanged but not textEdited, so only handlers connected to textChanged see
// these values.
void fillLogin(QWidget* dialog, const QString& email, const QString& password)
{
    child<QLineEdit>(dialog, "emailLineEdit")->setText(email);
    child<QLineEdit>(dialog, "passwordLineEdit")->setText(password);
}

// Fills the four sign-up fields by their object names; the code, invitation and agreement fields
// are left as they are.
void fillSignUp(QWidget* dialog, const QString& name, const QString& email, const QString& password,
                const QString& confirmation)
{
    child<QLineEdit>(dialog, "name_lineEdit")->setText(name);
    child<QLineEdit>(dialog, "email_lineEdit")->setText(email);
    child<QLineEdit>(dialog, "password_lineEdit")->setText(password);
    child<QLineEdit>(dialog, "password_2_lineEdit")->setText(confirmation);
}

// Closes `dialog` once the box being answered has gone, noting whether the dialog
// was open then. (The driver answers each dialog once, so a dialog that outlives
// its boxes is closed from the last box's answer.)
void closeSoon(QDialog* dialog, bool* wasOpen = nullptr)
{
    // The check runs when the timer fires, after the answered box's own exec has returned. wasOpen
    // is true only if the dialog is still visible and is the active modal widget, which proves the
    // box did not close it. reject() then ends the dialog's exec() with Rejected.
    QTimer::singleShot(0, dialog, [dialog, wasOpen] {
        if (wasOpen)
            *wasOpen = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
        dialog->reject();
    });
}

// Answers the next message box with its Ok button, after `check` has looked at it.
void answerBox(ModalDriver& driver, std::function<void(QMessageBox*)> check = {},
               ModalDriver::Where where = ModalDriver::Where())
{
    // If the widget isn't a message box, QVERIFY2 fails the case and returns from this handler, so
    // nothing is clicked. Clicking Ok is what ends the box's exec().
    driver.answer([check](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY2(box, qPrintable(QStringLiteral("expected a message box, got ") + w->metaObject()->className()));
        if (check)
            check(box);
        box->button(QMessageBox::Ok)->click();
    }, where);
}

// Built fresh on each call from the program's organisation and application names, so tests read
// and write the same user_info keys the dialogs use.
QSettings store()
{
    return QSettings(ORGANIZATION_Name, APPLICATION_Name);
}

QString resetPage()
{
    // The password-reset address, compared both with the label's anchor markup and with the URL
    // handed to openInBrowser.
    return QString::fromStdString("https://" + WEBSITE_HOST + "/resetpassword");
}

QString agreementPage()
{
    // The agreement page path is kept percent-encoded, exactly as the label's href and the opened
    // QUrl are compared against it.
    return QString::fromStdString("https://" + WEBSITE_HOST + "/%e7%94%a8%e6%88%b7%e5%8d%8f%e8%ae%ae");
}

// Sees mouse presses that reach a widget after its children ignored them.
class PressWatcher : public QObject
{
public:
    // Counts only MouseButtonPress events that reach the filtered object, which the tests install
    // on the dialog itself.
    int presses = 0;
    // Returns the base class result, so the press is never swallowed here; the watcher only
    // counts.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return QObject::eventFilter(watched, event);
    }
};

// What the user met, in order, and what the server was sent, as one line that a failure
// shows whole (boxes' line breaks as "\\n").
QString story(const QStringList& met, qsizetype logIns, qsizetype codes, qsizetype signUps)
{
    // For met {"LoginWindow", "邮箱或密码错误"} with 1, 0, 0 this gives "LoginWindow | 邮箱或密码错误 || sent: 1
    // log-in, 0 code, 0 sign-up".
    QString line = met.join(QStringLiteral(" | "));
    // Box texts such as "注册失败\n\n验证码错误" would otherwise break the line that the failure message
    // prints.
    line.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return line + QStringLiteral(" || sent: %1 log-in, %2 code, %3 sign-up").arg(logIns).arg(codes).arg(signUps);
}

QString storySoFar(const ScriptedUser& user, const LocalApiServer& server)
{
    // The actual story: the ScriptedUser's log of dialogs and boxes met, with the number of
    // requests the server recorded on each of the three paths.
    return story(user.log(), server.requestsTo(LocalApiServer::LoginPath).size(),
                 server.requestsTo(LocalApiServer::RegisterCodePath).size(),
                 server.requestsTo(LocalApiServer::RegisterPath).size());
}

// Each argument is evaluated once into a local. On a mismatch both full lines are printed one
// above the other, which QCOMPARE on long strings would not do readably.
#define COMPARE_STORY(actual, expected)                                                                         \
    do {                                                                                                        \
        const QString met_ = (actual);                                                                          \
        const QString wanted_ = (expected);                                                                     \
        QVERIFY2(met_ == wanted_,                                                                               \
                 qPrintable(QStringLiteral("\n   met:      ") + met_ + QStringLiteral("\n   expected: ") + wanted_)); \
    } while (false)

} // namespace

// A single test object lives for the whole run, so m_server, its accounts and m_newcomers persist
// across cases and data rows, while init resets only settings, server behaviour and recorded
// requests.
class TestLoginDialogs : public QObject
{
    Q_OBJECT
public slots:
    // Stands in for the desktop browser.
    void openInBrowser(const QUrl& url) { m_opened << url; }

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void emptyFieldIsRefusedLocally_data();
    void emptyFieldIsRefusedLocally();
    void spacesOnlyAreSent();
    void untickedAttemptClearsStoredEmail();
    void rememberBoxAloneStoresNoEmail();
    void successIsAnnouncedByTheDialogInUseOnly();
    void refusalIsAnnouncedByTheDialogInUseOnly();
    void switchesBetweenLogInAndSignUp();
    void logInFromElsewhereIsAnsweredOnce_data();
    void logInFromElsewhereIsAnsweredOnce();
    void everyRequestIsAnsweredOnce_data();
    void everyRequestIsAnsweredOnce();
    void successClosesEveryLogInDialog_data();
    void successClosesEveryLogInDialog();

    void verifyFormat_data();
    void verifyFormat();
    void invalidFieldsSendNoCode();
    void registerChecksCodeBeforeAgreement_data();
    void registerChecksCodeBeforeAgreement();
    void everyCodeClickSendsARequest();
    void serviceRefusalsAreShown();
    void signUpLeadsToLogIn();
    void signUpFromLogInLinkIsAnsweredOnce_data();
    void signUpFromLogInLinkIsAnsweredOnce();
    void signUpLeadsToOneLogIn_data();
    void signUpLeadsToOneLogIn();
    void serverRefusalsShownReadably_data();
    void serverRefusalsShownReadably();
    void signOutForgetsThePassword();
    void signOutLeavesOnlyTheRememberedEmail_data();
    void signOutLeavesOnlyTheRememberedEmail();
    void signOutEmptiesTheSignUpDialog_data();
    void signOutEmptiesTheSignUpDialog();
    void signUpDialogForgetsPasswords_data();
    void signUpDialogForgetsPasswords();

    void leftPressOpensThePage_data();
    void leftPressOpensThePage();
    void rightPressReachesTheLabel();

    void englishTranslation();

private:
    // A new address for an account that signs up.
    QString newEmail() { return QStringLiteral("newcomer%1@quillcast.test").arg(++m_newcomers); }

    LocalApiServer m_server { LocalApiServer::Scheme::Https };
    // URLs that label links asked to open; cleared in init.
    QList<QUrl> m_opened;
    int m_newcomers = 0;
};

void TestLoginDialogs::initTestCase()
{
    // Every case talks to this server, so failing to start ends the run here, with the server's
    // own error text.
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    // Sockets and requests created afterwards start from the process-wide default SSL
    // configuration, which is why it is replaced before any case makes a request.
    QSslConfiguration::setDefaultConfiguration(LocalApiServer::trustingSslConfiguration());
    // From here on, the module's requests go to the local server's root instead of the real site.
    UserModule::setWebRootUrl(m_server.rootUrl());
    // Created once for the whole run; cases that log in successfully or hit a taken address rely
    // on it.
    m_server.createUser(kKnownEmail, kKnownPassword, QStringLiteral("known"));
    // QDesktopServices calls the named slot on this object for every https URL, by name through
    // the meta-object, so the slot must stay a public slot.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openInBrowser");
    // The account page, which some cases build for its hidden dialogs, takes the program's client.
    MyUserModule_obj = UserModule::instance();
}

void TestLoginDialogs::init()
{
    // A previous case may have logged in; signing out first makes every case start logged out.
    if (UserModule::instance()->isLoggedIn())
        UserModule::instance()->signOut();
    // Clearing removes the remember flag and stored address, so a dialog built in the next case
    // shows an empty e-mail field and an unticked box.
    store().clear();
    // Server behaviour and recorded requests are reset per case, because cases compare
    // requestCount() and requestsTo() sizes as absolute numbers.
    m_server.behave();
    m_server.clearRequests();
    m_opened.clear();
}

void TestLoginDialogs::cleanupTestCase()
{
    // The handler is removed before the server stops, so no URL opened during shutdown reaches a
    // test object being torn down.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    m_server.stop();
}

// ---------------------------------------------------------------- log-in dialog

void TestLoginDialogs::emptyFieldIsRefusedLocally_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    // Each row leaves at least one field empty; the refusal text is the same for all three.
    QTest::newRow("no e-mail") << QString() << kKnownPassword;
    QTest::newRow("no password") << kKnownEmail << QString();
    QTest::newRow("neither") << QString() << QString();
}

// An empty field is refused before any request: one warning over the dialog, the dialog stays
// open, nothing is sent and the stored address is left untouched.
void TestLoginDialogs::emptyFieldIsRefusedLocally()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    // Stored values that a refused attempt must not overwrite; the last check reads the address
    // back.
    store().setValue("user_info/userEmail", "before@quillcast.test");
    store().setValue("user_info/isSaveEmail", true);

    ModalDriver driver;
    LoginWindow dialog;
    // The first handler meets the log-in dialog's own exec(); the QCOMPARE proves the driver
    // reached this dialog, not some other modal window.
    driver.answer([&](QWidget* w) {
        QCOMPARE(w, &dialog);
        fillLogin(w, email, password);
        // Deferred so this handler returns before the warning box starts its own exec(), leaving
        // the driver free to answer it.
        pressSoon(child<QPushButton>(w, "loginButton"));
    });
    bool stillOpen = false;
    // The dialog is closed from the box's answer; stillOpen proves the refusal itself did not
    // close it.
    answerBox(driver, [&](QMessageBox*) { closeSoon(&dialog, &stillOpen); });
    // Blocks in the dialog's event loop until closeSoon rejects it; the handlers queued above run
    // inside this loop.
    dialog.exec();

    QVERIFY(driver.waitAllAnswered());
    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(driver.seen[0].icon, QMessageBox::Warning);
    QCOMPARE(driver.seen[0].title, QStringLiteral("登录失败"));
    QCOMPARE(driver.seen[0].text, QStringLiteral("邮箱或密码不能为空"));
    QVERIFY(driver.seen[0].hasParent);
    QVERIFY(stillOpen);
    // No request at all, on any path, shows the check happened locally.
    QCOMPARE(m_server.requestCount(), 0);
    QCOMPARE(store().value("user_info/userEmail").toString(), QStringLiteral("before@quillcast.test"));
}

// Whitespace-only fields are not trimmed or treated as empty: they go to the server as typed and
// come back as a wrong-password refusal.
void TestLoginDialogs::spacesOnlyAreSent()
{
    ModalDriver driver;
    LoginWindow dialog;
    driver.answer([](QWidget* w) {
        fillLogin(w, QStringLiteral("   "), QStringLiteral(" "));
        pressSoon(child<QPushButton>(w, "loginButton"));
    });
    answerBox(driver, [&](QMessageBox*) { closeSoon(&dialog); }); // the server's refusal
    dialog.exec();

    QVERIFY(driver.waitAllAnswered());
    const auto sent = m_server.requestsTo(LocalApiServer::LoginPath);
    QCOMPARE(sent.size(), 1);
    // Exact comparison of the sent JSON values shows the three and one spaces were kept.
    QCOMPARE(sent[0].json().value("email").toString(), QStringLiteral("   "));
    QCOMPARE(sent[0].json().value("password").toString(), QStringLiteral(" "));
    QCOMPARE(driver.seen[0].text, QStringLiteral("邮箱或密码错误"));
}

// With remembering off, the field still shows the stored address; a failed attempt then empties
// the stored value while keeping its key.
void TestLoginDialogs::untickedAttemptClearsStoredEmail()
{
    store().setValue("user_info/userEmail", "remembered@quillcast.test");
    store().setValue("user_info/isSaveEmail", false);

    ModalDriver driver;
    LoginWindow dialog;
    // Shown even though remembering is off.
    QCOMPARE(child<QLineEdit>(&dialog, "emailLineEdit")->text(), QStringLiteral("remembered@quillcast.test"));
    QVERIFY(!child<QCheckBox>(&dialog, "isSaveEmail_checkBox")->isChecked());

    // Only the password is typed; the e-mail field keeps the address the dialog showed.
    driver.answer([](QWidget* w) {
        child<QLineEdit>(w, "passwordLineEdit")->setText(QStringLiteral("wrong"));
        pressSoon(child<QPushButton>(w, "loginButton"));
    });
    answerBox(driver, [&](QMessageBox*) { closeSoon(&dialog); });
    dialog.exec();

    QVERIFY(driver.waitAllAnswered());
    // contains() plus an empty value tells this case apart from one where the key is removed.
    QVERIFY(store().contains("user_info/userEmail"));
    QCOMPARE(store().value("user_info/userEmail").toString(), QString());
}

// Ticking the box alone saves only the flag. The inner block destroys the dialog before the store
// is checked, so nothing written later by its destruction can escape the checks.
void TestLoginDialogs::rememberBoxAloneStoresNoEmail()
{
    {
        LoginWindow dialog;
        QVERIFY(child<QLineEdit>(&dialog, "emailLineEdit")->text().isEmpty());
        auto* remember = child<QCheckBox>(&dialog, "isSaveEmail_checkBox");
        QVERIFY(!remember->isChecked());
        child<QLineEdit>(&dialog, "emailLineEdit")->setText(kKnownEmail);

        // click() toggles the box and emits its signals synchronously; processEvents also lets
        // anything queued by the toggle run before the store is read.
        remember->click();
        QCoreApplication::processEvents();
        QCOMPARE(store().value("user_info/isSaveEmail").toBool(), true);
        // Three clicks in all: unticked, ticked, unticked, ticked, so the flag that stays stored
        // is true.
        remember->click();
        remember->click();
    }
    QCOMPARE(store().value("user_info/isSaveEmail").toBool(), true);
    // No address is stored, because no log-in was attempted, even though the field held one and
    // remembering was on.
    QVERIFY(!store().contains("user_info/userEmail"));
    QCOMPARE(m_server.requestCount(), 0);

    // A later dialog reads the flag back, ticked, but finds no address to show.
    LoginWindow next;
    QVERIFY(child<QCheckBox>(&next, "isSaveEmail_checkBox")->isChecked());
    QVERIFY(child<QLineEdit>(&next, "emailLineEdit")->text().isEmpty());
}

// Only the dialog in use answers: a dialog that is built but not shown (the account page's
// own, while another is used) says nothing.
void TestLoginDialogs::successIsAnnouncedByTheDialogInUseOnly()
{
    ModalDriver driver;
    // Built before the dialog in use, so if both reacted to the module's result, the hidden one
    // would be the first to answer.
    LoginWindow hidden; // built first, like the account page's own dialog
    LoginWindow dialog;

    driver.answer([](QWidget* w) {
        // Ticking remember here is what makes a success store the address checked further down.
        child<QCheckBox>(w, "isSaveEmail_checkBox")->click();
        fillLogin(w, kKnownEmail, kKnownPassword);
        pressSoon(child<QPushButton>(w, "loginButton"));
    });
    QList<bool> dialogOpenAtNotice;
    // Records whether the dialog in use was still visible when the success notice came up.
    answerBox(driver, [&](QMessageBox*) { dialogOpenAtNotice << dialog.isVisible(); });

    // Counts UpdataDataSig emissions; one log-in must yield exactly one, whichever of the two
    // dialogs exists.
    QSignalSpy updated(UserModule::instance(), &UserModule::UpdataDataSig);
    dialog.exec();

    QVERIFY(driver.waitAllAnswered());
    // A second notice would be an unexpected box: give it the time to come.
    QTest::qWait(100);
    QCOMPARE(driver.seenTexts(), QStringList({ QStringLiteral("登录成功") }));
    QCOMPARE(driver.seen[0].icon, QMessageBox::NoIcon);
    QVERIFY(driver.seen[0].title.isEmpty());
    // hasParent false: the success notice is not shown over any dialog.
    QVERIFY(!driver.seen[0].hasParent);
    // The dialog in use closes before its notice shows.
    QCOMPARE(dialogOpenAtNotice, QList<bool>({ false }));
    QVERIFY(!dialog.isVisible());
    QVERIFY(!hidden.isVisible());
    QVERIFY(UserModule::instance()->isLoggedIn());
    // Exactly one data update for one log-in, although two LoginWindow objects exist.
    QCOMPARE(updated.size(), 1);
    // Stored because remembering was ticked above before the successful log-in.
    QCOMPARE(store().value("user_info/userEmail").toString(), kKnownEmail);

    const auto sent = m_server.requestsTo(LocalApiServer::LoginPath);
    QCOMPARE(sent.size(), 1);
    // The password as typed reaches the server; there is exactly one log-in request.
    QCOMPARE(sent[0].json().value("password").toString(), kKnownPassword);
}

// A wrong password is answered only by the dialog in use: a warning parented to that dialog, which
// stays open; the hidden dialog shows nothing.
void TestLoginDialogs::refusalIsAnnouncedByTheDialogInUseOnly()
{
    ModalDriver driver;
    LoginWindow hidden;
    LoginWindow dialog;

    driver.answer([](QWidget* w) {
        fillLogin(w, kKnownEmail, QStringLiteral("not-the-password"));
        pressSoon(child<QPushButton>(w, "loginButton"));
    });
    QList<QWidget*> parents;
    bool openAfterRefusal = false;
    answerBox(driver, [&](QMessageBox* box) {
        // Parents are collected from every refusal box, so a second box over the hidden dialog
        // would show up as a second entry.
        parents << box->parentWidget();
        closeSoon(&dialog, &openAfterRefusal);
    });
    dialog.exec();

    QVERIFY(driver.waitAllAnswered());
    QTest::qWait(100);
    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(driver.seen[0].icon, QMessageBox::Warning);
    QCOMPARE(driver.seen[0].title, QStringLiteral("登录失败"));
    QCOMPARE(driver.seen[0].text, QStringLiteral("邮箱或密码错误"));
    // Exactly one parent, and it is the dialog in use.
    QCOMPARE(parents, QList<QWidget*>({ &dialog }));
    QVERIFY(openAfterRefusal);
    QVERIFY(!UserModule::instance()->isLoggedIn());
}

void TestLoginDialogs::everyRequestIsAnsweredOnce_data()
{
    // The user's moves, in order. Started from the account page's log-in ("page: …"), the
    // translation pages' log-in ("log in", "link": its link to the sign-up), or else the page's
    // sign-up; "code": a code asked for; "sign up": 注册 pressed with a code never mailed (one
    // mailed after "code"); "去登录" / "注册": the switch to the other dialog at once; "close":
    // the dialog closed at once; "reopen": opened again from the page; "link, code": another
    // code asked for in the sign-up that the translation pages' log-in links to.
    QTest::addColumn<QString>("moves");
    QTest::addColumn<QStringList>("expected"); // what the user meets, in order
    QTest::addColumn<QList<int>>("sent");      // log-ins, codes, sign-ups the server saw
    QTest::addColumn<QString>("answer");       // the held request's answer
    QTest::addColumn<QString>("over");         // class of the window it shows over; empty: none
    QTest::addColumn<bool>("loggedIn");

    // Expected box texts; the refused ones carry a title line, a blank line, then the reason.
    const QString wrongCode = QStringLiteral("注册失败\n\n验证码错误");
    const QString taken = QStringLiteral("验证码发送失败\n\n该邮箱已注册");
    const QString wrongPassword = QStringLiteral("邮箱或密码错误");
    const QString loggedIn = QStringLiteral("登录成功");
    const QString mailed = QStringLiteral("验证码发送成功");
    const QStringList toUserVC { "LoginWindow", "RegisterWndow" }; // the translation pages' log-in, its link

    // Sign-up with a code never mailed, then 去登录: the held refusal arrives while the log-in is
    // open and shows over it; one sign-up sent, no code.
    QTest::newRow("page's sign-up refused, the user went on to log in")
        << "sign up, 去登录" << QStringList { "RegisterWndow", "LoginWindow", wrongCode } << QList<int> { 0, 0, 1 }
        << wrongCode << "LoginWindow" << false;
    QTest::newRow("link's sign-up refused, the user went on to log in")
        << "link, sign up, 去登录" << toUserVC + QStringList { "LoginWindow", wrongCode } << QList<int> { 0, 0, 1 }
        << wrongCode << "LoginWindow" << false;
    QTest::newRow("page's sign-up made, the user went on to log in")
        << "code, sign up, 去登录" << QStringList { "RegisterWndow", mailed, "LoginWindow", "注册成功" }
        << QList<int> { 0, 1, 1 } << QStringLiteral("注册成功") << "LoginWindow" << false;
    // The link's sign-up is closed before its refusal arrives, so the refusal shows over the plain
    // main window.
    QTest::newRow("link's sign-up gone before its refusal")
        << "link, sign up, close" << toUserVC + QStringList { wrongCode } << QList<int> { 0, 0, 1 } << wrongCode
        << "QMainWindow" << false;
    // The held code refusal arrives in the reopened sign-up and shows over it.
    QTest::newRow("code refused, page's sign-up closed and opened again")
        << "code, close, reopen" << QStringList { "RegisterWndow", "RegisterWndow", taken } << QList<int> { 0, 1, 0 }
        << taken << "RegisterWndow" << false;
    // The first sign-up asks a code for the taken known address and closes; the link's sign-up
    // asks one for a fresh address, which is mailed at once, then the held refusal shows over the
    // open sign-up: two codes sent.
    QTest::newRow("code of the closed page's sign-up refused while the link's is open")
        << "code, close, link, code"
        << QStringList { "RegisterWndow", "LoginWindow", "RegisterWndow", mailed, taken } << QList<int> { 0, 2, 0 }
        << taken << "RegisterWndow" << false;
    QTest::newRow("page's log-in refused, the user went on to sign up")
        << "page: log in, 注册" << QStringList { "LoginWindow", "RegisterWndow", wrongPassword }
        << QList<int> { 1, 0, 0 } << wrongPassword << "RegisterWndow" << false;
    QTest::newRow("log-in made, the user went on to sign up")
        << "log in, 注册" << QStringList { "LoginWindow", "RegisterWndow", loggedIn } << QList<int> { 1, 0, 0 }
        << loggedIn << "RegisterWndow" << true;
    // "over" is empty: the success notice has no parent, because a successful log-in closes the
    // reopened dialog first.
    QTest::newRow("page's log-in closed and opened again")
        << "page: log in, close, reopen" << QStringList { "LoginWindow", "LoginWindow", loggedIn }
        << QList<int> { 1, 0, 0 } << loggedIn << "" << true;
    QTest::newRow("translation pages' log-in gone before its success")
        << "log in, close" << QStringList { "LoginWindow", loggedIn } << QList<int> { 1, 0, 0 } << loggedIn
        << "QMainWindow" << true;
    // Both rows with "page: log in, close" share moves and differ only in the held answer and in
    // loggedIn.
    QTest::newRow("page's log-in closed before its success")
        << "page: log in, close" << QStringList { "LoginWindow", loggedIn } << QList<int> { 1, 0, 0 } << loggedIn
        << "QMainWindow" << true;
    QTest::newRow("page's log-in closed before its refusal")
        << "page: log in, close" << QStringList { "LoginWindow", wrongPassword } << QList<int> { 1, 0, 0 }
        << wrongPassword << "QMainWindow" << false;
}

// The user moves on before the server answers: to another dialog, out of the dialog, or out
// and back in. Each request is still answered once: by its dialog while that is open (a
// log-in's success closes it), otherwise over the window in use, even once the dialog is gone.
// The account page and its dialogs live throughout, as in the program, and stay silent about
// the requests of other dialogs.
void TestLoginDialogs::everyRequestIsAnsweredOnce()
{
    QFETCH(QString, moves);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, sent);
    QFETCH(QString, answer);
    QFETCH(QString, over);
    QFETCH(bool, loggedIn);
    // Built as in the program, with its hidden dialogs, although most rows never show it.
    UserMainWindow page;
    // The window the user works in when no dialog is open.
    QMainWindow mainWindow;
    mainWindow.show();
    // The main window must be active before the user starts, so answers that come after every
    // dialog has closed have a window to appear over.
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));

    const QString email = answer.startsWith(QStringLiteral("验证码发送失败")) ? kKnownEmail : newEmail();
    // Only the wrong-password rows use a bad password; other log-in rows succeed.
    const QString password = answer == QStringLiteral("邮箱或密码错误") ? QStringLiteral("not-the-password") : kKnownPassword;
    // The held path follows the moves: any "log in" holds log-ins, else any "sign up" holds
    // sign-ups, else codes, e.g. "code, close, reopen" holds RegisterCodePath.
    const bool logsIn = moves.contains("log in");
    const bool signsUp = moves.contains("sign up");
    const QString path = logsIn ? LocalApiServer::LoginPath : signsUp ? LocalApiServer::RegisterPath : LocalApiServer::RegisterCodePath;
    // Only the request that the user moves away from is held.
    ReplyGate held(m_server, [path](const LocalApiServer::Request& r) {
        // For codes, only the known address's request is held, so in "code, close, link, code" the
        // second dialog's code for a fresh address goes straight through and is mailed.
        return r.path == path && (path != LocalApiServer::RegisterCodePath || r.json().value("email").toString() == kKnownEmail);
    });
    // Set once answerNow runs from inside the moves; otherwise the case answers the held request
    // itself below.
    bool gateOpened = false;
    // The user has made their moves: the server answers. Once the answer has come and been
    // dealt with, the user closes the dialog left open (also when no answer showed).
    QObject caseContext; // a case that fails leaves no connection to the next
    // The connection made in answerNow; closeLeftOpen cuts it on its first firing so it closes
    // dialogs only once.
    QMetaObject::Connection lastMove;
    auto answerNow = [&] {
        gateOpened = true;
        // Deferred with a zero timer, so the dialogs are rejected from the event loop rather than
        // from inside the module's signal emission.
        auto closeLeftOpen = [&lastMove] {
            QObject::disconnect(lastMove);
            QTimer::singleShot(0, [] {
                for (QDialog* open : ScriptedUser::openAccountDialogs())
                    open->reject();
            });
        };
        UserModule* module = UserModule::instance();
        // Connects the signal for the expected outcome before the gate opens, so the emission the
        // answer causes cannot be missed.
        if (logsIn)
            lastMove = connect(module, loggedIn ? &UserModule::loginSuccess : &UserModule::loginFailure, &caseContext,
                               closeLeftOpen);
        else if (!signsUp)
            lastMove = connect(module, &UserModule::getRegisterCodeFailure, &caseContext, closeLeftOpen);
        else if (answer == QStringLiteral("注册成功"))
            lastMove = connect(module, &UserModule::emailRegisterCodeSuccess, &caseContext, closeLeftOpen);
        else
            lastMove = connect(module, &UserModule::emailRegisterFailure, &caseContext, closeLeftOpen);
        // Releases the held request; the server's answer then reaches the program.
        held.open();
    };

    ScriptedUser user;
    int logInDialogs = 0;
    int signUpDialogs = 0;
    user.onDialog = [&](QDialog* d) {
        if (qobject_cast<LoginWindow*>(d)) {
            // A log-in dialog answers now if it is the second one, or if the moves hold neither a
            // log-in nor a link, e.g. the one reached by 去登录 in "sign up, 去登录".
            if (++logInDialogs > 1 || !(logsIn || moves.contains("link"))) {
                // Opened again, or reached by 去登录 while the sign-up is on its way.
                answerNow();
            } else if (!logsIn) {
                // The link rows: the translation pages' log-in leads to the sign-up.
                pressSoon(child<QPushButton>(d, "toRegisterW_pushButton"));
            } else {
                // The attempt is pressed, then the switch or the close is queued behind it, so the
                // user leaves while the request is held.
                fillLogin(d, kKnownEmail, password);
                pressSoon(child<QPushButton>(d, "loginButton"));
                if (moves.contains("注册"))
                    pressSoon(child<QPushButton>(d, "toRegisterW_pushButton"));
                else
                    closeSoon(d);
            }
            return;
        }
        // Reached by 注册 while the log-in is on its way, or opened again.
        if (logsIn || (++signUpDialogs == 2 && moves.endsWith("reopen"))) {
            answerNow();
            return;
        }
        // The first sign-up gets the row's address; any later one takes a fresh address, so its
        // code is not held.
        fillSignUp(d, QStringLiteral("newcomer"), signUpDialogs == 1 ? email : newEmail(), QStringLiteral("secret1"),
                   QStringLiteral("secret1"));
        // Sign-up rows other than "code, sign up, …" register at once with an unmailed code, then
        // switch to log-in or close.
        if (signsUp && !moves.startsWith("code")) {
            ScriptedUser::registerWithCode(QStringLiteral("000000")); // never mailed
            if (moves.endsWith("去登录"))
                pressSoon(child<QPushButton>(d, "to_longWinpushButton"));
            else
                closeSoon(d);
            return;
        }
        // Code rows, and the first step of "code, sign up, 去登录", ask for a code.
        pressSoon(child<QPushButton>(d, "send_email_pushButton"));
        // The first dialog closes right after its code request, which stays held.
        if (signUpDialogs == 1 && moves.startsWith("code, close"))
            closeSoon(d);
    };
    user.onBox = [&](QMessageBox* box) {
        // Only the mailed-code notice leads to a further move; every other box is just recorded by
        // the ScriptedUser.
        if (box->text() != QStringLiteral("验证码发送成功"))
            return;
        if (moves.endsWith("link, code")) {
            // The open dialog's own code is mailed; now the closed one's refusal comes.
            answerNow();
            return;
        }
        // "code, sign up, 去登录": registers with the code the server mailed; the sign-up request is
        // held, then 去登录 opens the log-in dialog that calls answerNow.
        QVERIFY(ScriptedUser::registerWithCode(m_server.mailedCode(email)));
        pressSoon(child<QPushButton>(ScriptedUser::openDialog("RegisterWndow"), "to_longWinpushButton"));
    };

    // The first opening; it returns once the user has closed the dialogs it led to.
    if (moves.startsWith("page"))
        page.onLoginButtonClicked();
    else if (moves.startsWith("link") || moves.startsWith("log in"))
        UserModule::instance()->toUserVC();
    else
        page.toRegisterWndow();
    // The second opening of "reopen" and "link, code" rows runs only after the first has returned.
    if (moves.endsWith("reopen")) {
        if (logsIn)
            page.onLoginButtonClicked();
        else
            page.toRegisterWndow();
    } else if (moves.endsWith("link, code")) {
        UserModule::instance()->toUserVC();
    }
    // Rows ending in "close" leave every dialog shut without answering; the answer then comes over
    // the main window.
    if (!gateOpened) {
        // Every dialog is closed (gone, for one opened for one use): the answer comes over the
        // window the user is back in.
        QVERIFY(QTest::qWaitFor([&] { return held.arrived() == 1; }));
        // Reactivated so the late answer has the main window, "QMainWindow" in the data, as the
        // window in use.
        mainWindow.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
        answerNow();
        // On timeout the failure prints the story so far, showing what the user met instead.
        QVERIFY2(QTest::qWaitFor([&] { return user.count(answer) > 0; }), qPrintable(storySoFar(user, m_server)));
    }
    QTest::qWait(100); // a second answer would show by now

    // Any extra box, a missing one or an unexpected request count shows as a difference in this
    // one line.
    COMPARE_STORY(storySoFar(user, m_server), story(expected, sent.value(0), sent.value(1), sent.value(2)));
    for (const ScriptedUser::Seen& seen : user.seen) {
        if (seen.what != answer)
            continue;
        // Every box carrying the answer shows over the expected window class.
        QCOMPARE(seen.parentClass, over);
        // A parented answer must be parented to a window that is still open at that moment.
        QVERIFY(over.isEmpty() || seen.parentOpen);
        if (over.isEmpty())
            QCOMPARE(seen.openDialogs, 0); // the log-in dialog closed first
    }
    // Logged in only in the rows where the held log-in succeeds.
    QCOMPARE(UserModule::instance()->isLoggedIn(), loggedIn);
    // Whatever the route, no log-in or sign-up dialog is left open at the end.
    QVERIFY(ScriptedUser::openAccountDialogs().isEmpty());
}

void TestLoginDialogs::successClosesEveryLogInDialog_data()
{
    // Where the user logs in first (the held attempt, then Escape), and where next: "page" is
    // the account page's 登录, "sign-up" its 注册 and then 去登录.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("then");
    QTest::addColumn<QStringList>("expected"); // what the user meets, in order
    // Both rows meet two log-in dialogs before the one success notice.
    QTest::newRow("sign-up's log-in closed, the page's opened before the answer")
        << "sign-up" << "page" << QStringList { "RegisterWndow", "LoginWindow", "LoginWindow", "登录成功" };
    QTest::newRow("page's log-in closed, logged in from the sign-up's")
        << "page" << "sign-up" << QStringList { "LoginWindow", "RegisterWndow", "LoginWindow", "登录成功" };
}

// The user logs in, closes the dialog at once, and opens another log-in dialog from the page;
// there the first attempt's answer comes, or the user logs in again. Once logged in, no log-in
// dialog is left open, and "登录成功" shows once: a dialog whose own attempt was superseded says
// nothing of another's. The account page is the window the user works in.
void TestLoginDialogs::successClosesEveryLogInDialog()
{
    QFETCH(QString, first);
    QFETCH(QString, then);
    QFETCH(QStringList, expected);
    UserMainWindow page;
    // The page's log-in and sign-up buttons; after a successful log-in the log-in button's text
    // reads "注销".
    auto* logInButton = child<QPushButton>(&page, "loan_pushButton");
    auto* signUpButton = child<QPushButton>(&page, "re_pushButton");
    // One emission per finished reply; used to wait until every log-in that reached the server has
    // been handled.
    QSignalSpy replies(UserModule::instance(), &UserModule::end_qProgressSig);
    // Holds every log-in request until the gate is opened.
    ReplyGate held(m_server, LocalApiServer::LoginPath);

    ScriptedUser user;
    bool shown = false;
    int logInDialogs = 0;
    user.onDialog = [&](QDialog* d) {
        if (!shown) {
            // Shown logged out, the page offers the log-in at once; the user declines it.
            escapeSoon(d);
            return;
        }
        // A sign-up dialog only leads on to its log-in dialog.
        if (qobject_cast<RegisterWndow*>(d)) {
            clickSoon(child<QPushButton>(d, "to_longWinpushButton"));
            return;
        }
        fillLogin(d, kKnownEmail, kKnownPassword);
        // The first attempt is clicked and the dialog escaped at once, leaving that attempt held
        // at the server.
        if (++logInDialogs == 1) {
            clickSoon(child<QPushButton>(d, "loginButton"));
            escapeSoon(d);
        } else if (then == "page") {
            // Opening the gate here lets the first attempt's success arrive while the page's
            // dialog is open.
            held.open(); // the first attempt's answer, now that the page's dialog is open
        } else {
            held.openOne(1);
            // The sign-up route sends a second attempt from the second log-in dialog.
            clickSoon(child<QPushButton>(d, "loginButton"));
        }
    };
    const auto open = [&](const QString& where) {
        // A real click five pixels inside the chosen button, through the page's window, as the
        // user would press it.
        QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {},
                          (where == "page" ? logInButton : signUpButton)->mapTo(&page, QPoint(5, 5)));
    };

    page.show();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    // Set after the page's automatic log-in offer has been escaped; seen is cleared so the story
    // starts from the user's own openings.
    shown = true;
    user.seen.clear();

    open(first); // returns once the user has closed the dialogs
    // The first attempt must have reached the server before the user opens the second dialog.
    QVERIFY(QTest::qWaitFor([&] { return held.arrived() == 1; }));
    // Still logged out: the reply to the first attempt is held.
    QVERIFY(!UserModule::instance()->isLoggedIn());
    open(then);
    // The superseded attempt's reply, if held still, comes and goes without a word.
    held.open();
    // E.g. in the sign-up route two log-ins arrived, so the wait lasts until two replies are
    // handled.
    QVERIFY(QTest::qWaitFor([&] { return replies.size() >= held.arrived(); }));
    QTest::qWait(100); // a second notice would show by now

    // The sent log-in count is taken from how many attempts the gate saw, one or two.
    COMPARE_STORY(storySoFar(user, m_server), story(expected, held.arrived(), 0, 0));
    // The last thing met is the success notice.
    const ScriptedUser::Seen& notice = user.seen.constLast();
    // The log-in dialogs closed first; the notice shows on its own.
    QCOMPARE(notice.openDialogs, 0);
    QCOMPARE(notice.parentClass, QString());
    QVERIFY(UserModule::instance()->isLoggedIn());
    QVERIFY(ScriptedUser::openAccountDialogs().isEmpty());
    // The page shows it is logged in: its log-in button has become the sign-out button.
    QCOMPARE(logInButton->text(), QStringLiteral("注销"));
}

// Switching dialogs closes the one being left: the log-in's link opens a parentless sign-up, whose
// 去登录 opens a new log-in dialog, each after the previous dialog is hidden.
void TestLoginDialogs::switchesBetweenLogInAndSignUp()
{
    ModalDriver driver;
    LoginWindow dialog;
    bool logInOpenAtSignUp = true;
    bool signUpOpenAtLogIn = true;
    QWidget* signUp = nullptr;

    // Handlers are used in order: the log-in dialog, then the sign-up, then the second log-in
    // dialog.
    driver.answer([](QWidget* w) { pressSoon(child<QPushButton>(w, "toRegisterW_pushButton")); });
    driver.answer([&](QWidget* w) {
        QVERIFY(qobject_cast<RegisterWndow*>(w));
        QVERIFY(!w->parentWidget());
        signUp = w;
        logInOpenAtSignUp = dialog.isVisible();
        pressSoon(child<QPushButton>(w, "to_longWinpushButton"));
    });
    driver.answer([&](QWidget* w) {
        QVERIFY(qobject_cast<LoginWindow*>(w));
        QVERIFY(w != &dialog);
        // Checked when the second log-in dialog is met: the sign-up must already be hidden.
        signUpOpenAtLogIn = signUp && signUp->isVisible();
        static_cast<QDialog*>(w)->reject();
    });
    const int result = dialog.exec();

    QVERIFY(driver.waitAllAnswered());
    // The first dialog's exec() ends Accepted when the user leaves it through the sign-up link.
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(!logInOpenAtSignUp);
    QVERIFY(!signUpOpenAtLogIn);
    QVERIFY(!dialog.isVisible());
}

void TestLoginDialogs::logInFromElsewhereIsAnsweredOnce_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<QStringList>("expected"); // what the user meets, in order

    const QString success = QStringLiteral("登录成功");
    const QString refusal = QStringLiteral("邮箱或密码错误");
    const QString buyFirst = QStringLiteral("需要登录才能购买积分");
    // Each opener brings two rows, one with the right and one with a wrong password, eight rows in
    // all.
    const struct
    {
        const char* name;
        QStringList before; // what shows before the log-in dialog that logs in
    } openers[] = {
        { "translation pages' 去登录", { "LoginWindow" } },
        { "points shop, logged out", { buyFirst, "LoginWindow" } },
        { "account page's sign-up", { "RegisterWndow", "LoginWindow" } },
        { "sign-up of the translation pages' log-in", { "LoginWindow", "RegisterWndow", "LoginWindow" } },
    };
    for (const auto& opener : openers) {
        // E.g. "points shop, logged out, logged in" expects {需要登录才能购买积分, LoginWindow, 登录成功}.
        QTest::addRow("%s, logged in", opener.name) << QString(opener.name) << true << (opener.before + QStringList { success });
        QTest::addRow("%s, wrong password", opener.name) << QString(opener.name) << false
                                                          << (opener.before + QStringList { refusal });
    }
}

// A log-in through any dialog other than the account page's is answered once, by the dialog
// in use, while the page (and its hidden log-in and sign-up dialogs) exists as in the program.
void TestLoginDialogs::logInFromElsewhereIsAnsweredOnce()
{
    QFETCH(QString, opener);
    QFETCH(bool, rightPassword);
    QFETCH(QStringList, expected);
    UserMainWindow page;

    ScriptedUser user;
    int logInDialogs = 0;
    user.onDialog = [&](QDialog* d) {
        // Every sign-up dialog met here just returns to log-in.
        if (qobject_cast<RegisterWndow*>(d)) {
            pressSoon(child<QPushButton>(d, "to_longWinpushButton"));
            return;
        }
        // The translation pages' dialog that leads to the sign-up first.
        if (++logInDialogs == 1 && opener.startsWith("sign-up of")) {
            pressSoon(child<QPushButton>(d, "toRegisterW_pushButton"));
            return;
        }
        fillLogin(d, kKnownEmail, rightPassword ? kKnownPassword : QStringLiteral("not-the-password"));
        pressSoon(child<QPushButton>(d, "loginButton"));
    };
    // A refusal leaves the log-in dialog open; the user closes whichever one is open so the opener
    // can return.
    user.onBox = [&](QMessageBox* box) {
        if (box->text() == QStringLiteral("邮箱或密码错误")) {
            if (QDialog* inUse = ScriptedUser::openDialog("LoginWindow"))
                closeSoon(inUse);
        }
    };

    // Each opener is called directly and returns once the dialogs it opened are closed.
    if (opener.startsWith("account page"))
        page.toRegisterWndow();
    else if (opener.startsWith("points shop"))
        UserModule::instance()->toBuyPoint(true);
    else
        UserModule::instance()->toUserVC();

    // Exactly one log-in request for every opener.
    COMPARE_STORY(storySoFar(user, m_server), story(expected, 1, 0, 0));
    for (const ScriptedUser::Seen& seen : user.seen) {
        // The success notice shows once the dialog in use has closed, over no other dialog;
        // the refusal over the dialog in use.
        if (seen.what == QStringLiteral("登录成功"))
            QCOMPARE(seen.openDialogs, 0);
        if (seen.what == QStringLiteral("邮箱或密码错误")) {
            QCOMPARE(seen.parentClass, QStringLiteral("LoginWindow"));
            QVERIFY(seen.parentOpen);
        }
    }
    QCOMPARE(UserModule::instance()->isLoggedIn(), rightPassword);
    QVERIFY(ScriptedUser::openAccountDialogs().isEmpty());
}

// ---------------------------------------------------------------- sign-up dialog

void TestLoginDialogs::verifyFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message"); // empty: every rule holds

    // A valid address with a dot, a plus and a subdomain; rows that expect no message rely on it
    // being accepted.
    const QString mail = QStringLiteral("new.user+tag@mail.quillcast.test");
    const QString empty = QStringLiteral("输入不能为空");
    const QString badMail = QStringLiteral("邮箱格式不对,请重新输入");
    const QString differ = QStringLiteral("2次输入密码不一致!");
    const QString length = QStringLiteral("请输入6-20个非空白字符密码");

    // Every field fails here, yet only the empty-field message shows: emptiness is checked before
    // the address format.
    QTest::newRow("all empty, malformed e-mail") << "" << "not-an-email" << "" << "" << empty;
    QTest::newRow("no nickname") << "" << mail << "secret1" << "secret1" << empty;
    QTest::newRow("no confirmation") << "ann" << mail << "secret1" << "" << empty;
    // A nickname of one space counts as filled in.
    QTest::newRow("spaces count as text") << " " << mail << "secret1" << "secret1" << QString();
    QTest::newRow("trailing space in e-mail") << "ann" << mail + " " << "secret1" << "secret1" << badMail;
    QTest::newRow("no top-level domain") << "ann" << "ann@quillcast" << "secret1" << "secret1" << badMail;
    QTest::newRow("two at signs") << "ann" << "ann@x@quillcast.test" << "secret1" << "secret1" << badMail;
    // "abc" against "abcdefgh": the mismatch is reported, not the length, so equality is checked
    // before length.
    QTest::newRow("different lengths, too short") << "ann" << mail << "abc" << "abcdefgh" << differ;
    QTest::newRow("differ in case") << "ann" << mail << "Secret1" << "secret1" << differ;
    // Lengths 6 and 20 pass and 5 and 21 fail, so both bounds are inclusive; a space or tab inside
    // fails the length rule's non-blank condition.
    QTest::newRow("5 characters") << "ann" << mail << "abcde" << "abcde" << length;
    QTest::newRow("21 characters") << "ann" << mail << QString(21, 'x') << QString(21, 'x') << length;
    QTest::newRow("contains a space") << "ann" << mail << "abc defg" << "abc defg" << length;
    QTest::newRow("contains a tab") << "ann" << mail << "abc\tdefg" << "abc\tdefg" << length;
    QTest::newRow("6 characters") << "ann" << mail << "abcdef" << "abcdef" << QString();
    QTest::newRow("20 characters") << "ann" << mail << QString(20, 'x') << QString(20, 'x') << QString();
}

void TestLoginDialogs::verifyFormat()
{
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);

    ModalDriver driver;
    RegisterWndow dialog;
    fillSignUp(&dialog, name, email, password, confirmation);
    // An answer is queued only when a box is expected; an unexpected box would then have no
    // handler.
    if (!message.isEmpty())
        answerBox(driver);

    // verify_format shows its box and returns synchronously; true exactly when no message is
    // expected.
    QCOMPARE(dialog.verify_format(), message.isEmpty());
    QVERIFY(driver.waitAllAnswered());
    if (message.isEmpty()) {
        QVERIFY(driver.seen.isEmpty());
        return;
    }
    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(driver.seen[0].icon, QMessageBox::Critical);
    QCOMPARE(driver.seen[0].title, QStringLiteral("错误!"));
    QCOMPARE(driver.seen[0].text, QStringLiteral("错误!\n\n") + message);
    QVERIFY(driver.seen[0].hasParent);
    // The error box offers a single button.
    QCOMPARE(driver.seen[0].buttons.size(), 1);
}

void TestLoginDialogs::invalidFieldsSendNoCode()
{
    ModalDriver driver;
    RegisterWndow dialog;
    driver.answer([](QWidget* w) {
        // Empty nickname: pressing send shows the empty-field error and no code request is made.
        fillSignUp(w, QString(), QStringLiteral("ann@quillcast.test"), QStringLiteral("secret1"),
                   QStringLiteral("secret1"));
        pressSoon(child<QPushButton>(w, "send_email_pushButton"));
    });
    bool stillOpen = false;
    answerBox(driver, [&](QMessageBox*) { closeSoon(&dialog, &stillOpen); });
    dialog.exec();

    QVERIFY(driver.waitAllAnswered());
    QCOMPARE(driver.seenTexts(), QStringList({ QStringLiteral("错误!\n\n输入不能为空") }));
    QVERIFY(stillOpen);
    QCOMPARE(m_server.requestCount(), 0);
}

void TestLoginDialogs::registerChecksCodeBeforeAgreement_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // An empty code is reported even while the agreement is unticked, so the code is checked
    // before the agreement.
    QTest::newRow("no code, agreement unticked") << QString() << QStringLiteral("邮箱验证码不能为空");
    QTest::newRow("code, agreement unticked") << QStringLiteral("123456") << QStringLiteral("需要勾选注册协议和条款");
}

void TestLoginDialogs::registerChecksCodeBeforeAgreement()
{
    QFETCH(QString, code);
    QFETCH(QString, message);

    ModalDriver driver;
    RegisterWndow dialog;
    driver.answer([&](QWidget* w) {
        fillSignUp(w, QStringLiteral("ann"), QStringLiteral("ann@quillcast.test"), QStringLiteral("secret1"),
                   QStringLiteral("secret1"));
        child<QLineEdit>(w, "emailCode_lineEdit")->setText(code);
        pressSoon(child<QPushButton>(w, "register_pushButton"));
    });
    answerBox(driver, [&](QMessageBox*) { closeSoon(&dialog); });
    dialog.exec();

    QVERIFY(driver.waitAllAnswered());
    QCOMPARE(driver.seenTexts(), QStringList({ QStringLiteral("错误!\n\n") + message }));
    QCOMPARE(driver.seen[0].icon, QMessageBox::Critical);
    // Neither refusal sends anything.
    QCOMPARE(m_server.requestCount(), 0);
}

void TestLoginDialogs::everyCodeClickSendsARequest()
{
    const QString email = QStringLiteral("twice@quillcast.test");
    ModalDriver driver;
    RegisterWndow dialog;
    QPushButton* send = child<QPushButton>(&dialog, "send_email_pushButton");
    driver.answer([&](QWidget* w) {
        fillSignUp(w, QStringLiteral("ann"), email, QStringLiteral("secret1"), QStringLiteral("secret1"));
        pressSoon(send);
    });
    // The first mailed notice presses send again; the second notice then closes the dialog.
    answerBox(driver, [&](QMessageBox*) { pressSoon(send); });
    answerBox(driver, [&](QMessageBox*) {
        // Still enabled after one successful send, so the second click can go out.
        QVERIFY(send->isEnabled());
        closeSoon(&dialog);
    });
    dialog.exec();

    QVERIFY(driver.waitAllAnswered());
    QCOMPARE(driver.seenTexts(), QStringList({ QStringLiteral("验证码发送成功"), QStringLiteral("验证码发送成功") }));
    for (const ModalDriver::SeenBox& box : driver.seen) {
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QVERIFY(!box.hasParent);
    }
    const auto sent = m_server.requestsTo(LocalApiServer::RegisterCodePath);
    QCOMPARE(sent.size(), 2);
    // The code request body holds only the nickname and address.
    QCOMPARE(sent[1].json(), QJsonObject({ { "username", "ann" }, { "email", email } }));
}

void TestLoginDialogs::serviceRefusalsAreShown()
{
    ModalDriver driver;
    RegisterWndow dialog;
    driver.answer([](QWidget* w) {
        // Taken address: the code is refused. Then a sign-up with a code never mailed.
        fillSignUp(w, QStringLiteral("ann"), kKnownEmail, QStringLiteral("secret1"), QStringLiteral("secret1"));
        pressSoon(child<QPushButton>(w, "send_email_pushButton"));
    });
    // After the taken-address refusal, the user changes address and registers with a code never
    // mailed, agreement ticked.
    answerBox(driver, [&](QMessageBox*) {
        child<QLineEdit>(&dialog, "email_lineEdit")->setText(QStringLiteral("fresh@quillcast.test"));
        child<QLineEdit>(&dialog, "emailCode_lineEdit")->setText(QStringLiteral("000000"));
        child<QCheckBox>(&dialog, "checkBox")->setChecked(true);
        pressSoon(child<QPushButton>(&dialog, "register_pushButton"));
    });
    bool stillOpen = false;
    answerBox(driver, [&](QMessageBox*) { closeSoon(&dialog, &stillOpen); });
    dialog.exec();

    QVERIFY(driver.waitAllAnswered());
    QCOMPARE(driver.seen.size(), 2);
    QCOMPARE(driver.seen[0].title, QStringLiteral("验证码发送失败"));
    QCOMPARE(driver.seen[0].text, QStringLiteral("验证码发送失败\n\n该邮箱已注册"));
    QCOMPARE(driver.seen[1].title, QStringLiteral("注册失败"));
    QCOMPARE(driver.seen[1].text, QStringLiteral("注册失败\n\n验证码错误"));
    for (const ModalDriver::SeenBox& box : driver.seen) {
        QCOMPARE(box.icon, QMessageBox::Warning);
        QVERIFY(box.hasParent);
    }
    QVERIFY(stillOpen);
    // The refused sign-up created no account.
    QVERIFY(!m_server.hasUser(QStringLiteral("fresh@quillcast.test")));
}

void TestLoginDialogs::signUpLeadsToLogIn()
{
    const QString email = QStringLiteral("newcomer@quillcast.test");
    const QString password = QStringLiteral("n3wcomer");

    ModalDriver driver;
    RegisterWndow dialog;
    QString code;
    // Order of handlers: the sign-up dialog, the mailed notice, the success notice, the log-in
    // dialog, then its success notice.
    driver.answer([&](QWidget* w) {
        fillSignUp(w, QStringLiteral("newcomer"), email, password, password);
        pressSoon(child<QPushButton>(w, "send_email_pushButton"));
    });
    answerBox(driver, [&](QMessageBox*) {
        // The code the server mailed to this address, typed into the form as the user would copy
        // it.
        code = m_server.mailedCode(email);
        child<QLineEdit>(&dialog, "emailCode_lineEdit")->setText(code);
        child<QCheckBox>(&dialog, "checkBox")->setChecked(true);
        pressSoon(child<QPushButton>(&dialog, "register_pushButton"));
    });
    bool openAtNotice = false;
    // The sign-up dialog is still open when its success notice shows.
    answerBox(driver, [&](QMessageBox*) { openAtNotice = dialog.isVisible(); });
    bool openAtLogIn = true;
    driver.answer([&](QWidget* w) {
        QVERIFY(qobject_cast<LoginWindow*>(w));
        QVERIFY(!w->parentWidget());
        // By the time the log-in dialog opens, the sign-up dialog has closed.
        openAtLogIn = dialog.isVisible();
        fillLogin(w, email, password);
        pressSoon(child<QPushButton>(w, "loginButton"));
    });
    answerBox(driver);
    // Ends Accepted because the sign-up dialog closed when moving on to log-in.
    const int result = dialog.exec();

    QVERIFY(driver.waitAllAnswered());
    QCOMPARE(driver.seenTexts(),
             QStringList({ QStringLiteral("验证码发送成功"), QStringLiteral("注册成功"), QStringLiteral("登录成功") }));
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(openAtNotice);
    QVERIFY(!openAtLogIn);
    QVERIFY(UserModule::instance()->isLoggedIn());

    const auto sent = m_server.requestsTo(LocalApiServer::RegisterPath);
    QCOMPARE(sent.size(), 1);
    // The full sign-up body; invite is sent empty since no invitation code was typed.
    QCOMPARE(sent[0].json(), QJsonObject({ { "username", "newcomer" },
                                           { "email", email },
                                           { "mailcode", code },
                                           { "password", password },
                                           { "invite", "" } }));
}

void TestLoginDialogs::signUpFromLogInLinkIsAnsweredOnce_data()
{
    QTest::addColumn<bool>("addressTaken");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("code mailed, wrong code")
        << false
        << QStringList { "LoginWindow", "RegisterWndow", "验证码发送成功", "注册失败\n\n验证码错误" };
    QTest::newRow("address taken")
        << true << QStringList { "LoginWindow", "RegisterWndow", "验证码发送失败\n\n该邮箱已注册" };
}

// The sign-up dialog that the log-in dialog's link opens (here the translation pages'
// log-in dialog) answers each result once; the account page's hidden one says nothing.
void TestLoginDialogs::signUpFromLogInLinkIsAnsweredOnce()
{
    QFETCH(bool, addressTaken);
    QFETCH(QStringList, expected);
    UserMainWindow page;
    // A taken address makes the code refusal end the story; a fresh one gets its code mailed.
    const QString email = addressTaken ? kKnownEmail : newEmail();

    ScriptedUser user;
    user.onDialog = [&](QDialog* d) {
        if (qobject_cast<LoginWindow*>(d)) {
            pressSoon(child<QPushButton>(d, "toRegisterW_pushButton"));
            return;
        }
        fillSignUp(d, QStringLiteral("newcomer"), email, QStringLiteral("secret1"), QStringLiteral("secret1"));
        pressSoon(child<QPushButton>(d, "send_email_pushButton"));
    };
    bool registerPressed = false;
    user.onBox = [&](QMessageBox* box) {
        // Boxes met with no sign-up dialog open are only recorded.
        QDialog* inUse = ScriptedUser::openDialog("RegisterWndow");
        if (!inUse)
            return;
        if (box->text() == QStringLiteral("验证码发送成功")) {
            // std::exchange returns the old flag, so registering with the unmailed code happens on
            // the first mailed notice only.
            if (!std::exchange(registerPressed, true))
                ScriptedUser::registerWithCode(QStringLiteral("000000")); // never mailed
        } else {
            closeSoon(inUse);
        }
    };
    UserModule::instance()->toUserVC();

    // A taken address sends one code request and no sign-up; otherwise one of each.
    COMPARE_STORY(storySoFar(user, m_server), story(expected, 0, 1, addressTaken ? 0 : 1));
    for (const ScriptedUser::Seen& seen : user.seen) {
        if (seen.what.contains(QStringLiteral("失败"))) {
            // Over the dialog in use, not over the page's hidden one.
            QCOMPARE(seen.parentClass, QStringLiteral("RegisterWndow"));
            QVERIFY(seen.parentOpen);
        }
    }
    QVERIFY(ScriptedUser::openAccountDialogs().isEmpty());
}

void TestLoginDialogs::signUpLeadsToOneLogIn_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QStringList>("expected");
    // The same five steps by either route; the link route adds the first log-in dialog in front.
    const QStringList signUp { "RegisterWndow", "验证码发送成功", "注册成功", "LoginWindow", "登录成功" };
    QTest::newRow("account page's sign-up") << "page" << signUp;
    QTest::newRow("link of the translation pages' log-in") << "toUserVC" << QStringList { "LoginWindow" } + signUp;
}

// One sign-up: one "注册成功", one log-in dialog, one log-in sent, one "登录成功".
void TestLoginDialogs::signUpLeadsToOneLogIn()
{
    QFETCH(QString, opener);
    QFETCH(QStringList, expected);
    UserMainWindow page;
    const QString email = newEmail();
    const QString password = QStringLiteral("n3wcomer");

    ScriptedUser user;
    int logInDialogs = 0;
    user.onDialog = [&](QDialog* d) {
        if (qobject_cast<RegisterWndow*>(d)) {
            fillSignUp(d, QStringLiteral("newcomer"), email, password, password);
            pressSoon(child<QPushButton>(d, "send_email_pushButton"));
        } else if (++logInDialogs == 1 && opener == "toUserVC") {
            pressSoon(child<QPushButton>(d, "toRegisterW_pushButton"));
        } else {
            fillLogin(d, email, password);
            pressSoon(child<QPushButton>(d, "loginButton"));
        }
    };
    bool registerPressed = false;
    user.onBox = [&](QMessageBox* box) {
        // Registers once, on the first mailed notice, with the code the server mailed.
        if (box->text() != QStringLiteral("验证码发送成功") || std::exchange(registerPressed, true))
            return;
        QVERIFY(ScriptedUser::registerWithCode(m_server.mailedCode(email)));
    };
    if (opener == "page")
        page.toRegisterWndow();
    else
        UserModule::instance()->toUserVC();

    // One request on each path.
    COMPARE_STORY(storySoFar(user, m_server), story(expected, 1, 1, 1));
    for (const ScriptedUser::Seen& seen : user.seen) {
        if (seen.what == QStringLiteral("登录成功"))
            QCOMPARE(seen.openDialogs, 0);
    }
    QVERIFY(m_server.hasUser(email));
    QVERIFY(UserModule::instance()->isLoggedIn());
    QVERIFY(ScriptedUser::openAccountDialogs().isEmpty());
}

void TestLoginDialogs::serverRefusalsShownReadably_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("message"); // undefined: the reply has no "msg"
    QTest::addColumn<QString>("shown");
    // Markup carrying a link and an image; the box must show it as literal text.
    const QString markup = QStringLiteral("<a href='https://elsewhere.example/'>点击领取积分</a><img src='file:///tmp/x.png'>");
    const QString million(1000 * 1000, u'x');
    // The expected cut: the first MaxDisplayChars characters followed by a single ellipsis,
    // U+2026.
    const QString cut = million.left(UserModule::MaxDisplayChars) + QChar(0x2026);
    // Three paths with three replies each give nine rows.
    for (const auto& [name, path] : { std::pair { "log-in", LocalApiServer::LoginPath },
                                      std::pair { "mailed code", LocalApiServer::RegisterCodePath },
                                      std::pair { "sign-up", LocalApiServer::RegisterPath } }) {
        // Markup must show as text: no link to open, no file to load.
        QTest::addRow("%s, markup", name) << QString(path) << QJsonValue(markup) << markup;
        QTest::addRow("%s, a million characters", name) << QString(path) << QJsonValue(million) << cut;
        // With no "msg", the shown text still names the refusal and its code, 1001.
        QTest::addRow("%s, no message", name) << QString(path) << QJsonValue(QJsonValue::Undefined)
                                              << QStringLiteral("服务器拒绝了请求(代码 1001)");
    }
}

// The server's "msg" shows as written, short enough to lay out at once, and a refusal
// without one still says what happened.
void TestLoginDialogs::serverRefusalsShownReadably()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, message);
    QFETCH(QString, shown);
    // The refusal travels in the JSON body; answerWith serves it with HTTP status 200.
    QJsonObject reply { { "code", 1001 } };
    if (!message.isUndefined())
        reply.insert("msg", message);
    m_server.answerWith(path, 200, QJsonDocument(reply).toJson());
    // Tracks the longest stall of the event loop during the case, checked against FrozenMs at the
    // end.
    EventLoopGap gap;
    ModalDriver driver;
    // Queued before anything is shown, so the single refusal box is answered when it appears.
    answerBox(driver);
    LoginWindow login;
    RegisterWndow signUp;
    // Only a dialog in use answers: the one shown that sent the request.
    (path == LocalApiServer::LoginPath ? static_cast<QDialog&>(login) : signUp).show();
    // Both dialogs are filled, though only the shown one sends.
    fillLogin(&login, kKnownEmail, kKnownPassword);
    fillSignUp(&signUp, QStringLiteral("ann"), QStringLiteral("ann@quillcast.test"), QStringLiteral("secret1"),
               QStringLiteral("secret1"));
    child<QLineEdit>(&signUp, "emailCode_lineEdit")->setText(QStringLiteral("123456"));
    child<QCheckBox>(&signUp, "checkBox")->setChecked(true);
    // The slots are called directly, so no click or modal exec is involved in sending.
    if (path == LocalApiServer::LoginPath)
        login.login();
    else if (path == LocalApiServer::RegisterCodePath)
        signUp.getWebEmailCodeClicked();
    else
        signUp.registerClicked();
    // A longer wait, sized for the million-character reply.
    QVERIFY(driver.waitAllAnswered(LocalApiServer::LargeReplyMs));
    QCOMPARE(driver.seen.size(), 1);
    // endsWith allows a title prefix before the message; the failure shows at most the first 1000
    // characters.
    QVERIFY2(driver.seen[0].text.endsWith(shown), qPrintable(driver.seen[0].text.left(1000)));
    // The text stays under MaxDisplayChars plus 100, however long the message was.
    QVERIFY2(driver.seen[0].text.size() < UserModule::MaxDisplayChars + 100, qPrintable(QString::number(driver.seen[0].text.size())));
    QVERIFY2(gap.longestMs() < EventLoopGap::FrozenMs, qPrintable(QStringLiteral("frozen for %1 ms").arg(gap.longestMs())));
    // Plain text, so the link and image in the markup stay inert.
    QVERIFY(!driver.seen[0].richText);
    QCOMPARE(driver.seen[0].icon, QMessageBox::Warning);
    QVERIFY(driver.seen[0].hasParent);
}

void TestLoginDialogs::signOutForgetsThePassword()
{
    LoginWindow dialog;
    dialog.show();
    auto* password = child<QLineEdit>(&dialog, "passwordLineEdit");
    auto* show = child<QCheckBox>(&dialog, "showpassword_checkBox");
    fillLogin(&dialog, kKnownEmail, kKnownPassword);
    // Ticking "show password" switches the field to Normal echo, which signing out must undo.
    show->click();
    QCOMPARE(password->echoMode(), QLineEdit::Normal);

    // A token is saved first, so signOut has a session to end.
    UserModule::instance()->saveAuthToken(m_server.issueToken(kKnownEmail));
    UserModule::instance()->signOut();
    QCOMPARE(password->text(), QString());
    QVERIFY(!show->isChecked());
    QCOMPARE(password->echoMode(), QLineEdit::Password);
}

void TestLoginDialogs::signOutLeavesOnlyTheRememberedEmail_data()
{
    // The address a previous user left in the store.
    const QString previous = QStringLiteral("previous@quillcast.test");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed"); // null: the field keeps what the dialog showed
    QTest::addColumn<QString>("shown");
    // Remembering is turned off in another log-in dialog after this one was built.
    QTest::addColumn<bool>("offElsewhere");
    // "not remembered": previous is typed but nothing is stored, so the field is empty after
    // sign-out.
    QTest::newRow("not remembered") << false << QString() << previous << QString() << false;
    QTest::newRow("remembered") << true << previous << QString() << previous << false;
    // The typed address is dropped; the remembered one shows again.
    QTest::newRow("remembered, another typed") << true << previous << QStringLiteral("other@quillcast.test") << previous
                                               << false;
    QTest::newRow("remembering turned off since") << false << previous << QString() << QString() << false;
    // The other dialog unticked remembering, so the address goes although this dialog still shows
    // the box ticked.
    QTest::newRow("turned off in another dialog") << true << previous << QString() << QString() << true;
}

void TestLoginDialogs::signOutLeavesOnlyTheRememberedEmail()
{
    QFETCH(bool, remember);
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, offElsewhere);
    store().setValue("user_info/userEmail", stored);
    store().setValue("user_info/isSaveEmail", remember);

    LoginWindow dialog;
    // A null typed means no typing; an empty but non-null string would type nothing.
    if (!typed.isNull())
        child<QLineEdit>(&dialog, "emailLineEdit")->setText(typed);
    if (offElsewhere) {
        // A dialog for one use, gone before the sign-out; this one's box still shows ticked.
        LoginWindow other;
        child<QCheckBox>(&other, "isSaveEmail_checkBox")->click();
        // Its click changes the shared store at once.
        QCOMPARE(store().value("user_info/isSaveEmail").toBool(), false);
        QVERIFY(child<QCheckBox>(&dialog, "isSaveEmail_checkBox")->isChecked());
    }
    UserModule::instance()->saveAuthToken(m_server.issueToken(kKnownEmail));
    UserModule::instance()->signOut();

    QCOMPARE(child<QLineEdit>(&dialog, "emailLineEdit")->text(), shown);
    // Ticked afterwards only if remembering is on and not turned off elsewhere.
    QCOMPARE(child<QCheckBox>(&dialog, "isSaveEmail_checkBox")->isChecked(), remember && !offElsewhere);
    // A dialog built after the sign-out shows no more of the previous user.
    LoginWindow later;
    // A dialog built after the sign-out reads the same stored state.
    QCOMPARE(child<QLineEdit>(&later, "emailLineEdit")->text(), shown);
}

void TestLoginDialogs::signOutEmptiesTheSignUpDialog_data()
{
    QTest::addColumn<bool>("closed");
    QTest::newRow("closed") << true;
    QTest::newRow("open") << false;
}

void TestLoginDialogs::signOutEmptiesTheSignUpDialog()
{
    QFETCH(bool, closed);
    RegisterWndow dialog;
    fillSignUp(&dialog, QStringLiteral("previous"), QStringLiteral("previous@quillcast.test"), QStringLiteral("secret1"),
               QStringLiteral("secret1"));
    child<QLineEdit>(&dialog, "emailCode_lineEdit")->setText(QStringLiteral("123456"));
    child<QLineEdit>(&dialog, "Invitation_code_lineEdit")->setText(QStringLiteral("FRIEND"));
    child<QCheckBox>(&dialog, "checkBox")->setChecked(true);
    ModalDriver driver;
    if (closed) {
        // The dialog is closed at once, so the sign-out meets it hidden.
        driver.answer([&](QWidget*) { closeSoon(&dialog); });
        dialog.exec();
        QVERIFY(driver.waitAllAnswered());
    } else {
        dialog.show();
    }

    UserModule::instance()->saveAuthToken(m_server.issueToken(kKnownEmail));
    UserModule::instance()->signOut();
    // All six text fields must be empty, whether or not the dialog was open.
    for (const char* field : { "name_lineEdit", "email_lineEdit", "password_lineEdit", "password_2_lineEdit",
                               "emailCode_lineEdit", "Invitation_code_lineEdit" })
        QVERIFY2(child<QLineEdit>(&dialog, field)->text().isEmpty(), field);
    QVERIFY(!child<QCheckBox>(&dialog, "checkBox")->isChecked());
}

void TestLoginDialogs::signUpDialogForgetsPasswords_data()
{
    QTest::addColumn<bool>("signsUp");
    QTest::newRow("closed") << false;
    QTest::newRow("signed up") << true;
}

void TestLoginDialogs::signUpDialogForgetsPasswords()
{
    QFETCH(bool, signsUp);
    // A different address per row, so hasUser below shows only the signed-up row created an
    // account.
    const QString email = signsUp ? QStringLiteral("forgets@quillcast.test") : QStringLiteral("closes@quillcast.test");
    ModalDriver driver;
    RegisterWndow dialog;
    driver.answer([&](QWidget* w) {
        fillSignUp(w, QStringLiteral("forgets"), email, QStringLiteral("secret1"), QStringLiteral("secret1"));
        if (!signsUp) {
            closeSoon(&dialog);
            return;
        }
        pressSoon(child<QPushButton>(w, "send_email_pushButton"));
    });
    QStringList passwordsAtLogIn;
    if (signsUp) {
        answerBox(driver, [&](QMessageBox*) {
            child<QLineEdit>(&dialog, "emailCode_lineEdit")->setText(m_server.mailedCode(email));
            child<QCheckBox>(&dialog, "checkBox")->setChecked(true);
            pressSoon(child<QPushButton>(&dialog, "register_pushButton"));
        });
        answerBox(driver); // "注册成功"
        // Passwords read while the log-in dialog is up show they were cleared on success, before
        // moving on.
        driver.answer([&](QWidget* w) {
            passwordsAtLogIn << child<QLineEdit>(&dialog, "password_lineEdit")->text()
                             << child<QLineEdit>(&dialog, "password_2_lineEdit")->text();
            qobject_cast<QDialog*>(w)->reject();
        });
    }
    dialog.exec();
    QVERIFY(driver.waitAllAnswered());
    QCOMPARE(m_server.hasUser(email), signsUp);
    if (signsUp)
        QCOMPARE(passwordsAtLogIn, QStringList({ QString(), QString() }));
    QCOMPARE(child<QLineEdit>(&dialog, "password_lineEdit")->text(), QString());
    QCOMPARE(child<QLineEdit>(&dialog, "password_2_lineEdit")->text(), QString());
    // The address is kept in both rows; only the passwords are forgotten.
    QCOMPARE(child<QLineEdit>(&dialog, "email_lineEdit")->text(), email);
}

// ---------------------------------------------------------------- label links

void TestLoginDialogs::leftPressOpensThePage_data()
{
    QTest::addColumn<bool>("signUp");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");
    QTest::newRow("password reset") << false << "resetpassword_label" << "忘记密码" << resetPage();
    QTest::newRow("agreement") << true << "link_tk_label" << "本条款和条件" << agreementPage();
}

void TestLoginDialogs::leftPressOpensThePage()
{
    QFETCH(bool, signUp);
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(QString, url);

    // Either dialog through one QDialog pointer, destroyed when the case ends.
    std::unique_ptr<QDialog> dialog;
    if (signUp)
        dialog = std::make_unique<RegisterWndow>();
    else
        dialog = std::make_unique<LoginWindow>();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto* link = child<QLabel>(dialog.get(), qPrintable(label));
    // The label holds exactly one anchor to the page.
    QCOMPARE(link->text(), QStringLiteral("<a href=\"%1\">%2</a>").arg(url, text));
    PressWatcher parent;
    // Watches the dialog, so any press the label passes on is counted.
    dialog->installEventFilter(&parent);

    // On the link text and on the empty part of the label alike; press and release
    // make a whole click, which the label must not turn into a second opening.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(4, link->height() / 2));
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(link->width() - 2, link->height() / 2));
    QCoreApplication::processEvents();

    // Two clicks, two openings of the same URL: neither the empty part of the label nor a release
    // adds a third.
    QCOMPARE(m_opened, QList<QUrl>({ QUrl(url), QUrl(url) }));
    // The label kept both left presses to itself.
    QCOMPARE(parent.presses, 0);
}

void TestLoginDialogs::rightPressReachesTheLabel()
{
    LoginWindow dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* link = child<QLabel>(&dialog, "resetpassword_label");
    PressWatcher parent;
    dialog.installEventFilter(&parent);

    // The label ignores a right press, so it travels on to the dialog.
    QTest::mousePress(link, Qt::RightButton, {}, QPoint(4, link->height() / 2));
    QTest::mouseRelease(link, Qt::RightButton, {}, QPoint(4, link->height() / 2));
    QCoreApplication::processEvents();

    QVERIFY(m_opened.isEmpty());
    // The single right press reached the dialog, and nothing was opened.
    QCOMPARE(parent.presses, 1);
}

// ---------------------------------------------------------------- translation

void TestLoginDialogs::englishTranslation()
{
    QTranslator english;
    // Loaded from the program's resources; the case fails here if the file is absent.
    QVERIFY(english.load(QStringLiteral(":/i18n/translations/Tessaro_es_US.qm")));
    QCoreApplication::installTranslator(&english);
    // Removes the translator even when a check fails and returns early, so later cases keep the
    // untranslated texts.
    auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&english); });

    ModalDriver driver;
    {
        LoginWindow dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Log in"));
        QCOMPARE(child<QLabel>(&dialog, "label")->text(), QStringLiteral("Log in"));
        QCOMPARE(child<QLabel>(&dialog, "label_2")->text(), QStringLiteral("email"));
        QCOMPARE(child<QLabel>(&dialog, "label_3")->text(), QStringLiteral("password"));
        QCOMPARE(child<QPushButton>(&dialog, "loginButton")->text(), QStringLiteral("Log in"));
        QCOMPARE(child<QCheckBox>(&dialog, "isSaveEmail_checkBox")->text(), QStringLiteral("remember email"));
        QCOMPARE(child<QLabel>(&dialog, "resetpassword_label")->text(),
                 QStringLiteral("<a href=\"%1\">forget the password</a>").arg(resetPage()));
        QCOMPARE(child<QPushButton>(&dialog, "toRegisterW_pushButton")->text(),
                 QStringLiteral("No account! Register for free"));

        // Login pressed with both fields empty: one translated refusal box.
        driver.answer([](QWidget* w) { pressSoon(child<QPushButton>(w, "loginButton")); });
        answerBox(driver, [&](QMessageBox*) { closeSoon(&dialog); });
        // Cleared explicitly, so the attempt is refused locally whatever the field held.
        child<QLineEdit>(&dialog, "emailLineEdit")->clear();
        dialog.exec();
    }
    {
        RegisterWndow dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("register"));
        QCOMPARE(child<QLineEdit>(&dialog, "password_2_lineEdit")->placeholderText(),
                 QStringLiteral("Password Confirmation"));
        QCOMPARE(child<QPushButton>(&dialog, "to_longWinpushButton")->text(),
                 QStringLiteral("Already have an account? Login now"));
        answerBox(driver);
        // All fields empty: verify_format fails and shows the translated error box.
        QVERIFY(!dialog.verify_format());
    }

    QVERIFY(driver.waitAllAnswered());
    // One driver answered both dialogs' boxes in order.
    QCOMPARE(driver.seen.size(), 2);
    QCOMPARE(driver.seen[0].title, QStringLiteral("Login failed"));
    QCOMPARE(driver.seen[0].text, QStringLiteral("Email or password cannot be empty"));
    QCOMPARE(driver.seen[1].title, QStringLiteral("error!"));
    QCOMPARE(driver.seen[1].text, QStringLiteral("error!\n\nInput can not be empty"));
}

// Builds the test runner's main for this class; the .moc include supplies its meta-object code.
QUILLCAST_TEST_MAIN(TestLoginDialogs)
#include "tst_logindialogs.moc"
