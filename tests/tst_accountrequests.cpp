/*
 * Runs the user module's account requests (log-in, user information, points balance and history,
 * sign-up, token refresh) against a local HTTP server started once per run. Each test checks what
 * went over the wire and which signals the module emitted, in what order. init signs the module
 * out, calls behave() on the server and forgets its recorded requests, so a canned answer or
 * stored token from one test is not meant to reach the next. A SignalRecorder on the module is
 * awaited until an answer signal comes. The server's request log is then compared, and some tests
 * read the module's balance field or pending-reply count directly.
 */
#include "LaterRequest.h"
#include "LocalApiServer.h"
#include "QuillcastTestMain.h"
#include "ReplyGate.h"
#include "SignalRecorder.h"
#include "UserModule.h"
#include "UserModuleTesting.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

using quillcast_test::programSettings;

namespace {
// Settings key under which the module keeps its token. Tests compare it with encryptToken(token,
// device uuid), so it holds the encrypted form, and it reads as an empty string after a refused
// log-in from a signed-out state.
const QString TokenKey = QStringLiteral("user_info/authToken");
// The one account created in initTestCase. The rows that take the server's own answer expect this
// email, the name "alice" and the starting balance of 100.
const QString Email = QStringLiteral("alice@quillcast.example");
const QString Password = QStringLiteral("s3cret");

// The signals that answer a balance or a history page: a request is awaited until one of
// its own comes, success or failure alike, and what came is compared at once.
const QByteArrayList BalanceAnswers { "getPointSuccess", "getPointFailure" };
const QByteArrayList HistoryAnswers { "getPointLogSuccess", "getPointLogFailure" };

// Parses a JSON literal into an object. QJsonDocument::object() gives an empty object for invalid
// JSON or a non-object document. Only parsedReplyHelpers uses it.
QJsonObject replyOf(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}
}

class TestAccountRequests : public QObject
{
    Q_OBJECT

private:
    LocalApiServer m_server;
    // The module is a process-wide instance fetched once, so its token, balance and logged-in flag
    // carry over between tests unless init or a test resets them.
    UserModule* m = nullptr;

    // A session the server knows, held by the module (as after a log-in).
    QString useServerSession()
    {
        // Holding a token is enough for the authenticated requests; the logged-in flag stays as
        // init left it, as tokenRefreshReplacesTheToken shows by checking it is still false.
        const QString token = m_server.issueToken(Email);
        m->saveAuthToken(token);
        return token;
    }

    // A moment in which a further signal or request would show: only after what was
    // expected has been awaited, to show that nothing more comes.
    void waitQuiet() { QTest::qWait(100); }

private slots:
    void initTestCase()
    {
        // If the server cannot listen, the whole test case stops here with the server's own error
        // text.
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        // The web root is set before the module instance is first fetched on the line below.
        UserModule::setWebRootUrl(m_server.rootUrl());
        // The final 100 is the balance that the "server" rows of the balance and user-information
        // tables expect.
        m_server.createUser(Email, Password, QStringLiteral("alice"), 100);
        m = UserModule::instance();
    }

    void init()
    {
        m->signOut();
        m_server.behave();
        m_server.clearRequests();
    }

    // ---- log-in ----

    void loginSendsTheFiveKeysAndNoToken()
    {
        // Done before the log-in so the header check below can show that a held token is left off
        // the log-in request.
        useServerSession(); // a token held must not be sent with a log-in
        SignalRecorder rec(m);
        m->login(QStringLiteral("who@quillcast.example"), QStringLiteral("pässword"));
        // UpdataDataSig is the last signal of a log-in attempt, on success and on failure alike,
        // so once it has come the request log is complete.
        QVERIFY(rec.waitFor("UpdataDataSig"));

        const auto sent = m_server.requestsTo(LocalApiServer::LoginPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        QVERIFY(!sent.first().hasHeader("Token"));
        const QJsonObject body = sent.first().json();
        // QJsonObject::keys() returns the keys sorted, so this comparison is alphabetical and
        // exact: no extra key may be sent.
        QCOMPARE(body.keys(), QStringList({ "client_type", "device_name", "device_uuid", "email", "password" }));
        QCOMPARE(body.value("email").toString(), QStringLiteral("who@quillcast.example"));
        // A non-ASCII password checks that the text reaches the server unchanged through the JSON
        // body.
        QCOMPARE(body.value("password").toString(), QStringLiteral("pässword"));
        QCOMPARE(body.value("client_type").toString(), QStringLiteral("110"));
        // Relies on create_device_uuid giving the same value on each call, since the test calls it
        // again after the request was built.
        QCOMPARE(body.value("device_uuid").toString(), m->create_device_uuid());
        // toString() on a missing or non-string value gives a null QString, so this allows an
        // empty device name but requires the key to hold a string.
        QVERIFY(!body.value("device_name").toString().isNull());
    }

    void loginSuccessStoresTokenAndLogsIn()
    {
        SignalRecorder rec(m);
        m->login(Email, Password);
        QVERIFY(rec.waitFor("UpdataDataSig"));
        // Exact order: the busy pair wraps the network request, then the result, then the
        // data-update signal.
        QCOMPARE(rec.names(), QByteArrayList({ "start_qProgressSig", "end_qProgressSig", "loginSuccess", "UpdataDataSig" }));
        const QString token = rec.first("loginSuccess").value(0).toString();
        QVERIFY(m_server.isValidToken(token));
        QVERIFY(m->isLoggedIn());
        QCOMPARE(programSettings().value(TokenKey).toString(), UserModule::encryptToken(token, m->create_device_uuid()));
        QCOMPARE(m->readAuthToken(), token);
    }

    void loginRefusalChangesNoState()
    {
        SignalRecorder rec(m);
        m->login(Email, QStringLiteral("wrong"));
        QVERIFY(rec.waitFor("UpdataDataSig"));
        QCOMPARE(rec.names(), QByteArrayList({ "start_qProgressSig", "end_qProgressSig", "loginFailure", "UpdataDataSig" }));
        QCOMPARE(rec.first("loginFailure").value(0).toString(), QStringLiteral("邮箱或密码错误"));
        QVERIFY(!m->isLoggedIn());
        // The refused attempt leaves the stored token empty; this relies on init having signed
        // out.
        QCOMPARE(programSettings().value(TokenKey).toString(), QString());

        // Logged in already: a refused second log-in keeps the session.
        m->login(Email, Password);
        // The recorder still holds the first attempt's UpdataDataSig, so the second one is awaited
        // by count.
        QVERIFY(rec.waitFor("UpdataDataSig", 2));
        const QString token = rec.last("loginSuccess").value(0).toString();
        // Cleared so the next wait sees only the third attempt's signal and not an earlier one.
        rec.clear();
        m->login(Email, QStringLiteral("wrong"));
        QVERIFY(rec.waitFor("UpdataDataSig"));
        QVERIFY(m->isLoggedIn());
        QCOMPARE(m->readAuthToken(), token);
    }

    // Each row has code 0, which is otherwise a success: the token key is absent, empty, null or a
    // number, and each must be refused alike.
    void loginReplyWithoutTokenIsAFailedLogIn_data()
    {
        QTest::addColumn<QByteArray>("canned");
        QTest::newRow("no token") << QByteArray(R"({"code":0,"msg":"ok"})");
        QTest::newRow("empty token") << QByteArray(R"({"code":0,"msg":"ok","token":""})");
        QTest::newRow("token null") << QByteArray(R"({"code":0,"token":null})");
        QTest::newRow("token not a string") << QByteArray(R"({"code":0,"token":12345})");
    }

    // Logged in with nothing to send, every request would be refused, and the next start
    // logged out.
    void loginReplyWithoutTokenIsAFailedLogIn()
    {
        QFETCH(QByteArray, canned);
        // A canned 200 reply, so the transport succeeds and only the token's shape can make the
        // log-in fail.
        m_server.answerWith(LocalApiServer::LoginPath, 200, canned);
        SignalRecorder rec(m);
        m->login(Email, Password);
        QVERIFY(rec.waitFor("UpdataDataSig"));
        QCOMPARE(rec.names(), QByteArrayList({ "start_qProgressSig", "end_qProgressSig", "loginFailure", "UpdataDataSig" }));
        QCOMPARE(rec.first("loginFailure").value(0).toString(), QStringLiteral("服务器没有回复令牌"));
        QVERIFY(!m->isLoggedIn());
        QCOMPARE(programSettings().value(TokenKey).toString(), QString());
    }

    // ---- authenticated requests without a token ----

    void authenticatedRequestsWithoutTokenSendNothing_data()
    {
        // The number picks the call in the switch of the test below.
        QTest::addColumn<int>("operation");
        QTest::newRow("user information") << 0;
        QTest::newRow("points balance") << 1;
        QTest::newRow("points history") << 2;
        QTest::newRow("token refresh") << 3;
    }

    void authenticatedRequestsWithoutTokenSendNothing()
    {
        QFETCH(int, operation);
        SignalRecorder rec(m);
        switch (operation) {
        case 0: m->getWebUserInfo(); break;
        case 1: m->getWebPoint(); break;
        case 2: m->getWebPointLog(QString()); break;
        case 3: m->postTokenRefresh(); break;
        }
        // Checked right after the call, with no wait: the failure comes synchronously, before any
        // busy signal, and it is the user-information failure whichever of the four calls was
        // made.
        QCOMPARE(rec.names(), QByteArrayList({ "getUserInfoFailure" }));
        QCOMPARE(rec.first("getUserInfoFailure").value(0).toString(), QStringLiteral(" "));
        // Gives a late request or signal time to show up; exactly one emission and no request at
        // all may be seen.
        waitQuiet();
        QCOMPARE(rec.emissions.size(), 1);
        QCOMPARE(m_server.requestCount(), 0);
    }

    // ---- user information ----

    void userInformation_data()
    {
        QTest::addColumn<QByteArray>("canned"); // empty: the server's own answer
        QTest::addColumn<QByteArrayList>("expectedSignals");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("server") << QByteArray() << QByteArrayList { "getUserInfoSuccess" }
                                << QStringList { "alice", Email, "100" };
        // A numeric wallet balance is not passed on: the third argument is empty, whereas the
        // server's own reply yields "100".
        QTest::newRow("balance as a number")
            << QByteArray(R"({"code":0,"data":{"username":"bob","email":"b@x","wallet":{"balance":120}}})")
            << QByteArrayList { "getUserInfoSuccess" } << QStringList { "bob", "b@x", "" };
        // Unlike the points balance, user information without data is still a success, with three
        // empty strings.
        QTest::newRow("no data") << QByteArray(R"({"code":0})") << QByteArrayList { "getUserInfoSuccess" }
                                 << QStringList { "", "", "" };
        // A nonzero code turns into the failure signal, whose single argument is the server's msg
        // text.
        QTest::newRow("refused") << QByteArray(R"({"code":7,"msg":"账号已停用"})")
                                 << QByteArrayList { "getUserInfoFailure" } << QStringList { "账号已停用" };
    }

    void userInformation()
    {
        QFETCH(QByteArray, canned);
        QFETCH(QByteArrayList, expectedSignals);
        QFETCH(QStringList, args);
        const QString token = useServerSession();
        if (!canned.isEmpty())
            m_server.answerWith(LocalApiServer::UserInfoPath, 200, canned);
        SignalRecorder rec(m);
        m->getWebUserInfo();
        QVERIFY(rec.waitFor(expectedSignals.first()));
        QCOMPARE(rec.names(), QByteArrayList({ "start_qProgressSig", "end_qProgressSig" }) + expectedSignals);
        QStringList got;
        // Every argument is turned into text so that all rows compare against one string list.
        for (const QVariant& v : rec.first(expectedSignals.first()))
            got << v.toString();
        QCOMPARE(got, args);

        const auto sent = m_server.requestsTo(LocalApiServer::UserInfoPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("GET"));
        // The request must be a GET carrying the stored token in a Token header, with a JSON
        // content type, no body and no query string.
        QCOMPARE(sent.first().header("Token"), token.toUtf8());
        QCOMPARE(sent.first().header("Content-Type"), QByteArray("application/json"));
        QVERIFY(sent.first().body.isEmpty());
        QVERIFY(sent.first().query.isEmpty());
    }

    // ---- points balance ----

    void pointsBalanceIsSetBeforeTheSignal_data()
    {
        QTest::addColumn<QByteArray>("canned");
        QTest::addColumn<int>("balance");
        QTest::newRow("server") << QByteArray() << 100;
        QTest::newRow("120") << QByteArray(R"({"code":0,"data":{"balance":120,"extra":"kept"}})") << 120;
        // JSON numbers are doubles; 120.0 is integral and so is taken as the balance 120.
        QTest::newRow("120.0") << QByteArray(R"({"code":0,"data":{"balance":120.0}})") << 120;
        QTest::newRow("in debt") << QByteArray(R"({"code":0,"data":{"balance":-5}})") << -5;
        // The largest int is still accepted; the next value up is refused in
        // successWithoutABalanceIsAFailure.
        QTest::newRow("largest") << QByteArray(R"({"code":0,"data":{"balance":2147483647}})") << 2147483647;
    }

    void pointsBalanceIsSetBeforeTheSignal()
    {
        QFETCH(QByteArray, canned);
        QFETCH(int, balance);
        useServerSession();
        if (!canned.isEmpty())
            m_server.answerWith(LocalApiServer::PointPath, 200, canned);
        // -1 marks the field as not yet written. seen starts at -2 so a slot that never ran shows
        // up as a different value.
        m->m_pointBalance = -1;
        int seen = -2;
        QJsonObject data;
        // The slot runs during the emission, on the same thread, so what it reads is the field's
        // value at the moment of the signal. This proves the balance is stored before
        // getPointSuccess is emitted.
        auto c = connect(m, &UserModule::getPointSuccess, this, [&](QJsonObject d) {
            seen = m->m_pointBalance;
            data = d;
        });
        SignalRecorder rec(m);
        m->getWebPoint();
        QVERIFY(rec.waitForAny(BalanceAnswers));
        // The lambda captures locals by reference, so it must not stay connected once this test
        // returns.
        disconnect(c);
        QCOMPARE(rec.names(), QByteArrayList({ "start_qProgressSig", "end_qProgressSig", "getPointSuccess" }));
        QCOMPARE(seen, balance);
        if (!canned.isEmpty())
            QCOMPARE(data, QJsonDocument::fromJson(canned).object().value("data").toObject());
    }

    void successWithoutABalanceIsAFailure_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Every row has code 0 but no usable integer balance: data absent or not an object,
        // balance absent or not a number, fractional, or one past the int range (2147483647 + 1
        // and -2147483648 - 1), or far beyond it.
        const QList<QPair<const char*, QByteArray>> bodies {
            { "no data", R"({"code":0,"msg":"ok"})" },
            { "data null", R"({"code":0,"data":null})" },
            { "data an array", R"({"code":0,"data":[{"balance":5}]})" },
            { "data a number", R"({"code":0,"data":5})" },
            { "no balance", R"({"code":0,"data":{"points":5}})" },
            { "balance null", R"({"code":0,"data":{"balance":null}})" },
            { "balance true", R"({"code":0,"data":{"balance":true}})" },
            { "balance as text", R"({"code":0,"data":{"balance":"120"}})" },
            { "balance 1.5", R"({"code":0,"data":{"balance":1.5}})" },
            { "balance past the largest", R"({"code":0,"data":{"balance":2147483648}})" },
            { "balance past the smallest", R"({"code":0,"data":{"balance":-2147483649}})" },
            { "balance 1e300", R"({"code":0,"data":{"balance":1e300}})" },
        };
        // Structured bindings over the pairs; newRow takes the const char* name as the row title.
        for (const auto& [name, body] : bodies)
            QTest::newRow(name) << body;
    }

    // Shown as 0, such a reply would tell the user that the account has nothing.
    void successWithoutABalanceIsAFailure()
    {
        QFETCH(QByteArray, body);
        useServerSession();
        m_server.answerWith(LocalApiServer::PointPath, 200, body);
        // 42 marks the earlier balance, which a failed reply must leave untouched.
        m->m_pointBalance = 42;
        SignalRecorder rec(m);
        m->getWebPoint();
        QVERIFY(rec.waitForAny(BalanceAnswers));
        QCOMPARE(rec.names(), QByteArrayList({ "start_qProgressSig", "end_qProgressSig", "getPointFailure" }));
        QCOMPARE(rec.first("getPointFailure").value(0).toString(), QStringLiteral("服务器的回复无法读取"));
        QCOMPARE(m->m_pointBalance, 42);
    }

    void pointsBalanceRefused()
    {
        useServerSession();
        // A refusal with a msg passes that text on and, as with an unreadable reply, keeps the
        // balance.
        m_server.answerWith(LocalApiServer::PointPath, 200, R"({"code":9,"msg":"稍后再试"})");
        m->m_pointBalance = 55;
        SignalRecorder rec(m);
        m->getWebPoint();
        QVERIFY(rec.waitForAny(BalanceAnswers));
        QCOMPARE(rec.names(), QByteArrayList({ "start_qProgressSig", "end_qProgressSig", "getPointFailure" }));
        QCOMPARE(rec.first("getPointFailure").value(0).toString(), QStringLiteral("稍后再试"));
        QCOMPARE(m->m_pointBalance, 55);
    }

    // ---- points history ----

    void pointLogAddress_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expectedTarget");
        // An empty argument means the first page: the request goes to the history path with no
        // query.
        QTest::newRow("empty: first page") << QString() << QString(LocalApiServer::PointLogPath);
        // A page given as a path is made absolute on this server by the test, and the request's
        // target must keep its page query.
        QTest::newRow("given page") << "api/v1/user/pointlog/?page=2" << QString(LocalApiServer::PointLogPath) + "?page=2";
    }

    void pointLogAddress()
    {
        QFETCH(QString, given);
        QFETCH(QString, expectedTarget);
        const QString token = useServerSession();
        SignalRecorder rec(m);
        m->getWebPointLog(given.isEmpty() ? given : m_server.url(given));
        QVERIFY(rec.waitForAny(HistoryAnswers));
        waitQuiet();
        // The history runs on its own manager: no busy expectedSignals.
        QCOMPARE(rec.names(), QByteArrayList({ "getPointLogSuccess" }));
        // requests() lists everything the server saw, so a size of one also shows that nothing
        // else was sent.
        const auto sent = m_server.requests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("GET"));
        QCOMPARE(sent.first().target(), expectedTarget);
        QCOMPARE(sent.first().header("Token"), token.toUtf8());
        QCOMPARE(sent.first().header("Content-Type"), QByteArray("application/json"));
    }

    void pointLogPagesFollowTheServer()
    {
        useServerSession();
        // Twelve entries with pages of ten give a first page of ten and a second of two, as
        // checked below.
        for (int i = 1; i <= 12; ++i)
            m_server.addPointLog(Email, QStringLiteral("entry %1").arg(i), i, QStringLiteral("2024-05-01T10:00:00Z"));
        SignalRecorder rec(m);
        m->getWebPointLog(QString());
        QVERIFY(rec.waitFor("getPointLogSuccess"));
        const QJsonObject first = rec.last("getPointLogSuccess").value(0).toJsonObject();
        QCOMPARE(first.value("results").toArray().size(), 10);
        // Newest first: the last entry added heads the first page.
        QCOMPARE(first.value("results").toArray().first().toObject().value("remarks").toString(), QStringLiteral("entry 12"));
        const QString next = first.value("next").toString();
        // The next link is an absolute URL on the same server, with page=2.
        QCOMPARE(next, m_server.url(LocalApiServer::PointLogPath) + "?page=2");

        m->getWebPointLog(next);
        QVERIFY(rec.waitFor("getPointLogSuccess", 2));
        const QJsonObject second = rec.last("getPointLogSuccess").value(0).toJsonObject();
        QCOMPARE(second.value("results").toArray().size(), 2);
        // On the last page, next is JSON null.
        QVERIFY(second.value("next").isNull());
    }

    void laterPointLogRequestSupersedesEarlier_data()
    {
        QTest::addColumn<bool>("earlierAnsweredFirst");
        QTest::newRow("earlier answered last") << false;
        QTest::newRow("earlier answered first") << true;
    }

    // The page shown again asks for its first page anew while an earlier page is on its
    // way: only the later request's reply may reach it, whichever comes first.
    void laterPointLogRequestSupersedesEarlier()
    {
        QFETCH(bool, earlierAnsweredFirst);
        useServerSession();
        for (int i = 1; i <= 12; ++i)
            m_server.addPointLog(Email, QStringLiteral("entry %1").arg(i), i, QStringLiteral("2024-05-01T10:00:00Z"));
        const auto historyRequests = [this] { return m_server.requestsTo(LocalApiServer::PointLogPath).size(); };
        SignalRecorder rec(m);
        {
            // The test relies on the gate holding back the replies on the history path until
            // openOne or open releases them, so both requests can be put in flight first. Its
            // scope ends before the final checks.
            ReplyGate gate(m_server, LocalApiServer::PointLogPath);
            m->getWebPointLog(m_server.url(LocalApiServer::PointLogPath) + "?page=2");
            // QTRY_COMPARE polls until the server has seen the page-2 request, fixing the order of
            // the two requests before the second is made.
            QTRY_COMPARE(historyRequests(), 1);
            m->getWebPointLog(QString());
            QTRY_COMPARE(historyRequests(), 2);
            if (earlierAnsweredFirst) {
                // Releases the earlier page-2 reply alone. The module must then still await one
                // reply and emit nothing, so the earlier reply was dropped.
                gate.openOne(0);
                QTRY_COMPARE(quillcast_test::historyRepliesAwaited(m), 1);
                QCOMPARE(rec.emissions.size(), 0);
            }
            gate.open();
            QVERIFY(rec.waitFor("getPointLogSuccess"));
            // No reply is left pending once the later one has been handled.
            QTRY_COMPARE(quillcast_test::historyRepliesAwaited(m), 0);
        }
        QCOMPARE(rec.names(), QByteArrayList { "getPointLogSuccess" });
        const QJsonArray rows = rec.first("getPointLogSuccess").value(0).toJsonObject().value("results").toArray();
        QCOMPARE(rows.size(), 10); // the first page, not the second's two entries
    }

    void pointLogReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("outcome");
        QTest::addColumn<QString>("text");
        const QString unreadable = QStringLiteral("服务器的回复无法读取");
        // Rows: without a code, a reply is unreadable even when it has a msg. A code with an empty
        // msg yields the text that names the code. A JSON array or HTML is unreadable. Only code 0
        // succeeds.
        QTest::newRow("no code, no msg") << QByteArray(R"({"data":{"results":[]}})") << QByteArray("getPointLogFailure")
                                         << unreadable;
        QTest::newRow("no code, msg") << QByteArray(R"({"msg":"无记录"})") << QByteArray("getPointLogFailure") << unreadable;
        QTest::newRow("code, empty msg") << QByteArray(R"({"code":2,"msg":""})") << QByteArray("getPointLogFailure")
                                         << "服务器拒绝了请求(代码 2)";
        QTest::newRow("not an object") << QByteArray("[1,2]") << QByteArray("getPointLogFailure") << unreadable;
        QTest::newRow("html") << QByteArray("<html></html>") << QByteArray("getPointLogFailure") << unreadable;
        // The text column is unused for the success row.
        QTest::newRow("code 0") << QByteArray(R"({"code":0,"data":{"results":[],"next":null}})")
                                << QByteArray("getPointLogSuccess") << "";
    }

    // Every reply is heard of: a page that hears nothing keeps waiting for rows.
    void pointLogReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, outcome);
        QFETCH(QString, text);
        useServerSession();
        m_server.answerWith(LocalApiServer::PointLogPath, 200, body);
        SignalRecorder rec(m);
        m->getWebPointLog(QString());
        QVERIFY(rec.waitForAny(HistoryAnswers));
        waitQuiet();
        QCOMPARE(rec.names(), QByteArrayList { outcome });
        // The text is compared only for failures; a success row has no message to check.
        if (outcome == "getPointLogFailure")
            QCOMPARE(rec.first(outcome).value(0).toString(), text);
    }

    void pointLogTransportErrorIsItsOwnFailure_data()
    {
        QTest::addColumn<int>("misbehaviour");
        // HTTP error statuses and a dropped connection; each must give a failure with some
        // non-empty text, whose wording is not pinned.
        QTest::newRow("HTTP 500") << int(LocalApiServer::Misbehaviour::Http500);
        QTest::newRow("HTTP 403") << int(LocalApiServer::Misbehaviour::Http403);
        QTest::newRow("dropped") << int(LocalApiServer::Misbehaviour::DropConnection);
    }

    void pointLogTransportErrorIsItsOwnFailure()
    {
        QFETCH(int, misbehaviour);
        useServerSession();
        // Only the history path misbehaves; other paths answer normally.
        m_server.misbehave(LocalApiServer::Misbehaviour(misbehaviour), LocalApiServer::PointLogPath);
        SignalRecorder rec(m);
        m->getWebPointLog(QString());
        QVERIFY(rec.waitForAny(HistoryAnswers));
        waitQuiet();
        QCOMPARE(rec.names(), QByteArrayList({ "getPointLogFailure" }));
        QVERIFY(!rec.first("getPointLogFailure").value(0).toString().isEmpty());
    }

    void foreignNextPageIsNotFollowed()
    {
        // A second server at another origin; its request count must stay at zero.
        LocalApiServer foreign;
        QVERIFY(foreign.start());
        useServerSession();
        // Fifteen entries so the first page has a next link to rewrite.
        for (int i = 0; i < 15; ++i)
            m_server.addPointLog(Email, QStringLiteral("e"), 1);
        // The server now roots its next links at the foreign server, so the module receives a link
        // to another origin.
        m_server.setNextPageRoot(foreign.rootUrl());

        SignalRecorder rec(m);
        // QTest::ignoreMessage also makes the test fail if no warning matching the pattern is
        // logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("next page outside the web API"));
        m->getWebPointLog(QString());
        QVERIFY(rec.waitFor("getPointLogSuccess"));
        const QJsonObject page = rec.last("getPointLogSuccess").value(0).toJsonObject();
        QVERIFY(page.value("next").isNull()); // paging ends as on the last page
        QCOMPARE(page.value("results").toArray().size(), 10);

        // Asked for directly, the foreign page is refused as well.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("outside the web API refused"));
        // A foreign page asked for directly ends in a failure signal and a warning instead of a
        // request.
        m->getWebPointLog(foreign.url(LocalApiServer::PointLogPath) + "?page=2");
        QVERIFY(rec.waitFor("getPointLogFailure"));
        // Same host, another port or scheme: still another origin.
        const QUrl own(m_server.rootUrl());
        // Each URL differs from the own root in one part only: the port (whichever of 1 and 2 is
        // not the own port), the scheme, or the host name written as localhost. Each must be
        // refused with a warning.
        for (const QString& other : { QStringLiteral("http://127.0.0.1:%1/api/v1/user/pointlog/").arg(own.port() == 1 ? 2 : 1),
                                      QStringLiteral("https://127.0.0.1:%1/api/v1/user/pointlog/").arg(own.port()),
                                      QStringLiteral("http://localhost:%1/api/v1/user/pointlog/").arg(own.port()) }) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("outside the web API refused"));
            m->getWebPointLog(other);
        }
        QVERIFY(quillcast_test::sendLaterRequest(m, m_server));
        // After all of this, the foreign server saw nothing, and the own server saw exactly one
        // history request, the first page.
        QCOMPARE(foreign.requestCount(), 0);
        QCOMPARE(m_server.requestsTo(LocalApiServer::PointLogPath).size(), 1);
        // Restores next links to the own server's root.
        m_server.setNextPageRoot(QString());
    }

    // ---- sign-up ----

    void signUpThenLogIn()
    {
        const QString email = QStringLiteral("new@quillcast.example");
        SignalRecorder rec(m);
        // The code request sends just the name and email; the server records the mailed code,
        // which the test reads back.
        m->getRegisterCode(QStringLiteral("newbie"), email);
        QVERIFY(rec.waitFor("getRegisterCodeSuccess"));
        const QString code = m_server.mailedCode(email);
        QVERIFY(!code.isEmpty());
        QCOMPARE(m_server.requestsTo(LocalApiServer::RegisterCodePath).first().json(),
                 QJsonObject({ { "username", "newbie" }, { "email", email } }));

        // The sign-up body adds the mailed code under "mailcode" and the invitation under
        // "invite".
        m->emailRegister(QStringLiteral("newbie"), email, code, QStringLiteral("pw!"), QStringLiteral("INV1"));
        QVERIFY(rec.waitFor("emailRegisterCodeSuccess"));
        QVERIFY(!m->isLoggedIn()); // sign-up does not log in
        QCOMPARE(m_server.requestsTo(LocalApiServer::RegisterPath).first().json(),
                 QJsonObject({ { "username", "newbie" }, { "email", email }, { "mailcode", code },
                               { "password", "pw!" }, { "invite", "INV1" } }));

        m->login(email, QStringLiteral("pw!"));
        QVERIFY(rec.waitFor("loginSuccess"));
        m->getWebUserInfo();
        QVERIFY(rec.waitFor("getUserInfoSuccess"));
        QCOMPARE(rec.first("getUserInfoSuccess").value(0).toString(), QStringLiteral("newbie"));
        // Every request is wrapped in the busy pair. Only the log-in adds UpdataDataSig, and
        // sign-up itself emits nothing that logs in.
        QCOMPARE(rec.names(),
                 QByteArrayList({ "start_qProgressSig", "end_qProgressSig", "getRegisterCodeSuccess",
                                  "start_qProgressSig", "end_qProgressSig", "emailRegisterCodeSuccess",
                                  "start_qProgressSig", "end_qProgressSig", "loginSuccess", "UpdataDataSig",
                                  "start_qProgressSig", "end_qProgressSig", "getUserInfoSuccess" }));
        // Of all requests in this test, only user information carries a Token header; code,
        // sign-up and log-in never do.
        for (const auto& r : m_server.requests())
            QCOMPARE(r.hasHeader("Token"), r.path == QLatin1String(LocalApiServer::UserInfoPath));
    }

    void signUpRefusals()
    {
        const QString email = QStringLiteral("late@quillcast.example");
        SignalRecorder rec(m);
        // A malformed address ends in a failure carrying the module's address-format message.
        m->getRegisterCode(QStringLiteral("x"), QStringLiteral("not-an-address"));
        QVERIFY(rec.waitFor("getRegisterCodeFailure"));
        QCOMPARE(rec.first("getRegisterCodeFailure").value(0).toString(), QStringLiteral("邮箱格式不正确"));

        m->getRegisterCode(QStringLiteral("x"), email);
        QVERIFY(rec.waitFor("getRegisterCodeSuccess"));
        // A wrong code makes the sign-up fail, and no account may be created for the email.
        m->emailRegister(QStringLiteral("x"), email, QStringLiteral("0000000"), QStringLiteral("pw"), QString());
        QVERIFY(rec.waitFor("emailRegisterFailure"));
        QCOMPARE(rec.first("emailRegisterFailure").value(0).toString(), QStringLiteral("验证码错误"));
        QVERIFY(!m_server.hasUser(email));
    }

    // ---- token refresh ----

    void tokenRefreshReplacesTheToken()
    {
        const QString old = useServerSession();
        SignalRecorder rec(m);
        m->postTokenRefresh();
        QVERIFY(rec.waitFor("tokenRefreshSuccess"));
        QCOMPARE(rec.names(), QByteArrayList({ "start_qProgressSig", "end_qProgressSig", "tokenRefreshSuccess" }));
        const auto sent = m_server.requestsTo(LocalApiServer::TokenRefreshPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        // The refresh is a POST carrying the current token, with a body of exactly the three
        // device keys.
        QCOMPARE(sent.first().header("Token"), old.toUtf8());
        QCOMPARE(sent.first().json().keys(), QStringList({ "client_type", "device_name", "device_uuid" }));

        // The new token replaces the old one in storage and is one the server accepts.
        const QString fresh = m->readAuthToken();
        QVERIFY(fresh != old);
        QVERIFY(m_server.isValidToken(fresh));
        QVERIFY(!m->isLoggedIn()); // the state is not the refresh's business
        rec.clear();
        m->getWebPoint();
        QVERIFY(rec.waitForAny(BalanceAnswers));
        QCOMPARE(rec.names(), QByteArrayList({ "start_qProgressSig", "end_qProgressSig", "getPointSuccess" }));
        // The next authenticated request must use the new token.
        QCOMPARE(m_server.requestsTo(LocalApiServer::PointPath).first().header("Token"), fresh.toUtf8());
    }

    void tokenRefreshFailedKeepsTheToken_data()
    {
        QTest::addColumn<QByteArray>("canned");
        QTest::addColumn<QString>("text");
        // A refusal passes its msg on; a success without a usable token gives the fixed no-token
        // text, as the log-in does.
        QTest::newRow("refused") << QByteArray(R"({"code":12,"msg":"no"})") << "no";
        QTest::newRow("no token") << QByteArray(R"({"code":0,"msg":"ok"})") << "服务器没有回复令牌";
        QTest::newRow("empty token") << QByteArray(R"({"code":0,"token":""})") << "服务器没有回复令牌";
    }

    void tokenRefreshFailedKeepsTheToken()
    {
        QFETCH(QByteArray, canned);
        QFETCH(QString, text);
        const QString old = useServerSession();
        // The stored encrypted value is taken before the request so it can be compared byte for
        // byte afterwards.
        const QString stored = programSettings().value(TokenKey).toString();
        m_server.answerWith(LocalApiServer::TokenRefreshPath, 200, canned);
        SignalRecorder rec(m);
        m->postTokenRefresh();
        QVERIFY(rec.waitFor("tokenRefreshFailure"));
        QCOMPARE(rec.names(), QByteArrayList({ "start_qProgressSig", "end_qProgressSig", "tokenRefreshFailure" }));
        QCOMPARE(rec.first("tokenRefreshFailure").value(0).toString(), text);
        QCOMPARE(m->readAuthToken(), old);
        QCOMPARE(programSettings().value(TokenKey).toString(), stored);
    }

    void refusedRepliesCarryTheServersMessage_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("failure");
        QTest::addColumn<QByteArray>("success");
        // One row per request kind that reports refusals; the success column lets the wait below
        // end on either outcome.
        QTest::newRow("mailed code") << 0 << QString(LocalApiServer::RegisterCodePath) << QByteArray("getRegisterCodeFailure")
                                     << QByteArray("getRegisterCodeSuccess");
        QTest::newRow("sign-up") << 1 << QString(LocalApiServer::RegisterPath) << QByteArray("emailRegisterFailure")
                                 << QByteArray("emailRegisterCodeSuccess");
        QTest::newRow("points") << 2 << QString(LocalApiServer::PointPath) << QByteArray("getPointFailure")
                                << QByteArray("getPointSuccess");
    }

    void refusedRepliesCarryTheServersMessage()
    {
        QFETCH(int, operation);
        QFETCH(QString, path);
        QFETCH(QByteArray, failure);
        QFETCH(QByteArray, success);
        useServerSession();
        // A refusal without msg must still produce text, formed from the code: -5 here.
        m_server.answerWith(path, 200, R"({"code":-5})"); // no "msg": the refusal says its code
        SignalRecorder rec(m);
        switch (operation) {
        case 0: m->getRegisterCode("a", "a@b"); break;
        case 1: m->emailRegister("a", "a@b", "1", "p", ""); break;
        case 2: m->getWebPoint(); break;
        }
        // Waiting for either outcome lets a wrong success fail at the comparison instead of timing
        // out.
        QVERIFY(rec.waitForAny({ failure, success }));
        QCOMPARE(rec.names(), QByteArrayList({ "start_qProgressSig", "end_qProgressSig", failure }));
        QCOMPARE(rec.first(failure).value(0).toString(), QStringLiteral("服务器拒绝了请求(代码 -5)"));
    }

    void parsedReplyHelpers()
    {
        // A token that is not a string gives an empty result, the same as no token.
        QCOMPARE(UserModule::parseTokenFromResponse(replyOf(R"({"token":"t"})")), QStringLiteral("t"));
        QCOMPARE(UserModule::parseTokenFromResponse(replyOf(R"({"token":5})")), QString());
        QCOMPARE(UserModule::parseErrorMessageFromResponse(replyOf(R"({"msg":"m"})")), QStringLiteral("m"));
        // A null msg gives an empty string; QString's == makes null and empty compare equal.
        QCOMPARE(UserModule::parseErrorMessageFromResponse(replyOf(R"({"msg":null})")), QString());
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QUILLCAST_TEST_MAIN(TestAccountRequests)
#include "tst_accountrequests.moc"
