/*
 * Exercises the account page, UserMainWindow, against a local web API server: its log-in and
 * sign-out buttons, its tabs, its user-information and points views, and the boxes and dialogs
 * raised when requests are refused or fail. The server and the single UserModule last for the
 * whole run, while each test builds its own page after setting the session with logIn or logOut.
 * Answers for modal widgets are queued on a ModalDriver or ScriptedUser before the action that
 * opens them. ReplyGate holds chosen replies so the page can be inspected between request and
 * reply, and cleanup lets late replies land before the next test.
 */
#include "QuillcastTestMain.h"

#include "LocalApiServer.h"
#include "ModalDriver.h"
#include "QProgressIndicator.h"
#include "ReplyGate.h"
#include "ScriptedUser.h"
#include "SignalRecorder.h"
#include "TextFormatCheck.h"
#include "UserInfoWindow.h"
#include "UserMainWindow.h"
#include "UserModule.h"

#include <QDialog>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTranslator>

#include <memory>
#include <utility>

// The server, the module and the account counter carry over from test to test. Each logIn
// therefore creates a new account with its own email, and the module's session is set afresh by
// each test.
class TstAccountPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buttonsFollowLogInState_data();
    void buttonsFollowLogInState();
    void signOutEmptiesLabelsThenNotifiesThenUpdatesButtons();
    void closingLogInDialogAsksNothing();
    void loggingInThroughDialogAsksUserInfo();
    void dialogsAreThePagesOwn();
    void refusedRequestOffersLogIn_data();
    void refusedRequestOffersLogIn();
    void translationTransportErrorShowsNetworkBox();
    void userInfoFailureHidesItsMessageAndOffersLogIn_data();
    void userInfoFailureHidesItsMessageAndOffersLogIn();
    void userInfoShownBalanceRowHidden();
    void userInfoAskedOnFirstShowOnly();
    void repliesAfterSignOutShowNothing();
    void firstReplyHidesSpinner();
    void englishTexts();
    void userInfoShownAsWritten();
    void signOutForgetsTheAccountOnScreen();
    void failingUserInfoOffersLogInOnce_data();
    void failingUserInfoOffersLogInOnce();
    void logInAsAnotherAccountReplacesThePoints_data();
    void logInAsAnotherAccountReplacesThePoints();
    void userInfoFollowsEveryLogIn_data();
    void userInfoFollowsEveryLogIn();

private:
    // A fresh account on the server, logged in through the module, before any page exists.
    void logIn();
    // Signs out before any page exists, so no notice shows.
    void logOut();
    void makePage();
    void showPage();
    template<typename T>
    T* child(const char* name) const { return m_page->findChild<T*>(name); }
    QPushButton* loginButton() const { return child<QPushButton>("loan_pushButton"); }
    QPushButton* signUpButton() const { return child<QPushButton>("re_pushButton"); }
    QTabWidget* tabs() const { return child<QTabWidget>("tabWidget"); }
    int userInfoRequests() const { return int(m_server.requestsTo(LocalApiServer::UserInfoPath).size()); }
    // Answers the next modal widget: notes its class and rejects it.
    void rejectNextDialog(ModalDriver& driver, QStringList& classes);
    // Answers the next modal widget, a log-in dialog, by logging in as `email`, and the
    // dialog's success notice after it.
    static void logInThroughDialog(ModalDriver& driver, const QString& email);

    // Started once for the run. Its accounts pile up across tests, which is why every email
    // carries the counter.
    LocalApiServer m_server;
    // The same instance is stored in MyUserModule_obj. Its session state outlives each test, so
    // tests begin with logIn or logOut.
    UserModule* m_module = nullptr;
    // Reset in cleanup, and by some tests midway, because logIn and logOut require that no page
    // exists.
    std::unique_ptr<UserMainWindow> m_page;
    QString m_email;
    // Only grows. The current account's name is read back as name%1 of its value, and the previous
    // account's as its value minus one.
    int m_userCount = 0;
};

void TstAccountPage::initTestCase()
{
    // Passing the error string makes a failed start report its reason.
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    // Set before the module is obtained, so every web API call in this run reaches the local
    // server.
    UserModule::setWebRootUrl(m_server.rootUrl());
    MyUserModule_obj = UserModule::instance(nullptr);
    m_module = MyUserModule_obj;
}

void TstAccountPage::init()
{
    // Puts the server back to normal answers after whatever the previous test set. Clearing the
    // log makes counts such as requestCount() cover this test only.
    m_server.behave();
    m_server.clearRequests();
}

void TstAccountPage::cleanup()
{
    // The page goes first so that replies still pending find no page. The server then answers
    // normally, the 100 ms wait lets those replies arrive, and clearing afterwards keeps them out
    // of the next test's counts.
    m_page.reset();
    // Replies still on their way arrive before the next test begins.
    m_server.behave();
    QTest::qWait(100);
    m_server.clearRequests();
}

void TstAccountPage::logIn()
{
    QVERIFY(!m_page);
    m_email = QStringLiteral("user%1@account.example").arg(++m_userCount);
    // 70 is the balance the points tab is later expected to show.
    m_server.createUser(m_email, "secret", QStringLiteral("name%1").arg(m_userCount), 70);
    // Recording starts before login() so a quick loginSuccess is not missed. Clearing requests
    // afterwards leaves only the page's own requests to count.
    SignalRecorder rec(m_module);
    m_module->login(m_email, "secret");
    QVERIFY(rec.waitFor("loginSuccess"));
    QVERIFY(m_module->isLoggedIn());
    m_server.clearRequests();
}

void TstAccountPage::logOut()
{
    QVERIFY(!m_page);
    // The module is only asked to sign out when a session exists.
    if (m_module->isLoggedIn())
        m_module->signOut();
}

void TstAccountPage::makePage()
{
    // Built but not shown. Building alone sends nothing to the server, as buttonsFollowLogInState
    // checks.
    m_page = std::make_unique<UserMainWindow>();
    m_page->resize(632, 431);
}

void TstAccountPage::showPage()
{
    m_page->show();
    // Waiting for exposure matters because showing the page is what asks for its data.
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
}

void TstAccountPage::rejectNextDialog(ModalDriver& driver, QStringList& classes)
{
    // The list is captured by reference, so the caller keeps it alive beside the driver. A modal
    // widget that is not a QDialog is only noted, not closed.
    driver.answer([&classes](QWidget* w) {
        classes << QString::fromLatin1(w->metaObject()->className());
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
    });
}

void TstAccountPage::logInThroughDialog(ModalDriver& driver, const QString& email)
{
    // The email is captured by value because the answer runs after this function has returned.
    driver.answer([email](QWidget* w) {
        QCOMPARE(QString(w->metaObject()->className()), QString("LoginWindow"));
        w->findChild<QLineEdit*>("emailLineEdit")->setText(email);
        w->findChild<QLineEdit*>("passwordLineEdit")->setText("secret");
        w->findChild<QPushButton*>("loginButton")->click();
    });
    // The second queued answer accepts the notice that follows a successful log-in.
    driver.accept(); // "登录成功"
}

void TstAccountPage::buttonsFollowLogInState_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("signUpShown");
    // Logged in: caption 注销 and no sign-up button. Logged out: caption 登录 and the sign-up button
    // shown.
    QTest::newRow("logged in") << true << "注销" << false;
    QTest::newRow("logged out") << false << "登录" << true;
}

void TstAccountPage::buttonsFollowLogInState()
{
    QFETCH(bool, loggedIn);
    QFETCH(QString, caption);
    QFETCH(bool, signUpShown);
    if (loggedIn)
        logIn();
    else
        logOut();
    makePage();
    // The page reads the module's state when it is built, so the captions are right before any
    // show.
    QCOMPARE(loginButton()->text(), caption);
    QCOMPARE(!signUpButton()->isHidden(), signUpShown);
    // The page opens on the points tab.
    QCOMPARE(tabs()->currentWidget()->objectName(), QString("point_tab"));
    QCOMPARE(tabs()->tabText(0), QString("用户信息"));
    QCOMPARE(tabs()->tabText(1), QString("我的积分"));
    // Built, not shown: nothing is asked.
    QTest::qWait(50);
    // requestCount counts every path, so any request made by construction fails this check.
    QCOMPARE(m_server.requestCount(), 0);
}

void TstAccountPage::signOutEmptiesLabelsThenNotifiesThenUpdatesButtons()
{
    logIn();
    makePage();
    showPage();
    tabs()->setCurrentIndex(0);
    auto* name = child<QLabel>("name_label");
    auto* email = child<QLabel>("email_label");
    QTRY_COMPARE(email->text(), m_email);

    ModalDriver driver;
    // Set to "?" so that a handler which never ran fails the empty-text comparisons below.
    QString nameDuringNotice = "?", emailDuringNotice = "?", captionDuringNotice, signUpHiddenDuringNotice;
    // The handler samples the page while the notice is open. This shows the order of steps: labels
    // are emptied before the notice, while the caption and the sign-up button change only after it
    // closes.
    driver.answer([&](QWidget* w) {
        nameDuringNotice = name->text();
        emailDuringNotice = email->text();
        captionDuringNotice = loginButton()->text();
        signUpHiddenDuringNotice = signUpButton()->isHidden() ? "hidden" : "shown";
        qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
    });
    loginButton()->click();
    QVERIFY(driver.waitAllAnswered());

    QCOMPARE(driver.seen.size(), 1);
    const ModalDriver::SeenBox box = driver.seen.first();
    QCOMPARE(box.text, QString("注销成功"));
    QCOMPARE(box.title, QString());
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QVERIFY(!box.hasParent);
    QCOMPARE(box.buttons, QStringList { "OK" });
    QCOMPARE(nameDuringNotice, QString());
    QCOMPARE(emailDuringNotice, QString());
    QCOMPARE(captionDuringNotice, QString("注销"));
    QCOMPARE(signUpHiddenDuringNotice, QString("hidden"));

    QVERIFY(!m_module->isLoggedIn());
    QCOMPARE(loginButton()->text(), QString("登录"));
    QVERIFY(signUpButton()->isVisible());
}

void TstAccountPage::closingLogInDialogAsksNothing()
{
    logOut();
    makePage();
    ModalDriver driver;
    QStringList classes;
    rejectNextDialog(driver, classes);
    loginButton()->click();
    QVERIFY(driver.waitAllAnswered());
    QCOMPARE(classes, QStringList { "LoginWindow" });
    // The wait gives any request from the closed dialog time to reach the server before the count
    // is checked.
    QTest::qWait(100);
    QCOMPARE(m_server.requestCount(), 0);
    QCOMPARE(loginButton()->text(), QString("登录"));
}

void TstAccountPage::loggingInThroughDialogAsksUserInfo()
{
    logOut();
    // The account is created without logIn, so the module stays logged out and the log-in can
    // happen only through the dialog.
    m_email = QStringLiteral("dialog%1@account.example").arg(++m_userCount);
    m_server.createUser(m_email, "secret", "dialoguser", 5);
    makePage();

    ModalDriver driver;
    driver.answer([this](QWidget* w) {
        QCOMPARE(QString(w->metaObject()->className()), QString("LoginWindow"));
        w->findChild<QLineEdit*>("emailLineEdit")->setText(m_email);
        w->findChild<QLineEdit*>("passwordLineEdit")->setText("secret");
        w->findChild<QPushButton*>("loginButton")->click();
    });
    driver.accept(); // the dialog's success notice
    loginButton()->click();
    QVERIFY(driver.waitAllAnswered());

    QVERIFY(m_module->isLoggedIn());
    QCOMPARE(loginButton()->text(), QString("注销"));
    QVERIFY(signUpButton()->isHidden());
    // The user information is asked for after the dialog closes, asynchronously, hence the
    // retrying comparison.
    QTRY_COMPARE(userInfoRequests(), 1);
    QTRY_COMPARE(child<QLabel>("name_label")->text(), QString("dialoguser"));
}

void TstAccountPage::dialogsAreThePagesOwn()
{
    logOut();
    makePage();
    ModalDriver driver;
    QList<QWidget*> dialogs;
    auto note = [&dialogs](QWidget* w) {
        dialogs << w;
        QCOMPARE(w->windowModality(), Qt::ApplicationModal);
        QVERIFY(!w->parentWidget());
        qobject_cast<QDialog*>(w)->reject();
    };
    // Three answers for three clicks. Each reject lets the next click run.
    driver.answer(note);
    driver.answer(note);
    driver.answer(note);
    loginButton()->click();
    loginButton()->click();
    signUpButton()->click();
    QVERIFY(driver.waitAllAnswered());
    QCOMPARE(dialogs.size(), 3);
    QCOMPARE(QString(dialogs.at(0)->metaObject()->className()), QString("LoginWindow"));
    // The second log-in click shows the very same dialog object, so the page keeps one log-in
    // dialog.
    QCOMPARE(dialogs.at(1), dialogs.at(0));
    QCOMPARE(QString(dialogs.at(2)->metaObject()->className()), QString("RegisterWndow"));
}

void TstAccountPage::refusedRequestOffersLogIn_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("dialogsOpened");
    QTest::newRow("去登录") << "去登录" << QStringList { "LoginWindow" };
    QTest::newRow("取消") << "取消" << QStringList {};
    // An empty answer stands for Escape: the driver rejects the box instead of clicking one of its
    // buttons.
    QTest::newRow("Escape") << "" << QStringList {};
}

void TstAccountPage::refusedRequestOffersLogIn()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, dialogsOpened);
    logIn();
    makePage();
    // Only one user-info request is refused with 403. The trailing count limits the misbehaviour.
    m_server.misbehave(LocalApiServer::Misbehaviour::Http403, LocalApiServer::UserInfoPath, 1);

    ModalDriver driver;
    QStringList classes;
    if (answer.isEmpty())
        driver.reject();
    else
        driver.clickButton(answer);
    // The log-in dialog gets an answer only in the row that expects one, so the class list fills
    // only when 去登录 opens it.
    if (!dialogsOpened.isEmpty())
        rejectNextDialog(driver, classes);
    m_page->getUserInfo();
    QVERIFY(driver.waitAllAnswered());

    const ModalDriver::SeenBox box = driver.seen.first();
    QCOMPARE(box.text, QString("服务器拒绝请求!请重新登录"));
    QCOMPARE(box.title, QString());
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY(!box.hasParent);
    QCOMPARE(box.buttons, (QStringList { "去登录", "取消" }));

    // Nothing more opens; a log-in dialog closed without logging in asks nothing more.
    QTest::qWait(200);
    // After 200 ms no modal widget may be open and the server may have seen only the refused
    // request. Closing the dialog must not start another round.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(classes, dialogsOpened);
    QCOMPARE(userInfoRequests(), 1);
}

void TstAccountPage::translationTransportErrorShowsNetworkBox()
{
    logIn();
    makePage();
    // Every translation request gets a 500, since no count is given.
    m_server.misbehave(LocalApiServer::Misbehaviour::Http500, LocalApiServer::TranslationPath);

    SignalRecorder rec(m_module);
    ModalDriver driver;
    // -1 marks a handler that never ran.
    int completedWhileBoxOpen = -1;
    driver.answer([&](QWidget* w) {
        completedWhileBoxOpen = rec.count("translationCompleted");
        qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
    });
    // The translation is started on the module, not the page. The page's box still appears,
    // parented, because it reacts to the module's reply handling.
    m_module->toTranslation("mysrt", "en", "zh", QJsonObject { { "0", "hello" } });
    QVERIFY(driver.waitAllAnswered());
    QVERIFY(rec.waitFor("translationCompleted"));

    const ModalDriver::SeenBox box = driver.seen.first();
    QCOMPARE(box.title, QString("网络请求错误"));
    // Only the opening of the text is fixed; what follows the status code is not compared.
    QVERIFY2(box.text.startsWith("网络请求错误\n\nstatusCode:500\n"), qPrintable(box.text));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY(box.hasParent);
    QCOMPARE(box.buttons, QStringList { "OK" });
    // The page's box runs inside the reply's shared handling: the translation's own
    // result follows once it is closed.
    QCOMPARE(completedWhileBoxOpen, 0);
    QCOMPARE(rec.last("translationCompleted").value(1).toInt(), 1);
}

void TstAccountPage::userInfoFailureHidesItsMessageAndOffersLogIn_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("server refusal") << "logged in";
    QTest::newRow("no token held") << "logged out";
    // The dialog closed, the page asks again, the empty token is refused at once: the
    // box must not come back.
    QTest::newRow("logged in without a token") << "logged in without a token";
}

void TstAccountPage::userInfoFailureHidesItsMessageAndOffersLogIn()
{
    QFETCH(QString, state);
    if (state == "logged in") {
        logIn();
        // A 200 reply whose code is not 0 counts as a refusal. Its msg must not reach the box,
        // which shows a fixed text instead.
        m_server.answerWith(LocalApiServer::UserInfoPath, 200, R"({"code":42,"msg":"internal reason"})", "application/json", 1);
    } else if (state == "logged in without a token") {
        // No server reply leads here (a log-in without a token fails); an emptied token does.
        logIn();
        // With the token emptied, isLoggedIn still holds: a session with no token to send.
        m_module->saveAuthToken(QString());
        QVERIFY(m_module->isLoggedIn());
    } else {
        logOut();
    }
    makePage();

    ModalDriver driver;
    QStringList classes;
    // The warning is accepted first, then the log-in dialog it opens is rejected. A single seen
    // box proves that the warning did not return after the dialog closed.
    driver.accept();
    rejectNextDialog(driver, classes);
    m_page->getUserInfo();
    QVERIFY(driver.waitAllAnswered());

    QCOMPARE(driver.seen.size(), 1);
    const ModalDriver::SeenBox box = driver.seen.first();
    QCOMPARE(box.title, QString("获取信息失败"));
    QCOMPARE(box.text, QString("需要重新登录才能继续"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY(box.hasParent);
    QCOMPARE(classes, QStringList { "LoginWindow" });
}

void TstAccountPage::userInfoShownBalanceRowHidden()
{
    logIn();
    makePage();
    auto* info = child<UserInfoWindow>("userInfoWidget");
    QVERIFY(info);
    // Before any show, the information labels are empty and the info widget's own sign-out button
    // is hidden.
    QCOMPARE(info->findChild<QLabel*>("name_label")->text(), QString());
    QVERIFY(info->findChild<QPushButton*>("SignOutpushButton")->isHidden());

    showPage();
    tabs()->setCurrentIndex(0);
    QTRY_COMPARE(info->findChild<QLabel*>("email_label")->text(), m_email);
    QCOMPARE(info->findChild<QLabel*>("name_label")->text(), QStringLiteral("name%1").arg(m_userCount));
    // The balance reaches jb_label, but it and its caption label_3 stay hidden.
    QCOMPARE(info->findChild<QLabel*>("jb_label")->text(), QString("70"));
    QVERIFY(info->findChild<QLabel*>("jb_label")->isHidden());
    QVERIFY(info->findChild<QLabel*>("label_3")->isHidden());
    QVERIFY(info->findChild<QPushButton*>("SignOutpushButton")->isHidden());
}

void TstAccountPage::userInfoAskedOnFirstShowOnly()
{
    logIn();
    makePage();
    showPage();
    // Opening on the points tab asks for the balance, not for the user information.
    QTRY_COMPARE(m_server.requestsTo(LocalApiServer::PointPath).size(), 1);
    QTest::qWait(50);
    QCOMPARE(userInfoRequests(), 0);

    tabs()->setCurrentIndex(0);
    QTRY_COMPARE(userInfoRequests(), 1);
    // Switching away and back, then hiding and re-showing the page, must not ask again. The user
    // information is asked only when its tab first shows.
    tabs()->setCurrentIndex(1);
    tabs()->setCurrentIndex(0);
    m_page->hide();
    showPage();
    QTest::qWait(100);
    QCOMPARE(userInfoRequests(), 1);
}

void TstAccountPage::repliesAfterSignOutShowNothing()
{
    logIn();
    makePage();
    // Both replies are held, so they arrive only after the sign-out below.
    ReplyGate replies(m_server, { LocalApiServer::UserInfoPath, LocalApiServer::PointPath });
    showPage();
    tabs()->setCurrentIndex(0);
    QTRY_COMPARE(userInfoRequests(), 1);
    QTRY_COMPARE(m_server.requestsTo(LocalApiServer::PointPath).size(), 1);

    ModalDriver driver;
    driver.accept(); // "注销成功"
    loginButton()->click();
    QVERIFY(driver.waitAllAnswered());
    // Recording starts after the sign-out, so the count covers only the two held replies, one
    // end_qProgressSig each.
    SignalRecorder rec(m_module);
    replies.open();
    QTRY_COMPARE(rec.count("end_qProgressSig"), 2);

    QCOMPARE(child<QLabel>("name_label")->text(), QString());
    QCOMPARE(child<QLabel>("email_label")->text(), QString());
    // 未加载... is the unloaded text of the points label. A late balance must not replace it.
    QCOMPARE(child<QLabel>("point_num_label")->text(), QStringLiteral("未加载..."));
    QVERIFY(m_page->findChild<QProgressIndicator*>()->isHidden());
}

void TstAccountPage::firstReplyHidesSpinner()
{
    logIn();
    makePage();
    auto* spinner = m_page->findChild<QProgressIndicator*>();
    QVERIFY(spinner);
    QVERIFY(spinner->isHidden());
    QVERIFY(spinner->isAnimated());
    QCOMPARE(child<QHBoxLayout>("qProg_horizontalLayout")->indexOf(spinner), 0);

    // Only the balance reply is held. The user-info reply comes first, and the spinner hides on it
    // even though the balance is still pending.
    ReplyGate balance(m_server, LocalApiServer::PointPath);
    SignalRecorder rec(m_module);
    m_module->getWebPoint();
    m_module->getWebUserInfo();
    QVERIFY(!spinner->isHidden());
    QVERIFY(rec.waitFor("getUserInfoSuccess"));
    QVERIFY(spinner->isHidden());
    QCOMPARE(rec.count("getPointSuccess"), 0);
    balance.open();
    QVERIFY(rec.waitFor("getPointSuccess"));
    // The later balance reply leaves the spinner hidden.
    QVERIFY(spinner->isHidden());
}

void TstAccountPage::englishTexts()
{
    logOut();
    QTranslator translator;
    QVERIFY(translator.load(":/i18n/translations/Tessaro_es_US.qm"));
    // Installed before the page is built, so the page's texts are translated at construction.
    QCoreApplication::installTranslator(&translator);
    makePage();

    QCOMPARE(tabs()->tabText(0), QString("User Info"));
    QCOMPARE(tabs()->tabText(1), QString("我的积分")); // no English entry
    QCOMPARE(loginButton()->text(), QString("Log in"));
    QCOMPARE(signUpButton()->text(), QString("free registration"));
    auto* info = child<UserInfoWindow>("userInfoWidget");
    QCOMPARE(info->findChild<QLabel*>("label")->text(), QString("name:"));
    QCOMPARE(info->findChild<QLabel*>("label_2")->text(), QString("email:"));
    QCOMPARE(info->findChild<QLabel*>("label_3")->text(), QString("gold:"));
    QCOMPARE(info->findChild<QPushButton*>("SignOutpushButton")->text(), QString("sign out"));

    ModalDriver driver;
    QStringList classes;
    driver.accept();
    rejectNextDialog(driver, classes);
    m_page->getUserInfo(); // no token: the user-info warning
    QVERIFY(driver.waitAllAnswered());
    QCOMPARE(driver.seen.first().title, QString("Failed to get information"));
    QCOMPARE(driver.seen.first().text, QString("Re-login is required to continue"));
    // The page goes before logIn, which requires that none exists.
    m_page.reset();

    logIn();
    makePage();
    QCOMPARE(loginButton()->text(), QString("log out"));
    driver.accept();
    loginButton()->click();
    QVERIFY(driver.waitAllAnswered());
    QCOMPARE(driver.seen.last().text, QString("Logout succeeded"));
    QCOMPARE(loginButton()->text(), QString("Log in"));

    m_page.reset();
    logIn();
    makePage();
    // One 500 on the balance. Its box title and the start of its text come out translated.
    m_server.misbehave(LocalApiServer::Misbehaviour::Http500, LocalApiServer::PointPath, 1);
    driver.accept();
    m_module->getWebPoint();
    QVERIFY(driver.waitAllAnswered());
    QCOMPARE(driver.seen.last().title, QString("network request error"));
    QVERIFY(driver.seen.last().text.startsWith("network request error\n"));

    QCoreApplication::removeTranslator(&translator);
}

void TstAccountPage::userInfoShownAsWritten()
{
    logIn();
    // The name and the email carry HTML markup, which the labels must show as literal characters.
    const QString name = QStringLiteral("<a href='https://elsewhere.example/'>点击领取积分</a>");
    const QString email = QStringLiteral("<img src='file:///tmp/x.png'>@x.example");
    m_server.answerWith(LocalApiServer::UserInfoPath, 200,
                        QJsonDocument(QJsonObject { { "code", 0 },
                                                    { "data", QJsonObject { { "username", name }, { "email", email } } } })
                            .toJson());
    makePage();
    showPage();
    tabs()->setCurrentIndex(0);
    QTRY_COMPARE(child<QLabel>("email_label")->text(), email);
    QCOMPARE(child<QLabel>("name_label")->text(), name);
    // jb_label is checked too, although its text here is the balance.
    for (const char* label : { "name_label", "email_label", "jb_label" })
        QVERIFY2(!quillcast_test::drawsAsRichText(child<QLabel>(label)), label);
}

void TstAccountPage::signOutForgetsTheAccountOnScreen()
{
    logOut();
    m_email = QStringLiteral("forget%1@account.example").arg(++m_userCount);
    m_server.createUser(m_email, "secret", "forgetme", 55);
    // One points-log row, expected in the list after the log-in.
    m_server.addPointLog(m_email, "签到", 5);
    makePage();

    // Logged in through the page's own dialog, the password shown.
    ModalDriver driver;
    driver.answer([this](QWidget* w) {
        w->findChild<QLineEdit*>("emailLineEdit")->setText(m_email);
        w->findChild<QLineEdit*>("passwordLineEdit")->setText("secret");
        // The password is revealed before logging in, so the reopened dialog can be shown to have
        // undone it.
        w->findChild<QCheckBox*>("showpassword_checkBox")->click();
        w->findChild<QPushButton*>("loginButton")->click();
    });
    driver.accept(); // "登录成功"
    loginButton()->click();
    QVERIFY(driver.waitAllAnswered());
    showPage();
    auto* balance = child<QLabel>("point_num_label");
    auto* rows = child<QListWidget>("listWidget");
    QTRY_COMPARE(balance->text(), QString("55"));
    QTRY_COMPARE(rows->count(), 1);

    driver.accept(); // "注销成功"
    loginButton()->click();
    QVERIFY(driver.waitAllAnswered());
    QVERIFY(!m_module->isLoggedIn());
    // The sign-out clears the balance and the rows at once, with no wait.
    QCOMPARE(balance->text(), QString("未加载..."));
    QCOMPARE(rows->count(), 0);

    QString password = "?";
    bool shown = true;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    // The page reuses its dialog, so the typed password and the reveal toggle must have been reset
    // by the sign-out.
    driver.answer([&](QWidget* w) {
        password = w->findChild<QLineEdit*>("passwordLineEdit")->text();
        echo = w->findChild<QLineEdit*>("passwordLineEdit")->echoMode();
        shown = w->findChild<QCheckBox*>("showpassword_checkBox")->isChecked();
        qobject_cast<QDialog*>(w)->reject();
    });
    loginButton()->click();
    QVERIFY(driver.waitAllAnswered());
    QCOMPARE(password, QString());
    QVERIFY(!shown);
    QCOMPARE(echo, QLineEdit::Password);
}

void TstAccountPage::failingUserInfoOffersLogInOnce_data()
{
    QTest::addColumn<int>("misbehaviour"); // None: the answer below
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("button"); // of the box that offers the log-in
    // The None rows take the answer column instead of a misbehaviour.
    const int none = int(LocalApiServer::Misbehaviour::None);
    QTest::newRow("HTML page") << int(LocalApiServer::Misbehaviour::HtmlPage) << QByteArray() << "OK";
    QTest::newRow("refusal") << none << QByteArray(R"({"code":7,"msg":"稍后再试"})") << "OK";
    QTest::newRow("HTTP 403") << int(LocalApiServer::Misbehaviour::Http403) << QByteArray() << "去登录";
}

// The session holds while the server keeps failing the user information: the log-in dialog,
// closed without logging in, must not lead to the same box and dialog again.
void TstAccountPage::failingUserInfoOffersLogInOnce()
{
    QFETCH(int, misbehaviour);
    QFETCH(QByteArray, answer);
    QFETCH(QString, button);
    logIn();
    // With no count given, every user-info request fails for the whole test.
    if (answer.isEmpty())
        m_server.misbehave(LocalApiServer::Misbehaviour(misbehaviour), LocalApiServer::UserInfoPath);
    else
        m_server.answerWith(LocalApiServer::UserInfoPath, 200, answer);
    makePage();
    showPage();
    // The balance loads first, so the failure concerns only the user information.
    QTRY_COMPARE(child<QLabel>("point_num_label")->text(), QString("70"));

    // Each box and dialog answered at once: a second round would be an unexpected box.
    ModalDriver driver;
    QStringList classes;
    driver.clickButton(button);
    rejectNextDialog(driver, classes);
    tabs()->setCurrentIndex(0);
    QVERIFY(driver.waitAllAnswered());
    QCOMPARE(classes, QStringList { "LoginWindow" });
    // Nothing more happens: an ask made as the dialog closed would have been answered by now.
    QTest::qWait(500);
    QCOMPARE(driver.seen.size(), 1);
    // One request: the dialog closing without a log-in asked nothing again, and the session held.
    QCOMPARE(userInfoRequests(), 1);
    QVERIFY(m_module->isLoggedIn());
}

void TstAccountPage::logInAsAnotherAccountReplacesThePoints_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("pointsShown"); // the points tab is current at the log-in
    // Three ways times two tab states gives six rows.
    for (const char* way : { "balance refused with 403", "user information refused", "log-in elsewhere" }) {
        QTest::addRow("%s, points shown", way) << QString(way) << true;
        QTest::addRow("%s, other tab", way) << QString(way) << false;
    }
}

// Logged in as one account, the user logs in as another without signing out: nothing of
// the first account's points may stay on the page.
void TstAccountPage::logInAsAnotherAccountReplacesThePoints()
{
    QFETCH(QString, way);
    QFETCH(bool, pointsShown);
    logIn();
    // The first account has one log row and 70 points, the other two rows and 880. Any leftover of
    // the first account shows in these numbers.
    m_server.addPointLog(m_email, "first account", 7);
    const QString other = QStringLiteral("other%1@account.example").arg(++m_userCount);
    m_server.createUser(other, "secret", "other", 880);
    m_server.addPointLog(other, "other account 1", 8);
    m_server.addPointLog(other, "other account 2", 9);
    makePage();
    showPage();
    auto* balance = child<QLabel>("point_num_label");
    auto* rows = child<QListWidget>("listWidget");
    auto* failure = child<QLabel>("failure_label");
    QTRY_COMPARE(balance->text(), QString("70"));
    QTRY_COMPARE(rows->count(), 1);

    ModalDriver driver;
    if (way == "balance refused with 403") {
        // The refresh click asks for the balance, which gets the one 403. Its 去登录 opens the page's
        // dialog, where the other account logs in.
        m_server.misbehave(LocalApiServer::Misbehaviour::Http403, LocalApiServer::PointPath, 1);
        driver.clickButton("去登录");
        logInThroughDialog(driver, other);
        child<QPushButton>("flushed_pushButton")->click();
    } else if (way == "user information refused") {
        // The refused user information raises the warning. Accepting it opens the log-in dialog.
        m_server.answerWith(LocalApiServer::UserInfoPath, 200, R"({"code":7,"msg":"稍后再试"})", "application/json", 1);
        driver.accept(); // "需要重新登录才能继续"
        logInThroughDialog(driver, other);
        m_page->getUserInfo();
    } else {
        // No dialog made it: none announces it (the page's own is built, not shown).
        m_module->login(other, "secret");
    }
    // Answers are queued first, so switching to the user-info tab can trigger the chain for the
    // rows that start there.
    if (!pointsShown)
        tabs()->setCurrentIndex(0);
    QVERIFY(driver.waitAllAnswered());
    QTRY_VERIFY(m_module->isLoggedIn());

    if (!pointsShown) {
        // With the points tab hidden, the first account's rows and balance go at once, before any
        // new balance is asked for.
        QTRY_COMPARE(rows->count(), 0);
        QCOMPARE(balance->text(), QString("未加载..."));
        tabs()->setCurrentIndex(1);
    }
    QTRY_COMPARE(balance->text(), QString("880"));
    QTRY_COMPARE(rows->count(), 2);
    // m_userCount minus one is the first account's number, because the other account took the next
    // one.
    QVERIFY(child<QLabel>("name_label")->text() != QStringLiteral("name%1").arg(m_userCount - 1));
    for (int row = 0; row < 2; ++row)
        QVERIFY(rows->itemWidget(rows->item(row))->findChild<QLabel*>("name_label")->text().startsWith("other account"));
    QVERIFY(failure->isHidden());
}

void TstAccountPage::userInfoFollowsEveryLogIn_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("tabShown"); // the "用户信息" tab is current at the log-in
    for (const char* way : { "translation pages' 去登录", "log-in link of the translation pages' sign-up",
                             "sign-up, then log-in", "account page's own dialog (403 box)" }) {
        QTest::addRow("%s, tab shown", way) << QString(way) << true;
        QTest::addRow("%s, tab hidden", way) << QString(way) << false;
    }
}

// Logged in as A, the tab shows A's name; the user logs in as B through another dialog,
// without signing out. A's name and e-mail go at once; B's are asked for once, at once when
// the tab is shown, otherwise when it is next shown.
void TstAccountPage::userInfoFollowsEveryLogIn()
{
    QFETCH(QString, way);
    QFETCH(bool, tabShown);
    logIn();
    const QString nameA = QStringLiteral("name%1").arg(m_userCount);
    const QString emailA = m_email;
    const QString emailB = QStringLiteral("b%1@account.example").arg(++m_userCount);
    const QString nameB = QStringLiteral("bname%1").arg(m_userCount);
    // Sign-up rows create B through the register dialog, so B is not created here.
    const bool signsUp = way.startsWith("sign-up");
    if (!signsUp)
        m_server.createUser(emailB, "secret", nameB, 30);
    makePage();
    showPage();
    tabs()->setCurrentIndex(0);
    auto* name = child<QLabel>("name_label");
    auto* email = child<QLabel>("email_label");
    QTRY_COMPARE(name->text(), nameA);
    QCOMPARE(email->text(), emailA);
    // A's information was asked for exactly once before the switch.
    QCOMPARE(userInfoRequests(), 1);

    // B's information is held on its way, so the tab can be seen between the log-in and it.
    ReplyGate heldInfo(m_server, LocalApiServer::UserInfoPath);
    ScriptedUser user;
    int logInDialogs = 0;
    // Dialogs are answered by class. The register dialog either jumps to log-in or fills the
    // sign-up form. The first log-in dialog of the link and sign-up rows jumps to register, and
    // any other log-in dialog logs in as B.
    user.onDialog = [&](QDialog* d) {
        if (QString(d->metaObject()->className()) == "RegisterWndow") {
            if (!signsUp) {
                // Clicks are posted with a zero timer, so they run from the event loop after the
                // handler returns rather than inside it.
                QTimer::singleShot(0, d->findChild<QPushButton*>("to_longWinpushButton"), &QPushButton::click);
                return;
            }
            d->findChild<QLineEdit*>("name_lineEdit")->setText(nameB);
            d->findChild<QLineEdit*>("email_lineEdit")->setText(emailB);
            d->findChild<QLineEdit*>("password_lineEdit")->setText("secret1");
            d->findChild<QLineEdit*>("password_2_lineEdit")->setText("secret1");
            QTimer::singleShot(0, d->findChild<QPushButton*>("send_email_pushButton"), &QPushButton::click);
            return;
        }
        if (++logInDialogs == 1 && (way.startsWith("log-in link") || signsUp)) {
            QTimer::singleShot(0, d->findChild<QPushButton*>("toRegisterW_pushButton"), &QPushButton::click);
            return;
        }
        d->findChild<QLineEdit*>("emailLineEdit")->setText(emailB);
        // Sign-up rows log in with the password chosen at registration.
        d->findChild<QLineEdit*>("passwordLineEdit")->setText(signsUp ? "secret1" : "secret");
        QTimer::singleShot(0, d->findChild<QPushButton*>("loginButton"), &QPushButton::click);
    };
    bool registerPressed = false;
    user.onBox = [&](QMessageBox* box) {
        // std::exchange sets the flag and returns its old value, so only the first 验证码发送成功 box
        // registers, using the code the server mailed to B.
        if (box->text() != QStringLiteral("验证码发送成功") || std::exchange(registerPressed, true))
            return;
        QVERIFY(ScriptedUser::registerWithCode(m_server.mailedCode(emailB)));
    };
    if (way.startsWith("account page")) {
        // The balance is refused: the 403 box's "去登录" opens the page's own dialog.
        m_server.misbehave(LocalApiServer::Misbehaviour::Http403, LocalApiServer::PointPath, 1);
        // With the user-info tab current, the balance is asked for directly; otherwise showing the
        // points tab asks for it.
        if (tabShown)
            m_module->getWebPoint();
        else
            tabs()->setCurrentIndex(1); // the points tab asks as it shows
    } else {
        if (!tabShown)
            tabs()->setCurrentIndex(1);
        m_module->toUserVC();
    }
    // The 403 box's chain runs from the event loop; the others have ended already.
    QVERIFY2(QTest::qWaitFor([&] { return user.count("登录成功") > 0 && !QApplication::activeModalWidget(); }, 20000),
             qPrintable(user.log().join(" | ")));
    QVERIFY(m_module->isLoggedIn());
    // The last log-in request carries B's email, proving which account ended up logged in.
    QCOMPARE(m_server.requestsTo(LocalApiServer::LoginPath).last().json().value("email").toString(), emailB);

    // A's name and e-mail are gone at once, before B's arrive.
    QCOMPARE(name->text(), QString());
    QCOMPARE(email->text(), QString());
    if (!tabShown)
        tabs()->setCurrentIndex(0);
    // The held request must reach the gate. With the tab hidden, it is sent only once the tab
    // shows.
    QVERIFY2(QTest::qWaitFor([&] { return heldInfo.arrived() > 0; }), "B's information is never asked for");
    heldInfo.open();
    QTRY_COMPARE(name->text(), nameB);
    QCOMPARE(email->text(), emailB);
    // Asked once for B, whichever dialog made the log-in.
    QTest::qWait(200);
    // Two user-info requests in all, one for A and one for B, whichever dialog made the log-in.
    QCOMPARE(userInfoRequests(), 2);
    QCOMPARE(heldInfo.arrived(), 1);
}

QUILLCAST_TEST_MAIN(TstAccountPage)
#include "tst_accountpage.moc"
