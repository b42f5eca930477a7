#include "QuillcastTestMain.h"

#include "EventLoopGap.h"
#include "LaterRequest.h"
#include "LocalApiServer.h"
#include "ModalDriver.h"
#include "PointForm.h"
#include "ReplyGate.h"
#include "SignalRecorder.h"
#include "TextFormatCheck.h"
#include "UrlCatcher.h"
#include "UserModule.h"
#include "UserModuleTesting.h"

#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// Debug lines written while a test runs, so it can tell what the page logged.
QStringList g_debugLines;
QtMessageHandler g_previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    g_debugLines << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Tells whether a widget has been painted since it was installed.
class PaintSeen : public QObject
{
public:
    explicit PaintSeen(QWidget* widget) { widget->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

class TstPointPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void firstPageOnlyAfterBalance();
    void shortPagesFillUntilScrollBar();
    void historyEndsWithoutNext_data();
    void historyEndsWithoutNext();
    void scrollToBottomLoadsNextPage();
    void failedPageStuckUntilRefresh_data();
    void failedPageStuckUntilRefresh();
    void failureIsShownOnThePage_data();
    void failureIsShownOnThePage();
    void entryIsShown_data();
    void entryIsShown();
    void showingTwiceAsksBalanceTwiceHistoryOnce();
    void balanceOfAnEarlierShowingIsNotShown_data();
    void balanceOfAnEarlierShowingIsNotShown();
    void longServerTextsLeaveTheWindowFree_data();
    void longServerTextsLeaveTheWindowFree();
    void pageOfAnEarlierShowingIsNotListed_data();
    void pageOfAnEarlierShowingIsNotListed();
    void laterPageOfAnEarlierShowingIsNotListed_data();
    void laterPageOfAnEarlierShowingIsNotListed();
    void signOutForgetsBalanceAndRows();
    void pageOnItsWayAtSignOutIsNotShown();
    void hiddenPageStopsFilling_data();
    void hiddenPageStopsFilling();
    void historyDoesNotGoRoundInCircles_data();
    void historyDoesNotGoRoundInCircles();
    void remarksShownAsWritten();
    void bigPageIsListedWhole();
    void buyPointsLoggedOutAsksToLogIn();
    void buyPointsLoggedInOpensShop();

private:
    // A fresh account with `entries` history entries ("entry 1" oldest), logged in.
    void logInNewUser(int entries, int balance = 100);
    void showPage();
    // A long history, shown until its rows overflow the list.
    void showFilledPage();
    int rowCount() const { return list()->count(); }
    QListWidget* list() const { return m_page->findChild<QListWidget*>("listWidget"); }
    QScrollBar* scrollBar() const { return list()->verticalScrollBar(); }
    QString balanceText() const { return m_page->findChild<QLabel*>("point_num_label")->text(); }
    // The reason the page gives for what it could not load (null: the page has no such text).
    QLabel* failureLabel() const { return m_page->findChild<QLabel*>("failure_label"); }
    QString failureText() const;
    QString rowText(int row, const char* label) const;
    // The list holds the history of logInNewUser(entries): every entry once, newest first.
    void expectWholeHistory(int entries) const;
    int historyRequests() const { return int(m_server.requestsTo(LocalApiServer::PointLogPath).size()); }
    int balanceRequests() const { return int(m_server.requestsTo(LocalApiServer::PointPath).size()); }
    // Returns once the check that a page arms when it has appended a history page has run.
    static void waitPastFillCheck();
    int historyRepliesAwaited() const { return quillcast_test::historyRepliesAwaited(m_module); }
    // Bound on the module's answer to a request of the page: it always comes, as a success
    // or a failure signal (a time-out is a failure), so the bound is reached only when the
    // module answers nothing at all.
    static constexpr int AnswerMs = 15000;
    // A big history page, and how long listing it may hold the event loop at most.
    static constexpr int BigPageRows = 8000;
    static constexpr qint64 BigPageFrozenMs = 45000;
    // Waits for the module's answer to the page's request to `path`: the balance's, or the
    // first history page's (which the balance's success asks for). A test then checks what
    // the page shows at once: a page that shows the wrong thing fails when the answer has
    // come, not after waiting out a bound for what it should have shown.
    [[nodiscard]] static bool waitForAnswer(SignalRecorder& answers, const QString& path, int limitMs = AnswerMs);
    // Shows that nothing more happens: true once nothing has been requested for `quietMs`;
    // false, saying what kept coming, when requests still come after `limitMs`.
    [[nodiscard]] bool waitQuiet(int quietMs = 300, int limitMs = 20000);

    LocalApiServer m_server;
    UserModule* m_module = nullptr;
    std::unique_ptr<PointForm> m_page;
    QString m_email;
    int m_userCount = 0;
    UrlCatcher m_browser;
};

void TstPointPages::initTestCase()
{
    // Dates are checked in a fixed local zone (eight hours east of UTC, no summer time).
    qputenv("TZ", "CST-8");
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    UserModule::setWebRootUrl(m_server.rootUrl());
    m_module = UserModule::instance(nullptr);
    QDesktopServices::setUrlHandler("https", &m_browser, "open");
    QDesktopServices::setUrlHandler("http", &m_browser, "open");
    g_previousHandler = qInstallMessageHandler(recordMessage);
}

void TstPointPages::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
}

void TstPointPages::init()
{
    m_server.behave();
    m_server.setPointLogPageSize(3);
    m_browser.urls.clear();
    m_page = std::make_unique<PointForm>();
    m_page->resize(727, 519);
}

void TstPointPages::cleanup()
{
    m_page.reset();
    // Let replies still on their way arrive before the next test's page exists.
    m_server.behave();
    QTRY_COMPARE(historyRepliesAwaited(), 0);
    QVERIFY(quillcast_test::sendLaterRequest(m_module, m_server));
    m_server.clearRequests();
    g_debugLines.clear();
}

void TstPointPages::logInNewUser(int entries, int balance)
{
    m_email = QStringLiteral("user%1@points.example").arg(++m_userCount);
    m_server.createUser(m_email, "secret", "tester", balance);
    for (int i = 1; i <= entries; ++i)
        m_server.addPointLog(m_email, QStringLiteral("entry %1").arg(i), i, "2024-05-06T07:08:09Z");
    SignalRecorder rec(m_module);
    m_module->login(m_email, "secret");
    QVERIFY(rec.waitFor("loginSuccess"));
    QVERIFY(m_module->isLoggedIn());
    m_server.clearRequests();
}

void TstPointPages::showPage()
{
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
}

void TstPointPages::showFilledPage()
{
    logInNewUser(60);
    showPage();
    QTRY_VERIFY(scrollBar()->isVisible());
    QVERIFY(waitQuiet());
}

QString TstPointPages::rowText(int row, const char* label) const
{
    QWidget* cell = list()->itemWidget(list()->item(row));
    return cell ? cell->findChild<QLabel*>(label)->text() : QStringLiteral("<no row widget>");
}

void TstPointPages::expectWholeHistory(int entries) const
{
    QCOMPARE(rowCount(), entries);
    for (int row = 0; row < entries; ++row)
        QCOMPARE(rowText(row, "name_label"), QStringLiteral("entry %1").arg(entries - row));
}

QString TstPointPages::failureText() const
{
    QLabel* label = failureLabel();
    return label && label->isVisible() ? label->text() : QString();
}

bool TstPointPages::waitForAnswer(SignalRecorder& answers, const QString& path, int limitMs)
{
    if (!answers.waitForAny({ "getPointSuccess", "getPointFailure" }, limitMs)) {
        qWarning("the module gave no answer to the balance within %d ms", limitMs);
        return false;
    }
    if (path == QLatin1String(LocalApiServer::PointPath))
        return true;
    if (answers.count("getPointSuccess") == 0) {
        qWarning("the balance failed, so no history page was asked for: %s",
                 qPrintable(answers.first("getPointFailure").value(0).toString()));
        return false;
    }
    if (!answers.waitForAny({ "getPointLogSuccess", "getPointLogFailure" }, limitMs)) {
        qWarning("the module gave no answer to the history page within %d ms", limitMs);
        return false;
    }
    return true;
}

bool TstPointPages::waitQuiet(int quietMs, int limitMs)
{
    QElapsedTimer waited;
    waited.start();
    int seen = -1;
    while (seen != m_server.requestCount()) {
        if (waited.elapsed() > limitMs) {
            const auto requests = m_server.requests();
            qWarning("the page did not settle: after %lld ms requests still came, %d in all, the last to %s",
                     waited.elapsed(), int(requests.size()), qPrintable(requests.isEmpty() ? QString() : requests.last().target()));
            return false;
        }
        seen = m_server.requestCount();
        QTest::qWait(quietMs);
    }
    return true;
}

void TstPointPages::firstPageOnlyAfterBalance()
{
    logInNewUser(2, 250);
    ReplyGate balance(m_server, LocalApiServer::PointPath);
    showPage();
    QTRY_COMPARE(balanceRequests(), 1);
    QVERIFY(quillcast_test::sendLaterRequest(m_module, m_server));
    QCOMPARE(historyRequests(), 0);
    QCOMPARE(balanceText(), QString("未加载..."));

    balance.open();
    QTRY_COMPARE(rowCount(), 2);
    QCOMPARE(balanceText(), QString("250"));
    const auto history = m_server.requestsTo(LocalApiServer::PointLogPath);
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.first().query, QString());
    // Newest first, as the server sends them.
    QCOMPARE(rowText(0, "name_label"), QString("entry 2"));
    QCOMPARE(rowText(1, "name_label"), QString("entry 1"));
}

void TstPointPages::shortPagesFillUntilScrollBar()
{
    showFilledPage();
    // Pages of three rows came one after another, without scrolling, until the rows
    // overflowed the list; the rest of the history stays on the server.
    const auto history = m_server.requestsTo(LocalApiServer::PointLogPath);
    QVERIFY2(history.size() >= 2 && history.size() < 20, qPrintable(QString::number(history.size())));
    QCOMPARE(rowCount(), int(history.size()) * 3);
    for (int i = 1; i < history.size(); ++i)
        QCOMPARE(history.at(i).query, QStringLiteral("page=%1").arg(i + 1));
}

void TstPointPages::historyEndsWithoutNext_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("pages");
    QTest::newRow("empty first page") << 0 << 1;
    QTest::newRow("two short pages") << 5 << 2;
}

void TstPointPages::historyEndsWithoutNext()
{
    QFETCH(int, entries);
    QFETCH(int, pages);
    logInNewUser(entries);
    showPage();
    QTRY_COMPARE(historyRequests(), pages);
    QTRY_COMPARE(rowCount(), entries);
    QTRY_COMPARE(historyRepliesAwaited(), 0);
    QVERIFY(waitQuiet());
    QCOMPARE(historyRequests(), pages);
    QCOMPARE(rowCount(), entries);
    QVERIFY(!scrollBar()->isVisible());
    QCOMPARE(balanceText(), QString("100"));
}

void TstPointPages::scrollToBottomLoadsNextPage()
{
    showFilledPage();
    const int pagesBefore = historyRequests();
    const int rowsBefore = rowCount();

    // The next page is held: scrolling to the bottom again meanwhile sends nothing.
    ReplyGate nextPage(m_server, LocalApiServer::PointLogPath);
    g_debugLines.clear();
    scrollBar()->setValue(scrollBar()->maximum());
    QTRY_COMPARE(historyRequests(), pagesBefore + 1);
    QCOMPARE(g_debugLines.count("加载更多数据"), 1);
    scrollBar()->setValue(0);
    scrollBar()->setValue(scrollBar()->maximum());
    QVERIFY(quillcast_test::sendLaterRequest(m_module, m_server));
    QCOMPARE(historyRequests(), pagesBefore + 1);
    QCOMPARE(g_debugLines.count("加载更多数据"), 1);

    nextPage.open();
    QTRY_COMPARE(rowCount(), rowsBefore + 3);
    QCOMPARE(m_server.requestsTo(LocalApiServer::PointLogPath).last().query, QStringLiteral("page=%1").arg(pagesBefore + 1));
    QVERIFY(waitQuiet());
    QCOMPARE(historyRequests(), pagesBefore + 1);
}

void TstPointPages::failedPageStuckUntilRefresh_data()
{
    QTest::addColumn<LocalApiServer::Misbehaviour>("how");
    QTest::newRow("HTTP 500") << LocalApiServer::Misbehaviour::Http500;
    QTest::newRow("connection dropped") << LocalApiServer::Misbehaviour::DropConnection;
    QTest::newRow("HTML page") << LocalApiServer::Misbehaviour::HtmlPage;
    QTest::newRow("not an object") << LocalApiServer::Misbehaviour::NotAnObject;
    QTest::newRow("no code") << LocalApiServer::Misbehaviour::MissingCode;
}

void TstPointPages::failedPageStuckUntilRefresh()
{
    QFETCH(LocalApiServer::Misbehaviour, how);
    showFilledPage();
    const int pagesBefore = historyRequests();
    const int rowsBefore = rowCount();

    m_server.misbehave(how, LocalApiServer::PointLogPath);
    SignalRecorder answers(m_module);
    scrollBar()->setValue(scrollBar()->maximum());
    QVERIFY(answers.waitForAny({ "getPointLogSuccess", "getPointLogFailure" }, AnswerMs));
    QCOMPARE(historyRequests(), pagesBefore + 1);
    QCOMPARE(answers.count("getPointLogFailure"), 1);
    QVERIFY2(!failureText().isEmpty(), "the page does not say that the history failed");
    QVERIFY(waitQuiet());
    QCOMPARE(rowCount(), rowsBefore);

    // Stuck: scrolling asks for nothing more, even once the server behaves again.
    m_server.behave();
    scrollBar()->setValue(0);
    scrollBar()->setValue(scrollBar()->maximum());
    QVERIFY(waitQuiet());
    QCOMPARE(historyRequests(), pagesBefore + 1);

    // "刷新积分" starts again from the first page, once the balance has arrived.
    m_server.clearRequests();
    ReplyGate balance(m_server, LocalApiServer::PointPath);
    m_page->findChild<QPushButton*>("flushed_pushButton")->click();
    QCOMPARE(rowCount(), 0);
    QTRY_COMPARE(balanceRequests(), 1);
    QVERIFY(quillcast_test::sendLaterRequest(m_module, m_server));
    QCOMPARE(historyRequests(), 0);
    balance.open();
    QTRY_VERIFY(rowCount() > 0);
    QCOMPARE(m_server.requestsTo(LocalApiServer::PointLogPath).first().query, QString());
    QCOMPARE(rowText(0, "name_label"), QString("entry 60"));
}

void TstPointPages::failureIsShownOnThePage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<LocalApiServer::Misbehaviour>("how");
    QTest::addColumn<QByteArray>("body"); // when not empty, the answer (HTTP 200)
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");

    const QString balance = LocalApiServer::PointPath;
    const QString history = LocalApiServer::PointLogPath;
    const auto none = LocalApiServer::Misbehaviour::None;
    QTest::newRow("balance refused") << balance << none << QByteArray(R"({"code":1,"msg":"积分服务维护中"})")
                                     << "积分加载失败: 积分服务维护中" << "";
    QTest::newRow("balance refused, no message") << balance << none << QByteArray(R"({"code":7})")
                                                 << "积分加载失败: 服务器拒绝了请求(代码 7)" << "";
    QTest::newRow("balance success without a balance") << balance << none << QByteArray(R"({"code":0,"data":{}})")
                                                       << "积分加载失败: 服务器的回复无法读取" << "";
    QTest::newRow("balance server error") << balance << LocalApiServer::Misbehaviour::Http500 << QByteArray()
                                          << "积分加载失败: " << "Internal Server Error";
    QTest::newRow("balance connection dropped") << balance << LocalApiServer::Misbehaviour::DropConnection
                                                << QByteArray() << "积分加载失败: " << "";
    QTest::newRow("balance time-out") << balance << LocalApiServer::Misbehaviour::NeverAnswer << QByteArray()
                                      << "积分加载失败: 请求超时" << "";
    QTest::newRow("history refused") << history << none << QByteArray(R"({"code":1,"msg":"记录暂不可用"})")
                                     << "积分记录加载失败: 记录暂不可用" << "";
    QTest::newRow("history refused, markup in the message")
        << history << none << QByteArray(R"({"code":1,"msg":"<a href='https://elsewhere.example/'>点击</a><b>!</b>"})")
        << "积分记录加载失败: <a href='https://elsewhere.example/'>点击</a><b>!</b>" << "";
    QTest::newRow("history server error") << history << LocalApiServer::Misbehaviour::Http500 << QByteArray()
                                          << "积分记录加载失败: " << "Internal Server Error";
    QTest::newRow("history time-out") << history << LocalApiServer::Misbehaviour::NeverAnswer << QByteArray()
                                      << "积分记录加载失败: 请求超时" << "";
}

void TstPointPages::failureIsShownOnThePage()
{
    QFETCH(QString, path);
    QFETCH(LocalApiServer::Misbehaviour, how);
    QFETCH(QByteArray, body);
    QFETCH(QString, start);
    QFETCH(QString, end);

    // Short enough to wait for, long enough for the balance, which goes under it too.
    std::unique_ptr<quillcast_test::ScopedTransferLimits> shortLimits;
    if (how == LocalApiServer::Misbehaviour::NeverAnswer) {
        UserModule::TransferLimits limits;
        limits.accountIdleMs = 1500;
        shortLimits = std::make_unique<quillcast_test::ScopedTransferLimits>(limits);
    }
    logInNewUser(2, 250);
    if (!body.isEmpty())
        m_server.answerWith(path, 200, body);
    else
        m_server.misbehave(how, path);
    QVERIFY(failureLabel());
    QCOMPARE(failureText(), QString());

    SignalRecorder answers(m_module);
    showPage();
    QVERIFY(waitForAnswer(answers, path));
    const QString shown = failureText();
    QVERIFY2(shown.startsWith(start) && shown.endsWith(end) && shown.size() > QStringLiteral("积分加载失败: ").size(),
             qPrintable(shown));
    QVERIFY(!quillcast_test::drawsAsRichText(failureLabel()));
    QCOMPARE(rowCount(), 0);
    QCOMPARE(balanceText(), path == LocalApiServer::PointPath ? QString("未加载...") : QString("250"));

    // Once the server answers again, "刷新积分" loads the page and the reason goes.
    m_server.behave();
    m_page->findChild<QPushButton*>("flushed_pushButton")->click();
    QCOMPARE(failureText(), QString());
    QTRY_COMPARE(rowCount(), 2);
    QCOMPARE(balanceText(), QString("250"));
    QCOMPARE(failureText(), QString());
}

void TstPointPages::entryIsShown_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("points");

    QTest::newRow("UTC") << QByteArray(R"({"remarks":"签到","fee":5,"created":"2024-01-02T03:04:05Z"})")
                         << "签到" << "2024-01-02 11:04:05" << "5";
    QTest::newRow("offset, next day") << QByteArray(R"({"remarks":"a","fee":1,"created":"2024-01-02T20:00:00-02:00"})")
                                      << "a" << "2024-01-03 06:00:00" << "1";
    QTest::newRow("microseconds") << QByteArray(R"({"remarks":"b","fee":2,"created":"2024-01-02T03:04:05.123456+08:00"})")
                                  << "b" << "2024-01-02 03:04:05" << "2";
    QTest::newRow("no offset is local") << QByteArray(R"({"remarks":"c","fee":3,"created":"2024-01-02T03:04:05"})")
                                        << "c" << "2024-01-02 03:04:05" << "3";
    QTest::newRow("unparsable date") << QByteArray(R"({"remarks":"翻译","fee":-30,"created":"yesterday"})")
                                     << "翻译" << "" << "-30";
    QTest::newRow("date not a string") << QByteArray(R"({"remarks":"d","fee":4,"created":1700000000})")
                                       << "d" << "" << "4";
    QTest::newRow("no fee") << QByteArray(R"({"remarks":"e","created":"2024-01-02T03:04:05Z"})")
                            << "e" << "2024-01-02 11:04:05" << "0";
    QTest::newRow("fee as text") << QByteArray(R"({"remarks":"f","fee":"12","created":"2024-01-02T03:04:05Z"})")
                                 << "f" << "2024-01-02 11:04:05" << "0";
    QTest::newRow("remarks not a string") << QByteArray(R"({"remarks":7,"fee":8})") << "" << "" << "8";
}

void TstPointPages::entryIsShown()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, name);
    QFETCH(QString, date);
    QFETCH(QString, points);

    logInNewUser(0);
    // Elements that are not objects are skipped.
    m_server.answerWith(LocalApiServer::PointLogPath, 200,
                        R"({"code":0,"msg":"ok","data":{"results":[42,)" + entry + R"(,"text",null],"next":null}})");
    SignalRecorder answers(m_module);
    showPage();
    QVERIFY(waitForAnswer(answers, LocalApiServer::PointLogPath));
    QCOMPARE(historyRequests(), 1);
    QCOMPARE(rowCount(), 1);
    QCOMPARE(rowText(0, "name_label"), name);
    QCOMPARE(rowText(0, "date_label"), date);
    QCOMPARE(rowText(0, "point_num_label"), points);
    QCOMPARE(list()->item(0)->sizeHint(), QSize(431, 51));
}

void TstPointPages::showingTwiceAsksBalanceTwiceHistoryOnce()
{
    logInNewUser(2);
    QSignalSpy balances(m_module, &UserModule::getPointSuccess);
    m_server.setDelay(200, LocalApiServer::PointPath);
    showPage();
    m_page->hide();
    m_page->show();
    QTRY_COMPARE(balanceRequests(), 2);
    QTRY_COMPARE(rowCount(), 2);
    QVERIFY(waitQuiet());
    // The second balance superseded the first, which thus asked for no history.
    QCOMPARE(balances.size(), 1);
    QCOMPARE(historyRequests(), 1);
    QCOMPARE(rowCount(), 2);
}

void TstPointPages::balanceOfAnEarlierShowingIsNotShown_data()
{
    QTest::addColumn<QByteArray>("earlier");
    QTest::addColumn<bool>("earlierLast");
    for (const bool earlierLast : { true, false }) {
        const char* order = earlierLast ? "earlier answer last" : "earlier answer first";
        QTest::addRow("a balance, %s", order) << QByteArray(R"({"code":0,"data":{"balance":100}})") << earlierLast;
        QTest::addRow("a refusal, %s", order) << QByteArray(R"({"code":1,"msg":"稍后再试"})") << earlierLast;
    }
}

// Shown, hidden and shown again while both balances are on their way: the later one counts,
// whichever comes last.
void TstPointPages::balanceOfAnEarlierShowingIsNotShown()
{
    QFETCH(QByteArray, earlier);
    QFETCH(bool, earlierLast);
    logInNewUser(2, 555);
    m_server.answerWith(LocalApiServer::PointPath, 200, earlier, "application/json", 1);
    SignalRecorder rec(m_module);
    ReplyGate gate(m_server, LocalApiServer::PointPath);
    showPage();
    QTRY_COMPARE(gate.arrived(), 1); // the canned answer is this one's
    m_page->hide();
    showPage();
    QTRY_COMPARE(gate.arrived(), 2);

    gate.openOne(earlierLast ? 1 : 0);
    QTRY_COMPARE(rec.count("end_qProgressSig"), 1);
    gate.openOne(earlierLast ? 0 : 1);
    QTRY_COMPARE(rec.count("end_qProgressSig"), 2);
    QTRY_COMPARE(rowCount(), 2);
    QCOMPARE(balanceText(), QString("555"));
    QCOMPARE(failureText(), QString());
    QCOMPARE(m_module->m_pointBalance, 555);
    QCOMPARE(rec.count("getPointSuccess") + rec.count("getPointFailure"), 1);
}

void TstPointPages::longServerTextsLeaveTheWindowFree_data()
{
    QTest::addColumn<bool>("remarks"); // the long text is a history entry's, else a refusal's
    QTest::newRow("refusal of the balance") << false;
    QTest::newRow("remarks of an entry") << true;
}

// Laid out whole, a text of a million characters freezes the window for a minute.
void TstPointPages::longServerTextsLeaveTheWindowFree()
{
    QFETCH(bool, remarks);
    const QString million(1000 * 1000, u'x');
    const QString cut = million.left(UserModule::MaxDisplayChars) + QChar(0x2026);
    logInNewUser(0);
    if (remarks)
        m_server.addPointLog(m_email, million, 5);
    else
        m_server.answerWith(LocalApiServer::PointPath, 200,
                            QJsonDocument(QJsonObject { { "code", 1 }, { "msg", million } }).toJson());
    SignalRecorder answers(m_module);
    EventLoopGap gap;
    showPage();
    QVERIFY(waitForAnswer(answers, remarks ? LocalApiServer::PointLogPath : LocalApiServer::PointPath,
                          LocalApiServer::LargeReplyMs));
    if (remarks) {
        QCOMPARE(rowCount(), 1);
        QCOMPARE(rowText(0, "name_label"), cut);
    } else {
        QCOMPARE(failureText(), QStringLiteral("积分加载失败: ") + cut);
    }
    // Let the page lay out and paint what it shows.
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_page->repaint();
    QVERIFY2(gap.longestMs() < EventLoopGap::FrozenMs, qPrintable(QStringLiteral("frozen for %1 ms").arg(gap.longestMs())));
}

void TstPointPages::pageOfAnEarlierShowingIsNotListed_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("earlierFails");
    QTest::addColumn<bool>("earlierFirst");
    for (const bool earlierFirst : { true, false }) {
        const char* order = earlierFirst ? "earlier answer first" : "later answer first";
        QTest::addRow("one page, %s", order) << 3 << false << earlierFirst;
        QTest::addRow("two pages, %s", order) << 5 << false << earlierFirst;
        QTest::addRow("earlier one fails, %s", order) << 3 << true << earlierFirst;
    }
}

void TstPointPages::pageOfAnEarlierShowingIsNotListed()
{
    QFETCH(int, entries);
    QFETCH(bool, earlierFails);
    QFETCH(bool, earlierFirst);
    logInNewUser(entries);
    if (earlierFails)
        m_server.misbehave(LocalApiServer::Misbehaviour::Http500, LocalApiServer::PointLogPath, 1);
    QSignalSpy balances(m_module, &UserModule::getPointSuccess);

    // The first page is on its way when the page is shown again; the new showing asks for it too.
    ReplyGate history(m_server, LocalApiServer::PointLogPath);
    showPage();
    QTRY_COMPARE(historyRequests(), 1);
    m_page->hide();
    showPage();
    QTRY_COMPARE(balances.size(), 2);
    QTRY_COMPARE(historyRequests(), 2);

    // One answer first, the other once it has been handled (the later first page, answered
    // first, has then asked for the second page of a longer history too).
    history.openOne(earlierFirst ? 0 : 1);
    if (earlierFirst) {
        QTRY_COMPARE(historyRepliesAwaited(), 1);
    } else {
        QTRY_COMPARE(rowCount(), 3);
        QTRY_COMPARE(historyRequests(), entries > 3 ? 3 : 2);
    }
    history.open();
    QTRY_COMPARE(rowCount(), entries);
    QTRY_COMPARE(historyRepliesAwaited(), 0);
    QVERIFY(waitQuiet());

    expectWholeHistory(entries);
    QCOMPARE(failureText(), QString());
}

void TstPointPages::laterPageOfAnEarlierShowingIsNotListed_data()
{
    QTest::addColumn<bool>("firstPageAskedFor");
    QTest::newRow("before the new first page is asked for") << false;
    QTest::newRow("while the new first page is on its way") << true;
}

void TstPointPages::laterPageOfAnEarlierShowingIsNotListed()
{
    QFETCH(bool, firstPageAskedFor);
    logInNewUser(5);
    // Answers in the order the requests came: 0 balance, 1 first page, 2 second page (asked
    // for to fill the list), 3 the balance of the next showing, 4 its first page.
    ReplyGate gate(m_server, { LocalApiServer::PointPath, LocalApiServer::PointLogPath });
    showPage();
    gate.openOne(0);
    QTRY_COMPARE(historyRequests(), 1);
    gate.openOne(1);
    QTRY_COMPARE(rowCount(), 3);
    QTRY_COMPARE(historyRequests(), 2);

    // Shown again while the second page is on its way.
    m_page->hide();
    showPage();
    QTRY_COMPARE(balanceRequests(), 2);
    QCOMPARE(rowCount(), 0);
    if (firstPageAskedFor) {
        gate.openOne(3);
        QTRY_COMPARE(historyRequests(), 3);
    }
    // The earlier showing's second page is handled before the new first page arrives.
    gate.openOne(2);
    QTRY_COMPARE(historyRepliesAwaited(), firstPageAskedFor ? 1 : 0);
    gate.open();
    QTRY_COMPARE(rowCount(), 5);
    QTRY_COMPARE(historyRepliesAwaited(), 0);
    QVERIFY(waitQuiet());

    expectWholeHistory(5);
}

void TstPointPages::signOutForgetsBalanceAndRows()
{
    logInNewUser(2, 321);
    showPage();
    QTRY_COMPARE(rowCount(), 2);
    QCOMPARE(balanceText(), QString("321"));

    m_module->signOut();
    QVERIFY(!m_module->isLoggedIn());
    QCOMPARE(rowCount(), 0);
    QCOMPARE(balanceText(), QString("未加载..."));
    m_page->hide();
    m_server.clearRequests();
    showPage();
    QCOMPARE(rowCount(), 0);
    QVERIFY(waitQuiet());
    QCOMPARE(m_server.requestCount(), 0);
    QCOMPARE(balanceText(), QString("未加载..."));
}

void TstPointPages::pageOnItsWayAtSignOutIsNotShown()
{
    logInNewUser(2, 321);
    m_server.setDelay(300, LocalApiServer::PointLogPath);
    showPage();
    QTRY_COMPARE(historyRequests(), 1);
    m_module->signOut();
    QTRY_COMPARE(historyRepliesAwaited(), 0);
    QCOMPARE(rowCount(), 0);
    QCOMPARE(balanceText(), QString("未加载..."));
}

void TstPointPages::waitPastFillCheck()
{
    // The page checks 50 ms after appending; a timer of the same length armed after the
    // page appeared expires after it, and timers run in the order they expire.
    QTimer later;
    later.setSingleShot(true);
    later.setTimerType(Qt::PreciseTimer);
    QSignalSpy fired(&later, &QTimer::timeout);
    later.start(50);
    QVERIFY(fired.wait(10000));
}

void TstPointPages::hiddenPageStopsFilling_data()
{
    QTest::addColumn<bool>("otherSection");
    QTest::newRow("user-information tab") << false;
    QTest::newRow("another section of the window") << true;
}

void TstPointPages::hiddenPageStopsFilling()
{
    QFETCH(bool, otherSection);
    // As in the main window: the page in a tab of the account page, itself one section of several.
    QStackedWidget sections;
    auto* tabs = new QTabWidget;
    tabs->addTab(m_page.get(), QStringLiteral("我的积分"));
    tabs->addTab(new QWidget, QStringLiteral("用户信息"));
    sections.addWidget(tabs);
    sections.addWidget(new QWidget);
    sections.resize(727, 560);
    const auto giveBack = qScopeGuard([this] { m_page->setParent(nullptr); });
    const auto showPoints = [&](bool shown) {
        if (otherSection)
            sections.setCurrentIndex(shown ? 0 : 1);
        else
            tabs->setCurrentIndex(shown ? 0 : 1);
    };

    // One row per page, each naming a further one: a list that never overflows would read it all.
    logInNewUser(400);
    m_server.setPointLogPageSize(1);
    auto firstPage = std::make_unique<ReplyGate>(m_server, LocalApiServer::PointLogPath);
    sections.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sections));
    QTRY_COMPARE(historyRequests(), 1);

    showPoints(false);
    firstPage.reset();
    QTRY_COMPARE(rowCount(), 1);
    waitPastFillCheck();
    QVERIFY(quillcast_test::sendLaterRequest(m_module, m_server));
    QCOMPARE(historyRequests(), 1);

    // Shown again, the page starts afresh and fills until its scroll bar shows, and no further.
    m_server.clearRequests();
    showPoints(true);
    QTRY_VERIFY(scrollBar()->isVisible());
    QVERIFY(waitQuiet());
    QTRY_COMPARE(historyRepliesAwaited(), 0);
    QCOMPARE(rowCount(), historyRequests());
    QVERIFY2(historyRequests() < 30, qPrintable(QString::number(historyRequests())));
}

void TstPointPages::historyDoesNotGoRoundInCircles_data()
{
    QTest::addColumn<LocalApiServer::Misbehaviour>("how");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("rows");
    QTest::newRow("empty page naming itself") << LocalApiServer::Misbehaviour::NextIsSelf << 0 << 0;
    QTest::newRow("page of rows naming itself") << LocalApiServer::Misbehaviour::NextIsSelf << 2 << 2;
    QTest::newRow("empty pages without end") << LocalApiServer::Misbehaviour::EndlessEmptyPages << 0 << 0;
}

void TstPointPages::historyDoesNotGoRoundInCircles()
{
    QFETCH(LocalApiServer::Misbehaviour, how);
    QFETCH(int, entries);
    QFETCH(int, rows);
    logInNewUser(entries);
    m_server.misbehave(how, LocalApiServer::PointLogPath);
    showPage();
    QTRY_COMPARE(historyRequests(), 1);
    QTRY_COMPARE(rowCount(), rows);
    QTRY_COMPARE(historyRepliesAwaited(), 0);
    QVERIFY(waitQuiet());
    QCOMPARE(historyRequests(), 1);
    QCOMPARE(rowCount(), rows);

    // "刷新积分" starts the list afresh: its first page is asked for again, once.
    m_page->findChild<QPushButton*>("flushed_pushButton")->click();
    QTRY_COMPARE(historyRequests(), 2);
    QTRY_COMPARE(historyRepliesAwaited(), 0);
    QVERIFY(waitQuiet());
    QCOMPARE(historyRequests(), 2);
}

void TstPointPages::remarksShownAsWritten()
{
    const QString remarks = QStringLiteral("<a href='https://elsewhere.example/'>点击领取积分</a><img src='file:///tmp/x.png'>");
    logInNewUser(0);
    m_server.addPointLog(m_email, remarks, 5);
    SignalRecorder answers(m_module);
    showPage();
    QVERIFY(waitForAnswer(answers, LocalApiServer::PointLogPath));
    QCOMPARE(rowCount(), 1);
    QWidget* cell = list()->itemWidget(list()->item(0));
    QCOMPARE(cell->findChild<QLabel*>("name_label")->text(), remarks);
    QVERIFY(!quillcast_test::drawsAsRichText(cell->findChild<QLabel*>("name_label")));
}

// Each row appended alone laid the whole list out again, placing every row widget already
// set: a page of 6,000 rows held the window for a minute (RelWithDebInfo), 8,000 for about
// 100 s. Laid out once, 6,000 rows hold it for a second, 16 s in the sanitized build on a
// machine with three times as many busy processes as processors; the cost grows with the
// rows, not their square. The bound lies between, far from both: a busy sanitized build
// still meets it, the rows² cost fails it.
void TstPointPages::bigPageIsListedWhole()
{
    const int entries = BigPageRows;
    logInNewUser(entries);
    m_server.setPointLogPageSize(entries);
    SignalRecorder answers(m_module);
    // Watches rows in view for their paint from the moment the page has listed them (this
    // connection is handled after the page's own).
    std::unique_ptr<PaintSeen> firstRow;
    std::unique_ptr<PaintSeen> fourthRow;
    const auto listed = connect(m_module, &UserModule::getPointLogSuccess, this, [&] {
        if (rowCount() < 4)
            return;
        firstRow = std::make_unique<PaintSeen>(list()->itemWidget(list()->item(0))->findChild<QLabel*>("name_label"));
        fourthRow = std::make_unique<PaintSeen>(list()->itemWidget(list()->item(3))->findChild<QLabel*>("point_num_label"));
    });
    const auto disconnectListed = qScopeGuard([&] { disconnect(listed); });
    EventLoopGap gap;
    showPage();
    // The page lists the rows as the answer comes, before the test hears of it.
    QVERIFY(waitForAnswer(answers, LocalApiServer::PointLogPath, int(BigPageFrozenMs)));
    QCOMPARE(answers.count("getPointLogSuccess"), 1);
    // The rows in view are painted when the event loop next runs: let it.
    waitPastFillCheck();
    const qint64 frozenMs = gap.longestMs();
    qInfo("%d rows listed; the event loop stood still for %lld ms at most", entries, frozenMs);
    QVERIFY(firstRow && fourthRow);
    QVERIFY2(firstRow->painted && fourthRow->painted, "the rows in view were not painted");

    expectWholeHistory(entries);
    // Every row lies below the one before it, as high as its row widget's form, and the
    // row widget sits in its place.
    for (int row = 0; row < entries; ++row) {
        const QRect place = list()->visualItemRect(list()->item(row));
        QCOMPARE(place.height(), 51);
        if (row > 0)
            QCOMPARE(place.top(), list()->visualItemRect(list()->item(row - 1)).bottom() + 1);
        QVERIFY2(place.contains(list()->itemWidget(list()->item(row))->geometry()), qPrintable(QString::number(row)));
    }
    QCOMPARE(rowText(entries - 1, "point_num_label"), QString("1"));
    QVERIFY(scrollBar()->isVisible());
    QVERIFY2(frozenMs < BigPageFrozenMs, qPrintable(QStringLiteral("frozen for %1 ms").arg(frozenMs)));
}

void TstPointPages::buyPointsLoggedOutAsksToLogIn()
{
    if (m_module->isLoggedIn())
        m_module->signOut();
    showPage();

    ModalDriver driver;
    QString dialogClass;
    driver.accept();
    driver.answer([&dialogClass](QWidget* w) {
        dialogClass = QString::fromLatin1(w->metaObject()->className());
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
    });
    m_page->findChild<QPushButton*>("getBuyPoint_pushButton")->click();
    QVERIFY(driver.waitAllAnswered());

    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(driver.seen.first().text, QString("需要登录才能购买积分"));
    QCOMPARE(driver.seen.first().icon, QMessageBox::Warning);
    QCOMPARE(dialogClass, QString("LoginWindow"));
    QVERIFY(m_browser.urls.isEmpty());
}

void TstPointPages::buyPointsLoggedInOpensShop()
{
    logInNewUser(0);
    showPage();
    auto* buy = m_page->findChild<QPushButton*>("getBuyPoint_pushButton");
    QVERIFY(buy->isDefault());
    buy->click();
    QCOMPARE(m_browser.urls.size(), 1);
    QCOMPARE(m_browser.urls.first().scheme(), QString("https"));
}

QUILLCAST_TEST_MAIN(TstPointPages)
#include "tst_pointpages.moc"
