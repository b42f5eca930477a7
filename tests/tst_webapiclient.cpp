#include "LaterRequest.h"
#include "LocalApiServer.h"
#include "PeakMemory.h"
#include "QuillcastTestMain.h"
#include "ReplyGate.h"
#include "SignalRecorder.h"
#include "SlowHttpServer.h"
#include "StreamingHttpServer.h"
#include "UserModule.h"
#include "UserModuleTesting.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMap>
#include <QSslConfiguration>
#include <QSysInfo>

using quillcast_test::discardUserModule;
using quillcast_test::programSettings;
using quillcast_test::restartUserModule;
using quillcast_test::ScopedTransferLimits;
using quillcast_test::sendLaterRequest;

namespace {
const QString TokenKey = QStringLiteral("user_info/authToken");

// How long a reply as large as the shipped limits may take to reach the client and be taken
// from its buffers: sent without a length, 256 MiB take 3 s here, 6 s in the sanitizer build
// beside as many busy processes as processors.
constexpr int ShippedLimitReplyMs = 30000;

// The resident memory of one step is measured where the system tells it, but not under the
// sanitizers, whose allocator keeps what is freed for a while.
#if defined(Q_OS_LINUX) && !defined(__SANITIZE_ADDRESS__)
#define MEASURES_RESIDENT_MEMORY 1
#else
#define MEASURES_RESIDENT_MEMORY 0
#endif

// A reply up to the text of its message, which a test makes go on and on or trickle. (Not a
// raw string: moc 6.4 loses its way in one that begins or ends with a quote, and then finds
// no test class.)
const char* const MessageHead = "{\"code\":0,\"msg\":\"";

// Tokens no server should send: each is refused as a whole. The header line that carries
// a token is "Token: ", the token and CR LF; servers refuse lines over 8 KiB (8192 bytes).
QList<QPair<const char*, QString>> unusableTokens()
{
    return {
        { "control characters", QStringLiteral("abc\r\nX-Injected: yes\x01") },
        { "8184 bytes: the header line one byte over", QString(8184, u'a') },
        { "8192 bytes: the token alone 8 KiB", QString(8192, u'a') },
        { "8184 bytes of UTF-8 in 2728 characters", QString(2728, u'令') },
        { "a megabyte", QString(1024 * 1024, u'a') },
        { "space before", QStringLiteral(" abc") },
        { "space after", QStringLiteral("abc ") },
        { "one space", QStringLiteral(" ") },
    };
}
}

class TestWebApiClient : public QObject
{
    Q_OBJECT

private:
    LocalApiServer m_server;

    void logInThroughServer(UserModule* module)
    {
        m_server.createUser(QStringLiteral("core@quillcast.example"), QStringLiteral("pw"));
        SignalRecorder rec(module);
        module->login(QStringLiteral("core@quillcast.example"), QStringLiteral("pw"));
        QVERIFY(rec.waitFor("UpdataDataSig"));
        QVERIFY(module->isLoggedIn());
    }

    // The signals that end one request of each kind, and the path it goes to.
    struct RequestKind
    {
        QByteArray success;
        QByteArray failure;
        const char* path;
    };
    static RequestKind requestKind(const QString& request)
    {
        static const QMap<QString, RequestKind> kinds {
            { "login", { "loginSuccess", "loginFailure", LocalApiServer::LoginPath } },
            { "mailed code", { "getRegisterCodeSuccess", "getRegisterCodeFailure", LocalApiServer::RegisterCodePath } },
            { "sign-up", { "emailRegisterCodeSuccess", "emailRegisterFailure", LocalApiServer::RegisterPath } },
            { "user information", { "getUserInfoSuccess", "getUserInfoFailure", LocalApiServer::UserInfoPath } },
            { "token refresh", { "tokenRefreshSuccess", "tokenRefreshFailure", LocalApiServer::TokenRefreshPath } },
            { "points", { "getPointSuccess", "getPointFailure", LocalApiServer::PointPath } },
            { "points history", { "getPointLogSuccess", "getPointLogFailure", LocalApiServer::PointLogPath } },
            { "translation", { "translationCompleted", "translationCompleted", LocalApiServer::TranslationPath } },
        };
        return kinds.value(request);
    }
    static QStringList requestNames()
    {
        return { "login", "mailed code", "sign-up", "user information", "token refresh", "points", "points history",
                 "translation" };
    }

    // A fresh token of the account `email`, made on the server at first use.
    QString tokenOf(const QString& email)
    {
        return m_server.hasUser(email) ? m_server.issueToken(email) : m_server.createUser(email, "pw");
    }

    // A success of any kind (everything each would carry), padded with spaces to `size` bytes.
    static QByteArray successBodyOf(qint64 size)
    {
        QByteArray body = R"({"code":0,"msg":"ok","token":"fresh-token","data":{"balance":5,"username":"u",)"
                          R"("email":"e@x","wallet":{"balance":"5"},"results":[],"next":null,"translated_text":{"0":"hi"}}})";
        body.insert(body.size() - 1, QByteArray(qMax<qint64>(0, size - body.size()), ' '));
        return body;
    }

    // Replies as the web API sends them, and in the two encodings the client accepts.
    static constexpr ReplyCompression Compressions[] = { ReplyCompression::None, ReplyCompression::Gzip,
                                                         ReplyCompression::Brotli };
    // ", gzip", ", br", or nothing for a row of a reply sent uncompressed.
    static QByteArray rowSuffix(ReplyCompression compression)
    {
        const QByteArray name = encodingName(compression);
        return name.isEmpty() ? name : ", " + name;
    }

    // The server's one reply went in that encoding. It records the encoding once the reply is
    // written, which may come just after the client has read it.
    void expectSentIn(ReplyCompression compression)
    {
        QVERIFY(QTest::qWaitFor([this] { return !m_server.replyEncodings().isEmpty(); }, LocalApiServer::LargeReplyMs));
        QCOMPARE(m_server.replyEncodings(), QList<QByteArray> { encodingName(compression) });
    }

    // Sends `request` with a session held (but for the log-in), the server answering it once
    // with `body`; returns the text that its failure signal carries.
    QString failureTextOf(const QString& request, const QByteArray& body)
    {
        const RequestKind kind = requestKind(request);
        UserModule* module = UserModule::instance();
        module->signOut();
        const QString email = QStringLiteral("refusal@quillcast.example");
        const QString held = tokenOf(email);
        if (request != "login")
            module->saveAuthToken(held);
        m_server.answerWith(kind.path, 200, body, "application/json", 1);
        SignalRecorder rec(module);
        send(module, request, email);
        if (!rec.waitFor(kind.failure, 1, LocalApiServer::LargeReplyMs))
            return QStringLiteral("<no %1: %2>").arg(QString(kind.failure), QString(rec.names().join(' ')));
        return rec.first(kind.failure).value(request == "translation" ? 2 : 0).toString();
    }

    // One request of each kind, named as in the tables below.
    static void send(UserModule* module, const QString& request, const QString& email = QString())
    {
        if (request == "login") module->login(email, QStringLiteral("pw"));
        else if (request == "mailed code") module->getRegisterCode(QStringLiteral("n"), QStringLiteral("n@quillcast.example"));
        else if (request == "sign-up") module->emailRegister("n", "n@quillcast.example", "1", "pw", "");
        else if (request == "user information") module->getWebUserInfo();
        else if (request == "token refresh") module->postTokenRefresh();
        else if (request == "points") module->getWebPoint();
        else if (request == "points history") module->getWebPointLog(QString());
        else if (request == "translation") module->toTranslation("mysrt", "zh", "en", QJsonObject { { "0", "你好" } });
        else QFAIL(qPrintable("unknown request " + request));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        UserModule::setWebRootUrl(m_server.rootUrl());
    }

    void init()
    {
        m_server.behave();
        m_server.clearRequests();
    }

    // The program's first start, with an empty settings store.
    void firstStartWithEmptyStoreIsLoggedOut()
    {
        discardUserModule();
        programSettings().remove(TokenKey);
        UserModule* module = UserModule::instance();
        QVERIFY(!module->isLoggedIn());
        QCOMPARE(module->readAuthToken(), QString());
        QVERIFY(!programSettings().contains(TokenKey));
    }

    void instanceIsOneObject()
    {
        discardUserModule();
        QObject a, b;
        UserModule* first = UserModule::instance(&a);
        QCOMPARE(UserModule::instance(&b), first);
        QCOMPARE(UserModule::instance(nullptr), first);
        QCOMPARE(first->parent(), &a); // the parent of the call that built it; later ones are ignored
        // `a` would take the module with it; later cases build their own.
        discardUserModule();
    }

    void endpointsFollowTheRoot()
    {
        const QString root = m_server.rootUrl();
        QCOMPARE(UserModule::WEB_ROOT_URL, root);
        QCOMPARE(UserModule::LOGIN_API_URL, root + "api/v2/user/login/");
        QCOMPARE(UserModule::REGISTER_GETCODE_API_URL, root + "api/v1/user/mailcode/");
        QCOMPARE(UserModule::REGISTER_API_URL, root + "api/v2/user/signin/");
        QCOMPARE(UserModule::GET_U_INFO_API_URL, root + "api/v2/user/user/");
        QCOMPARE(UserModule::TokenRefresh_API_URL, root + "api/v2/user/token/refresh/");
        QCOMPARE(UserModule::POINT_U_API_URL, root + "api/v1/user/point/");
        QCOMPARE(UserModule::POINTLOG_U_API_URL, root + "api/v1/user/pointlog/");
        QCOMPARE(UserModule::Translation_API_URL, root + "api/v1/shop/utils/translation/");
    }

    void deviceIdentity_data()
    {
        QTest::addColumn<QByteArray>("machineId");
        QTest::addColumn<QString>("productType");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no machine id") << QByteArray() << "debian" << "quillcastdeviceidfallback110";
        QTest::newRow("machine id") << QByteArray("\x01\xab\xff", 3) << "macos" << "01abff_macos";
    }

    void deviceIdentity()
    {
        QFETCH(QByteArray, machineId);
        QFETCH(QString, productType);
        QFETCH(QString, expected);
        QCOMPARE(UserModule::deviceUuidFor(machineId, productType, QStringLiteral("110")), expected);
    }

    void deviceIdentityOfThisMachine()
    {
        const QString uuid = UserModule::instance()->create_device_uuid();
        if (QSysInfo::machineUniqueId().isEmpty()) {
            QCOMPARE(uuid.size(), 28);
            QVERIFY(uuid.endsWith(QLatin1String("110")));
        } else {
            QCOMPARE(uuid, QString::fromLatin1(QSysInfo::machineUniqueId().toHex()) + "_" + QSysInfo::productType());
        }
    }

    void tokenScramble_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        // Stored forms computed independently (SHA-256 key stream XOR, standard Base64).
        QTest::newRow("short") << "abc" << "k" << "4zag";
        QTest::newRow("longer than the key stream")
            << "0123456789abcdef0123456789abcdef0123" << "quillcastdeviceidfallback110"
            << "f52RPIuZEgXAw/UyynYa+vXKRpks+C52p0maLt42tpB/nZE8";
        QTest::newRow("non-ASCII") << QString::fromUtf8("令牌✓") << "01ab_debian" << "AXaw8F/2x7Qm";
        QTest::newRow("empty") << "" << "k" << "";
    }

    void tokenScramble()
    {
        QFETCH(QString, token);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QCOMPARE(UserModule::encryptToken(token, key), stored);
        QCOMPARE(UserModule::decryptToken(stored, key), token);
        if (!token.isEmpty())
            QVERIFY(UserModule::decryptToken(stored, key + "x") != token);
    }

    void storedTokenIsRestoredAtStart()
    {
        UserModule* module = UserModule::instance();
        module->saveAuthToken(QStringLiteral("restored-token"));
        QCOMPARE(programSettings().value(TokenKey).toString(),
                 UserModule::encryptToken(QStringLiteral("restored-token"), module->create_device_uuid()));

        module = restartUserModule();
        QVERIFY(module->isLoggedIn());
        QCOMPARE(module->readAuthToken(), QStringLiteral("restored-token"));

        // An authenticated request carries the restored token, bare.
        SignalRecorder rec(module);
        module->getWebPoint();
        QVERIFY(rec.waitFor("end_qProgressSig"));
        const auto sent = m_server.requestsTo(LocalApiServer::PointPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().header("Token"), QByteArray("restored-token"));
    }

    void storeWithoutKeyStartsLoggedOut()
    {
        UserModule::instance()->saveAuthToken(QStringLiteral("x"));
        programSettings().remove(TokenKey);
        UserModule* module = restartUserModule();
        QVERIFY(!module->isLoggedIn());
        QCOMPARE(module->readAuthToken(), QString());
    }

    void unusableStoredTokenStillStartsLoggedIn_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("loggedIn");
        const QString written = UserModule::encryptToken(QStringLiteral("restored-token"), QStringLiteral("01ab_other"));
        QTest::newRow("written under another device identity") << written << true;
        QString changed = written;
        changed[0] = changed[0] == u'A' ? u'B' : u'A';
        QTest::newRow("damaged: first character changed") << changed << true;
        QTest::newRow("damaged: cut short") << written.left(7) << true;
        QTest::newRow("not Base64 at all") << "%%% token? %%%" << true;
        QTest::newRow("decodes to nothing") << "====" << false;
    }

    // The store is not validated: whatever decodes to a non-empty text is taken as the
    // session, and only the server's later rejection tells otherwise.
    void unusableStoredTokenStillStartsLoggedIn()
    {
        QFETCH(QString, stored);
        QFETCH(bool, loggedIn);
        discardUserModule();
        programSettings().setValue(TokenKey, stored);
        UserModule* module = UserModule::instance();
        QCOMPARE(module->isLoggedIn(), loggedIn);
        QCOMPARE(module->readAuthToken().isEmpty(), !loggedIn);
        QVERIFY(module->readAuthToken() != QStringLiteral("restored-token"));
        QCOMPARE(programSettings().value(TokenKey).toString(), stored); // nothing rewritten at start
    }

    void signOutStoresEmptyAndNextStartIsLoggedOut()
    {
        UserModule* module = UserModule::instance();
        logInThroughServer(module);

        SignalRecorder rec(module);
        module->signOut();
        QCOMPARE(rec.names(), QByteArrayList({ "signOutSuccess", "UpdataDataSig" }));
        QVERIFY(!module->isLoggedIn());
        QVERIFY(programSettings().contains(TokenKey));
        QCOMPARE(programSettings().value(TokenKey).toString(), QString());

        module = restartUserModule();
        QVERIFY(!module->isLoggedIn());
        QCOMPARE(m_server.requestCount(), 1); // the log-in alone: sign-out sends nothing
    }

    void transportErrorsReachOnlyTheSharedSignals_data()
    {
        QTest::addColumn<int>("misbehaviour");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("HTTP 500") << int(LocalApiServer::Misbehaviour::Http500) << QByteArray("net_errorFailure")
                                  << "\nstatusCode:500\n";
        QTest::newRow("HTTP 403") << int(LocalApiServer::Misbehaviour::Http403) << QByteArray("net_error403Failure")
                                  << "";
        QTest::newRow("dropped connection") << int(LocalApiServer::Misbehaviour::DropConnection)
                                            << QByteArray("net_errorFailure") << "\nstatusCode:200\n";
    }

    void transportErrorsReachOnlyTheSharedSignals()
    {
        QFETCH(int, misbehaviour);
        QFETCH(QByteArray, signal);
        QFETCH(QString, prefix);
        UserModule* module = UserModule::instance();
        module->signOut();
        m_server.misbehave(LocalApiServer::Misbehaviour(misbehaviour), LocalApiServer::LoginPath);

        SignalRecorder rec(module);
        module->login(QStringLiteral("a@b.example"), QStringLiteral("pw"));
        QVERIFY(rec.waitFor(signal));
        // Nothing may follow: a later request's signals come next.
        QVERIFY(sendLaterRequest(module, m_server));
        QVERIFY(rec.waitFor("getRegisterCodeSuccess"));
        QCOMPARE(rec.names(), QByteArrayList({ "start_qProgressSig", "end_qProgressSig", signal, "start_qProgressSig",
                                               "end_qProgressSig", "getRegisterCodeSuccess" }));
        const QString text = rec.first(signal).value(0).toString();
        QVERIFY2(text.startsWith(prefix), qPrintable(text));
        QVERIFY2(text.size() > prefix.size(), "the reply's error string follows");
        QVERIFY(!module->isLoggedIn());
    }

    void http403TextIsTheErrorStringAlone()
    {
        UserModule* module = UserModule::instance();
        module->saveAuthToken(QStringLiteral("not-known-to-the-server"));
        SignalRecorder rec(module);
        module->getWebUserInfo(); // the server itself answers 403 to an unknown token
        QVERIFY(rec.waitFor("net_error403Failure"));
        QCOMPARE(rec.names(), QByteArrayList({ "start_qProgressSig", "end_qProgressSig", "net_error403Failure" }));
        QVERIFY(!rec.first("net_error403Failure").value(0).toString().startsWith(QLatin1Char('\n')));
        QVERIFY(!rec.first("net_error403Failure").value(0).toString().isEmpty());
    }

    void replyToAnotherAddressEmitsOnlyEnd()
    {
        UserModule* module = UserModule::instance();
        module->saveAuthToken(m_server.createUser(QStringLiteral("t@quillcast.example"), QStringLiteral("pw")));
        SignalRecorder rec(module);
        module->toTranslation(QStringLiteral("mysrt"), QStringLiteral("zh"), QStringLiteral("en"),
                              QJsonObject { { QStringLiteral("0"), QStringLiteral("你好") } });
        QVERIFY(rec.waitFor("translationCompleted"));
        QVERIFY(sendLaterRequest(module, m_server));
        QVERIFY(rec.waitFor("getRegisterCodeSuccess"));
        // The shared handling adds only the end of the busy state; the rest is the request's own.
        QCOMPARE(rec.names(), QByteArrayList({ "end_qProgressSig", "translationCompleted", "start_qProgressSig",
                                               "end_qProgressSig", "getRegisterCodeSuccess" }));
    }

    void requestBodyIsIndentedJson()
    {
        UserModule* module = UserModule::instance();
        SignalRecorder rec(module);
        module->login(QStringLiteral("a@b.example"), QStringLiteral("pw"));
        QVERIFY(rec.waitFor("UpdataDataSig"));
        const auto sent = m_server.requestsTo(LocalApiServer::LoginPath);
        QCOMPARE(sent.size(), 1);
        const LocalApiServer::Request& r = sent.first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(r.body, QJsonDocument(r.json()).toJson(QJsonDocument::Indented));
        QVERIFY(r.body.contains("\n    \""));
    }

    void httpsWithTrustedTestCertificate()
    {
        LocalApiServer secure(LocalApiServer::Scheme::Https);
        QVERIFY2(secure.start(), qPrintable(secure.errorString()));
        secure.createUser(QStringLiteral("tls@quillcast.example"), QStringLiteral("pw"), QStringLiteral("tls"));
        const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration::setDefaultConfiguration(LocalApiServer::trustingSslConfiguration());
        UserModule::setWebRootUrl(secure.rootUrl());

        UserModule* module = UserModule::instance();
        SignalRecorder rec(module);
        module->login(QStringLiteral("tls@quillcast.example"), QStringLiteral("pw"));
        const bool answered = rec.waitFor("UpdataDataSig");

        QSslConfiguration::setDefaultConfiguration(saved);
        UserModule::setWebRootUrl(m_server.rootUrl());
        QVERIFY2(answered, rec.names().join(' ').constData());
        QCOMPARE(rec.names(), QByteArrayList({ "start_qProgressSig", "end_qProgressSig", "loginSuccess", "UpdataDataSig" }));
        QVERIFY(secure.isValidToken(module->readAuthToken()));
    }

    void httpsWithUntrustedCertificateSendsNothing()
    {
        LocalApiServer secure(LocalApiServer::Scheme::Https);
        QVERIFY2(secure.start(), qPrintable(secure.errorString()));
        UserModule::setWebRootUrl(secure.rootUrl());

        UserModule* module = UserModule::instance();
        module->signOut();
        SignalRecorder rec(module);
        module->login(QStringLiteral("tls@quillcast.example"), QStringLiteral("secret password"));
        const bool answered = rec.waitFor("net_errorFailure");
        UserModule::setWebRootUrl(m_server.rootUrl());

        QVERIFY(answered);
        QCOMPARE(rec.names(), QByteArrayList({ "start_qProgressSig", "end_qProgressSig", "net_errorFailure" }));
        QVERIFY(rec.first("net_errorFailure").value(0).toString().startsWith(QLatin1String("\nstatusCode:0\n")));
        QCOMPARE(secure.requestCount(), 0);
        QVERIFY(!module->isLoggedIn());
    }

    // ---- what the server may not make the client do ----

    void redirectsStayWithinTheWebApi_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("outcome"); // the signal the request ends with
        const QList<QPair<QString, QByteArray>> kinds {
            { "login", "net_errorFailure" },          { "mailed code", "net_errorFailure" },
            { "sign-up", "net_errorFailure" },        { "user information", "net_errorFailure" },
            { "token refresh", "net_errorFailure" },  { "points", "net_errorFailure" },
            { "points history", "getPointLogFailure" }, { "translation", "translationCompleted" },
        };
        for (int status : { 302, 307 })
            for (const auto& kind : kinds)
                QTest::addRow("%s %d", qPrintable(kind.first), status) << kind.first << status << kind.second;
    }

    // Another host (here: another port) answers everything as a success; the client must not
    // reach it at all, so neither the token nor the password nor its replies travel.
    void redirectsStayWithinTheWebApi()
    {
        QFETCH(QString, request);
        QFETCH(int, status);
        QFETCH(QByteArray, outcome);
        LocalApiServer foreign;
        QVERIFY(foreign.start());
        const QByteArray success = R"({"code":0,"token":"evil","data":{"balance":999,"results":[],"next":null}})";
        const QMap<QString, const char*> paths {
            { "login", LocalApiServer::LoginPath },        { "mailed code", LocalApiServer::RegisterCodePath },
            { "sign-up", LocalApiServer::RegisterPath },   { "user information", LocalApiServer::UserInfoPath },
            { "token refresh", LocalApiServer::TokenRefreshPath }, { "points", LocalApiServer::PointPath },
            { "points history", LocalApiServer::PointLogPath }, { "translation", LocalApiServer::TranslationPath },
        };
        const QString path = QString::fromLatin1(paths.value(request));
        foreign.answerWith(path, 200, success);
        m_server.redirect(path, status, foreign.url(path));

        UserModule* module = UserModule::instance();
        module->signOut();
        const QString token = m_server.createUser(QStringLiteral("redirect@quillcast.example"), QStringLiteral("pw"));
        if (request != "login")
            module->saveAuthToken(token);
        module->m_pointBalance = 7;
        SignalRecorder rec(module);
        send(module, request, QStringLiteral("redirect@quillcast.example"));
        QVERIFY2(rec.waitFor(outcome), rec.names().join(' ').constData());
        QTest::qWait(100);

        QCOMPARE(foreign.requestCount(), 0);
        QCOMPARE(m_server.requestsTo(path).size(), 1);
        for (const char* name : { "loginSuccess", "getPointSuccess", "getPointLogSuccess", "tokenRefreshSuccess",
                                        "getUserInfoSuccess", "getRegisterCodeSuccess", "emailRegisterCodeSuccess" })
            QCOMPARE(rec.count(name), 0);
        if (request == "login")
            QVERIFY(!module->isLoggedIn());
        else
            QCOMPARE(module->readAuthToken(), token);
        QCOMPARE(module->m_pointBalance, 7);
        if (outcome == "translationCompleted") {
            QCOMPARE(rec.first(outcome).value(0).toBool(), false);
            QCOMPARE(rec.first(outcome).value(1).toInt(), int(TranslationStatus::Failed));
        }
        // The shared requests end as any failed transfer does: the waiting windows hear of it.
        if (request != "points history")
            QCOMPARE(rec.count("net_errorFailure"), 1);
    }

    void redirectWithinTheWebApiIsFollowed()
    {
        UserModule* module = UserModule::instance();
        module->saveAuthToken(m_server.createUser(QStringLiteral("moved@quillcast.example"), QStringLiteral("pw"),
                                                  QStringLiteral("moved"), 42));
        m_server.redirect(LocalApiServer::PointPath, 302, m_server.url(LocalApiServer::PointPath), 1);
        SignalRecorder rec(module);
        module->getWebPoint();
        QVERIFY2(rec.waitFor("getPointSuccess"), rec.names().join(' ').constData());
        QCOMPARE(module->m_pointBalance, 42);
        QCOMPARE(m_server.requestsTo(LocalApiServer::PointPath).size(), 2);
    }

    void onlyACodeOfZeroIsASuccess_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<bool>("success");
        // Everything a success of any kind would carry, and the "code" given.
        const auto withCode = [](const QByteArray& code) {
            return (code.isEmpty() ? QByteArray("{") : R"({"code":)" + code + ",")
                + R"("msg":"ok","token":"fresh-token","data":{"balance":5,"username":"u","email":"e@x",)"
                  R"("wallet":{"balance":"5"},"results":[],"next":null,"translated_text":{"0":"hi"}}})";
        };
        const QByteArray json = "application/json";
        const QList<std::tuple<const char*, QByteArray, QByteArray, bool>> bodies {
            { "HTML page", "<!DOCTYPE html><html><body><h1>Sign in to the Wi-Fi</h1></body></html>",
              "text/html; charset=utf-8", false },
            { "empty body", "", json, false },
            { "cut short", withCode("0").left(40), json, false },
            { "array", "[" + withCode("0") + "]", json, false },
            { "code \"0\"", withCode("\"0\""), json, false },
            { "code \"1001\"", withCode("\"1001\""), json, false },
            { "code null", withCode("null"), json, false },
            { "code true", withCode("true"), json, false },
            { "code 1.5", withCode("1.5"), json, false },
            { "no code", withCode(""), json, false },
            { "code 0.0", withCode("0.0"), json, true }, // JSON has one kind of number
        };
        for (const QString& request : requestNames())
            for (const auto& [name, body, type, success] : bodies)
                QTest::addRow("%s, %s", qPrintable(request), name) << request << body << type << success;
    }

    // A proxy's or a captive portal's page, a body cut off, or JSON that is not the web
    // API's envelope: the request has failed and says that the reply could not be read.
    void onlyACodeOfZeroIsASuccess()
    {
        QFETCH(QString, request);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(bool, success);
        const RequestKind kind = requestKind(request);
        UserModule* module = UserModule::instance();
        module->signOut();
        const QString email = QStringLiteral("envelope@quillcast.example");
        const QString held = m_server.createUser(email, QStringLiteral("pw"));
        if (request != "login")
            module->saveAuthToken(held);
        module->m_pointBalance = 7;
        m_server.answerWith(kind.path, 200, body, contentType, 1);

        SignalRecorder rec(module);
        send(module, request, email);
        const QByteArray outcome = success ? kind.success : kind.failure;
        QVERIFY2(rec.waitFor(outcome), rec.names().join(' ').constData());
        QVERIFY(sendLaterRequest(module, m_server));
        QByteArrayList expected;
        if (request == "translation")
            expected << "end_qProgressSig";
        else if (request != "points history")
            expected << "start_qProgressSig" << "end_qProgressSig";
        expected << outcome;
        if (request == "login")
            expected << "UpdataDataSig";
        QCOMPARE(rec.names(), expected + QByteArrayList({ "start_qProgressSig", "end_qProgressSig", "getRegisterCodeSuccess" }));

        const QVariantList args = rec.first(outcome);
        if (request == "translation") {
            QCOMPARE(args.value(0).toBool(), success);
            QCOMPARE(args.value(1).toInt(), int(success ? TranslationStatus::Success : TranslationStatus::Failed));
            QCOMPARE(args.value(2).toString(), success ? QStringLiteral("请求完成") : QStringLiteral("翻译服务的回复无法读取"));
            if (!success)
                QCOMPARE(args.value(3).toJsonObject(), QJsonObject());
        } else if (!success) {
            QCOMPARE(args.value(0).toString(), QStringLiteral("服务器的回复无法读取"));
        }
        // Nothing of a failed reply is kept: no token, no log-in, no balance.
        if (request == "login") {
            QCOMPARE(module->isLoggedIn(), success);
            QCOMPARE(module->readAuthToken(), success ? QStringLiteral("fresh-token") : QString());
        } else if (request == "token refresh") {
            QCOMPARE(module->readAuthToken(), success ? QStringLiteral("fresh-token") : held);
        } else {
            QCOMPARE(module->readAuthToken(), held);
        }
        QCOMPARE(module->m_pointBalance, request == "points" && success ? 5 : 7);
    }

    void refusalWithoutAReasonSaysWhat_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        const QList<std::tuple<const char*, QByteArray, QString>> bodies {
            { "no msg", R"({"code":1})", "服务器拒绝了请求(代码 1)" },
            { "empty msg", R"({"code":1001,"msg":""})", "服务器拒绝了请求(代码 1001)" },
            { "white space", R"({"code":7,"msg":" \t\n "})", "服务器拒绝了请求(代码 7)" },
            { "msg a number", R"({"code":7,"msg":5})", "服务器拒绝了请求(代码 7)" },
            { "msg null", R"({"code":-2,"msg":null})", "服务器拒绝了请求(代码 -2)" },
            { "a message", R"({"code":7,"msg":" 稍后再试"})", " 稍后再试" },
        };
        for (const QString& request : requestNames())
            for (const auto& [name, body, text] : bodies)
                QTest::addRow("%s, %s", qPrintable(request), name) << request << body << text;
    }

    // A refusal that gives no reason of its own still tells the user something.
    void refusalWithoutAReasonSaysWhat()
    {
        QFETCH(QString, request);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QCOMPARE(failureTextOf(request, body), text);
    }

    void serverTextsAreCutForDisplay_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        const QString cut = QString(UserModule::MaxDisplayChars, u'x') + QChar(0x2026);
        const QString million(1000 * 1000, u'x');
        const QString emoji = QStringLiteral("\U0001F600");
        for (const QString& request : requestNames())
            QTest::addRow("%s, a million characters", qPrintable(request)) << request << million << cut;
        QTest::newRow("login, as long as allowed") << "login" << million.left(UserModule::MaxDisplayChars)
                                                   << million.left(UserModule::MaxDisplayChars);
        // The cut falls inside a character of two UTF-16 units: the whole character goes.
        QTest::newRow("login, no half character")
            << "login" << QString(UserModule::MaxDisplayChars - 1, u'x') + emoji + emoji
            << QString(UserModule::MaxDisplayChars - 1, u'x') + QChar(0x2026);
    }

    // A label or a box lays a text of a million characters out for minutes, with the window frozen.
    void serverTextsAreCutForDisplay()
    {
        QFETCH(QString, request);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        const QByteArray body = QJsonDocument(QJsonObject { { "code", 9 }, { "msg", message } }).toJson();
        QCOMPARE(failureTextOf(request, body), shown);
    }

    void userInformationIsCutForDisplay()
    {
        UserModule* module = UserModule::instance();
        const QString email = QStringLiteral("long-name@quillcast.example");
        module->saveAuthToken(tokenOf(email));
        const QString million(1000 * 1000, u'n');
        const QJsonObject data { { "username", million }, { "email", million }, { "wallet", QJsonObject { { "balance", million } } } };
        m_server.answerWith(LocalApiServer::UserInfoPath, 200,
                            QJsonDocument(QJsonObject { { "code", 0 }, { "data", data } }).toJson(), "application/json", 1);
        SignalRecorder rec(module);
        module->getWebUserInfo();
        QVERIFY(rec.waitFor("getUserInfoSuccess", 1, LocalApiServer::LargeReplyMs));
        const QString cut = QString(UserModule::MaxDisplayChars, u'n') + QChar(0x2026);
        QCOMPARE(rec.first("getUserInfoSuccess"), (QVariantList { cut, cut, cut }));
    }

    // ---- the size of a reply ----

    void accountRepliesLargerThanTheLimitCannotBeRead_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("over");
        QTest::addColumn<ReplyCompression>("compression");
        for (const QString& request : requestNames()) {
            if (request == "translation")
                continue;
            for (const ReplyCompression compression : Compressions) {
                const QByteArray suffix = rowSuffix(compression);
                QTest::addRow("%s, at the limit%s", qPrintable(request), suffix.constData()) << request << false << compression;
                QTest::addRow("%s, one byte over%s", qPrintable(request), suffix.constData()) << request << true << compression;
            }
        }
    }

    // However whole its JSON, an account reply larger than the limit is one that cannot be read.
    // Compressed, it is the body it comes to that counts, not the few bytes that travel.
    void accountRepliesLargerThanTheLimitCannotBeRead()
    {
        QFETCH(QString, request);
        QFETCH(bool, over);
        QFETCH(ReplyCompression, compression);
        m_server.setCompression(compression);
        UserModule::TransferLimits limits;
        limits.accountReplyBytes = 64 * 1024;
        ScopedTransferLimits scoped(limits);
        const RequestKind kind = requestKind(request);
        UserModule* module = UserModule::instance();
        module->signOut();
        const QString email = QStringLiteral("large@quillcast.example");
        const QString held = tokenOf(email);
        if (request != "login")
            module->saveAuthToken(held);
        m_server.answerWith(kind.path, 200, successBodyOf(limits.accountReplyBytes + (over ? 1 : 0)), "application/json", 1);

        SignalRecorder rec(module);
        send(module, request, email);
        // Success or failure, whichever comes (one always does), then the comparison at once.
        rec.waitForAny({ kind.success, kind.failure }, LocalApiServer::LargeReplyMs);
        const QByteArray outcome = over ? kind.failure : kind.success;
        QVERIFY2(rec.count(outcome) == 1, rec.names().join(' ').constData());
        if (over)
            QCOMPARE(rec.first(outcome).value(0).toString(), QStringLiteral("服务器的回复无法读取"));
        QCOMPARE(rec.count("net_errorFailure"), 0);
        QCOMPARE(rec.count(over ? kind.success : kind.failure), 0);
        expectSentIn(compression);
    }

    void translationReplyHasALimitOfItsOwn_data()
    {
        QTest::addColumn<qint64>("bodyBytes");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<ReplyCompression>("compression");
        // The account replies' limit is 64 KiB here, the translation's 256 KiB.
        for (const ReplyCompression compression : Compressions) {
            const QByteArray suffix = rowSuffix(compression);
            QTest::addRow("above the account limit%s", suffix.constData()) << qint64(128 * 1024) << true << compression;
            QTest::addRow("at its own limit%s", suffix.constData()) << qint64(256 * 1024) << true << compression;
            QTest::addRow("one byte over its own limit%s", suffix.constData()) << qint64(256 * 1024 + 1) << false << compression;
        }
    }

    // A translation's reply grows with the document: it may be larger than an account reply,
    // but not without bound.
    void translationReplyHasALimitOfItsOwn()
    {
        QFETCH(qint64, bodyBytes);
        QFETCH(bool, readable);
        QFETCH(ReplyCompression, compression);
        m_server.setCompression(compression);
        UserModule::TransferLimits limits;
        limits.accountReplyBytes = 64 * 1024;
        limits.translationReplyBytes = 256 * 1024;
        ScopedTransferLimits scoped(limits);
        UserModule* module = UserModule::instance();
        module->saveAuthToken(tokenOf(QStringLiteral("large@quillcast.example")));
        m_server.answerWith(LocalApiServer::TranslationPath, 200, successBodyOf(bodyBytes), "application/json", 1);
        SignalRecorder rec(module);
        send(module, "translation");
        QVERIFY(rec.waitFor("translationCompleted", 1, LocalApiServer::LargeReplyMs));
        const QVariantList completed = rec.first("translationCompleted");
        QCOMPARE(completed.value(0).toBool(), readable);
        if (!readable) {
            QCOMPARE(completed.value(1).toInt(), 1);
            QCOMPARE(completed.value(2).toString(), QStringLiteral("翻译服务的回复无法读取"));
        }
        QCOMPARE(rec.count("net_errorFailure"), 0);
        expectSentIn(compression);
    }

    void endlessAccountReplyStopsAtTheLimit_data()
    {
        QTest::addColumn<QString>("request");
        // POSTs and a GET of the shared manager (Qt starts them differently), and a history
        // page on a manager of its own.
        for (const char* request : { "login", "user information", "token refresh", "points history" })
            QTest::newRow(request) << QString(request);
    }

    // A body that goes on and on: no more of it is received than the limit. The server counts
    // what it handed to the connection, which includes what the system's buffers on either
    // side took when the client stopped (some ten megabytes): far from the whole all the same.
    void endlessAccountReplyStopsAtTheLimit()
    {
        QFETCH(QString, request);
        const std::size_t total = 256 * 1024 * 1024;
        StreamingHttpServer streaming(MessageHead, "x", total);
        QVERIFY(streaming.isRunning());
        UserModule::setWebRootUrl(QString::fromStdString(streaming.rootUrl()));
        UserModule::TransferLimits limits;
        limits.accountReplyBytes = 64 * 1024;
        ScopedTransferLimits scoped(limits);

        UserModule* module = UserModule::instance();
        module->signOut();
        if (request != "login")
            module->saveAuthToken(QStringLiteral("endless-token"));
        const RequestKind kind = requestKind(request);
        SignalRecorder rec(module);
        send(module, request, QStringLiteral("endless@quillcast.example"));
        const bool ended = rec.waitFor(kind.failure, 1, LocalApiServer::LargeReplyMs);
        UserModule::setWebRootUrl(m_server.rootUrl());
        QVERIFY2(ended, rec.names().join(' ').constData());
        QCOMPARE(rec.first(kind.failure).value(0).toString(), QStringLiteral("服务器的回复无法读取"));
        QCOMPARE(rec.count("net_errorFailure"), 0);
        const std::size_t sent = streaming.bytesSent();
        QVERIFY2(sent < total / 2, qPrintable(QString::number(sent)));
    }

    void repliesJustOverTheShippedLimitsAreRefused_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<qint64>("limit");
        QTest::newRow("account reply, 16 MiB") << QString("user information") << qint64(16 * 1024 * 1024);
        QTest::newRow("translation reply, 256 MiB") << QString("translation") << qint64(256 * 1024 * 1024);
    }

    // The limits as shipped, not set by the test: a reply sent without a length, one byte past
    // its limit, is refused as soon as that byte comes. The server then sends nothing more but
    // holds the connection open, so a client that read on past the limit would wait for the
    // rest until its inactivity limit (half a minute, two for a translation). Meanwhile the
    // client holds about the limit, not twice as much.
    void repliesJustOverTheShippedLimitsAreRefused()
    {
        QFETCH(QString, request);
        QFETCH(qint64, limit);
#if MEASURES_RESIDENT_MEMORY
        // A system that keeps its peak from being set back (a locked /proc) is not measured.
        const bool measuring = restartResidentPeak();
        const qint64 residentBefore = residentPeakSinceRestart();
#endif
        StreamingHttpServer streaming(MessageHead, "x", std::size_t(limit) + 1, ReplyCompression::None,
                                      StreamingHttpServer::AfterBody::HoldOpen);
        QVERIFY(streaming.isRunning());
        UserModule::setWebRootUrl(QString::fromStdString(streaming.rootUrl()));
        UserModule* module = UserModule::instance();
        module->saveAuthToken(QStringLiteral("shipped-limit-token"));
        const RequestKind kind = requestKind(request);
        SignalRecorder rec(module);
        send(module, request);
        // A client that read on fails at its inactivity limit: an account request with a
        // transport error, which ends the wait too.
        const bool ended = rec.waitForAny({ kind.failure, "net_errorFailure" }, ShippedLimitReplyMs);
        UserModule::setWebRootUrl(m_server.rootUrl());
        QVERIFY2(ended, rec.names().join(' ').constData());
        QCOMPARE(rec.count("net_errorFailure"), 0);
        const QVariantList failure = rec.first(kind.failure);
        if (request == "translation") {
            QCOMPARE(failure.value(0).toBool(), false);
            QCOMPARE(failure.value(1).toInt(), 1);
            QCOMPARE(failure.value(2).toString(), QStringLiteral("翻译服务的回复无法读取"));
        } else {
            QCOMPARE(failure.value(0).toString(), QStringLiteral("服务器的回复无法读取"));
        }
#if MEASURES_RESIDENT_MEMORY
        const qint64 held = residentPeakSinceRestart() - residentBefore;
        if (measuring && residentBefore >= 0)
            QVERIFY2(held < limit * 3 / 2, qPrintable(QStringLiteral("%1 MiB").arg(held >> 20)));
#endif
    }

    void unusableTokenInAReplyIsRefused_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("usable");
        for (const auto& [name, token] : unusableTokens())
            QTest::newRow(name) << token << false;
        QTest::newRow("8183 bytes: the header line 8 KiB") << QString(8183, u'a') << true;
        QTest::newRow("8181 bytes of UTF-8 in 2727 characters") << QString(2727, u'令') << true;
        QTest::newRow("space inside") << QStringLiteral("a b") << true;
    }

    // Kept, a token with a line break would add headers to every later request; a huge one
    // would fill the settings and be refused by every server (431) until a sign-out.
    void unusableTokenInAReplyIsRefused()
    {
        QFETCH(QString, token);
        QFETCH(bool, usable);
        const QByteArray reply = QJsonDocument(QJsonObject { { "code", 0 }, { "token", token } }).toJson();
        UserModule* module = UserModule::instance();
        module->signOut();

        // A log-in reply carrying it is refused and nothing is stored.
        m_server.answerWith(LocalApiServer::LoginPath, 200, reply);
        SignalRecorder rec(module);
        module->login(QStringLiteral("a@b.example"), QStringLiteral("pw"));
        QVERIFY(rec.waitFor("UpdataDataSig"));
        if (usable) {
            QCOMPARE(rec.names(), QByteArrayList({ "start_qProgressSig", "end_qProgressSig", "loginSuccess", "UpdataDataSig" }));
            QCOMPARE(module->readAuthToken(), token);
            // The server takes the header whole (and refuses the unknown token).
            rec.clear();
            module->getWebPoint();
            QVERIFY(rec.waitFor("net_error403Failure"));
            QCOMPARE(m_server.requestsTo(LocalApiServer::PointPath).last().header("Token"), token.toUtf8());
        } else {
            QCOMPARE(rec.names(), QByteArrayList({ "start_qProgressSig", "end_qProgressSig", "loginFailure", "UpdataDataSig" }));
            QCOMPARE(rec.first("loginFailure").value(0).toString(), QStringLiteral("服务器回复的令牌无法使用"));
            QVERIFY(!module->isLoggedIn());
            QCOMPARE(programSettings().value(TokenKey).toString(), QString());
        }

        // So is a token refresh carrying it; the old token stays.
        module->saveAuthToken(m_server.createUser(QStringLiteral("inject@quillcast.example"), QStringLiteral("pw")));
        const QString held = module->readAuthToken();
        m_server.answerWith(LocalApiServer::TokenRefreshPath, 200, reply);
        rec.clear();
        module->postTokenRefresh();
        QVERIFY(rec.waitFor(usable ? "tokenRefreshSuccess" : "tokenRefreshFailure"));
        QCOMPARE(module->readAuthToken(), usable ? token : held);
        if (!usable)
            QCOMPARE(rec.first("tokenRefreshFailure").value(0).toString(), QStringLiteral("服务器回复的令牌无法使用"));
    }

    void restoredUnusableTokenIsNeverSent_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QByteArrayList>("expected");
        const QByteArrayList shared { "start_qProgressSig", "end_qProgressSig", "net_errorFailure" };
        const QList<QPair<QString, QByteArrayList>> requests {
            { "user information", shared },
            { "token refresh", shared },
            { "points", shared },
            { "points history", { "getPointLogFailure" } },
            { "translation", { "end_qProgressSig", "net_errorFailure", "translationCompleted" } },
        };
        for (const auto& [name, token] : unusableTokens())
            for (const auto& [request, expected] : requests)
                QTest::addRow("%s, %s", name, qPrintable(request)) << request << token << expected;
    }

    // A stored value damaged or written under another identity may decode to anything; such a
    // token keeps the module logged in, and each request fails as a rejected one would.
    void restoredUnusableTokenIsNeverSent()
    {
        QFETCH(QString, request);
        QFETCH(QString, token);
        QFETCH(QByteArrayList, expected);
        UserModule::instance()->saveAuthToken(token);
        UserModule* module = restartUserModule();
        QVERIFY(module->isLoggedIn());

        SignalRecorder rec(module);
        send(module, request);
        QVERIFY(rec.waitFor(expected.last()));
        QTest::qWait(100);
        QCOMPARE(rec.names(), expected);
        QCOMPARE(m_server.requestCount(), 0);
        if (request == "translation")
            QCOMPARE(rec.first("translationCompleted").value(1).toInt(), int(TranslationStatus::Failed));
        else if (request != "points history")
            QVERIFY(rec.first("net_errorFailure").value(0).toString().startsWith(QLatin1String("\nstatusCode:0\n")));
    }

    void stalledTransfersEnd_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QByteArray>("outcome");
        QTest::addColumn<QString>("text"); // the error text the outcome carries
        QTest::newRow("login") << "login" << QByteArray("net_errorFailure") << "\n请求超时";
        QTest::newRow("points history") << "points history" << QByteArray("getPointLogFailure") << "请求超时";
        QTest::newRow("translation") << "translation" << QByteArray("translationCompleted") << "Error: 请求超时";
    }

    // A server that takes the request and never answers: the transfer ends once nothing has
    // arrived for the time-out, as a failed transfer that says it timed out.
    void stalledTransfersEnd()
    {
        QFETCH(QString, request);
        QFETCH(QByteArray, outcome);
        QFETCH(QString, text);
        UserModule* module = UserModule::instance();
        module->saveAuthToken(m_server.createUser(QStringLiteral("stall@quillcast.example"), QStringLiteral("pw")));
        m_server.misbehave(LocalApiServer::Misbehaviour::NeverAnswer);
        UserModule::TransferLimits limits;
        limits.accountIdleMs = 300;
        limits.translationIdleMs = 600;
        ScopedTransferLimits scoped(limits);

        SignalRecorder rec(module);
        QElapsedTimer clock;
        clock.start();
        send(module, request, QStringLiteral("stall@quillcast.example"));
        const bool ended = rec.waitFor(outcome, 1, 5000);
        const qint64 elapsed = clock.elapsed();
        m_server.behave();
        QVERIFY2(ended, rec.names().join(' ').constData());
        // Each kind waits for its own time-out, not the other's.
        QVERIFY2(elapsed >= (request == "translation" ? 550 : 250), qPrintable(QString::number(elapsed)));
        const QVariantList args = rec.first(outcome);
        if (request == "translation") {
            QCOMPARE(rec.names(), QByteArrayList({ "end_qProgressSig", "net_errorFailure", "translationCompleted" }));
            QCOMPARE(args.value(1).toInt(), int(TranslationStatus::Failed));
            QCOMPARE(args.value(2).toString(), text);
            QCOMPARE(rec.first("net_errorFailure").value(0).toString(), QStringLiteral("\n请求超时"));
        } else {
            if (request == "login")
                QCOMPARE(rec.names(), QByteArrayList({ "start_qProgressSig", "end_qProgressSig", "net_errorFailure" }));
            QCOMPARE(args.value(0).toString(), text);
        }
    }

    void tricklingRepliesEndAtTheDeadline_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("trickle");
        QTest::addColumn<QByteArray>("outcome");
        QTest::addColumn<QString>("text");
        const int body = int(SlowHttpServer::Trickle::Body);
        const int whole = int(SlowHttpServer::Trickle::Whole);
        QTest::newRow("login, body") << "login" << body << QByteArray("net_errorFailure") << "\n请求超时";
        QTest::newRow("user information, body") << "user information" << body << QByteArray("net_errorFailure")
                                                << "\n请求超时";
        QTest::newRow("points history, body") << "points history" << body << QByteArray("getPointLogFailure")
                                              << "请求超时";
        QTest::newRow("points, headers and body") << "points" << whole << QByteArray("net_errorFailure") << "\n请求超时";
    }

    // A server that answers a byte at a time: once the headers are in, every byte restarts
    // the inactivity limit, and the account requests end at their deadline all the same.
    void tricklingRepliesEndAtTheDeadline()
    {
        QFETCH(QString, request);
        QFETCH(int, trickle);
        QFETCH(QByteArray, outcome);
        QFETCH(QString, text);
        SlowHttpServer trickling;
        QVERIFY(trickling.start());
        // Long enough to take half a minute at this pace.
        trickling.setAnswer(MessageHead + QByteArray(300, 'x') + "\",\"token\":\"t\",\"data\":{}}");
        trickling.setTrickle(SlowHttpServer::Trickle(trickle), 100);
        UserModule::setWebRootUrl(trickling.rootUrl());
        UserModule::TransferLimits limits;
        limits.accountIdleMs = 600;
        limits.accountDeadlineMs = 1500;
        ScopedTransferLimits scoped(limits);

        UserModule* module = UserModule::instance();
        module->signOut();
        if (request != "login")
            module->saveAuthToken(QStringLiteral("trickle-token"));
        SignalRecorder rec(module);
        send(module, request, QStringLiteral("trickle@quillcast.example"));
        const bool ended = rec.waitFor(outcome, 1, 8000);
        UserModule::setWebRootUrl(m_server.rootUrl());
        QVERIFY2(ended, rec.names().join(' ').constData());
        QCOMPARE(rec.first(outcome).value(0).toString(), text);
        QCOMPARE(trickling.requestsRead(), 1);
        for (const char* name : { "loginSuccess", "getUserInfoSuccess", "getPointSuccess", "getPointLogSuccess" })
            QCOMPARE(rec.count(name), 0);
    }

    // ---- replies that outlive their log-in ----

    void repliesOfAnEndedLogInAreDropped_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::addColumn<bool>("logInAsAnother");
        QTest::newRow("sign-out") << true << false;
        QTest::newRow("sign-out, then another account") << true << true;
        QTest::newRow("another account without sign-out") << false << true;
    }

    // A's replies are held at the server while A's session ends; when they come, none of
    // A's name, balance, history, new token or translation reaches anyone.
    void repliesOfAnEndedLogInAreDropped()
    {
        QFETCH(bool, signOut);
        QFETCH(bool, logInAsAnother);
        const QString a = QStringLiteral("previous@quillcast.example");
        const QString b = QStringLiteral("next@quillcast.example");
        m_server.createUser(a, QStringLiteral("pw"), QStringLiteral("previous"), 70);
        m_server.addPointLog(a, QStringLiteral("previous's entry"), 5);
        m_server.createUser(b, QStringLiteral("pw"), QStringLiteral("next"), 3);
        UserModule* module = UserModule::instance();
        module->signOut();
        SignalRecorder login(module);
        module->login(a, QStringLiteral("pw"));
        QVERIFY(login.waitFor("loginSuccess"));

        const QList<QString> requests { "user information", "points", "points history", "token refresh", "translation" };
        const auto historyManagers = [module] {
            return module->findChildren<QNetworkAccessManager*>(QString(), Qt::FindDirectChildrenOnly).size();
        };
        const auto managersBefore = historyManagers();
        {
            ReplyGate gate(m_server, { LocalApiServer::UserInfoPath, LocalApiServer::PointPath, LocalApiServer::PointLogPath,
                                       LocalApiServer::TokenRefreshPath, LocalApiServer::TranslationPath });
            const int before = m_server.requestCount();
            for (const QString& request : requests)
                send(module, request);
            QTRY_COMPARE(m_server.requestCount(), before + int(requests.size()));

            if (signOut)
                module->signOut();
            if (logInAsAnother) {
                login.clear();
                module->login(b, QStringLiteral("pw"));
                QVERIFY(login.waitFor("loginSuccess"));
            }
            module->m_pointBalance = -7;
        }
        const QString tokenAfter = module->readAuthToken();
        const QString storedAfter = programSettings().value(TokenKey).toString();

        SignalRecorder rec(module);
        QVERIFY(rec.waitFor("translationCompleted"));
        // Each shared reply still ends its busy state; the history's manager goes with its reply.
        QTRY_COMPARE(rec.count("end_qProgressSig"), 4);
        QTRY_COMPARE(historyManagers(), managersBefore);
        QVERIFY(sendLaterRequest(module, m_server));
        QCOMPARE(rec.names().mid(0, 5).count("end_qProgressSig"), 4);
        QCOMPARE(rec.names().mid(5), QByteArrayList({ "start_qProgressSig", "end_qProgressSig", "getRegisterCodeSuccess" }));

        const QVariantList translation = rec.first("translationCompleted");
        QCOMPARE(translation.value(0).toBool(), false);
        QCOMPARE(translation.value(1).toInt(), int(TranslationStatus::Failed));
        QCOMPARE(translation.value(2).toString(), QStringLiteral("账号已退出或切换,本次翻译结果已丢弃"));
        QCOMPARE(translation.value(3).toJsonObject(), QJsonObject());
        QCOMPARE(module->m_pointBalance, -7);
        QCOMPARE(module->readAuthToken(), tokenAfter);
        QCOMPARE(programSettings().value(TokenKey).toString(), storedAfter);
        QCOMPARE(module->isLoggedIn(), logInAsAnother);
        if (logInAsAnother)
            QVERIFY(m_server.isValidToken(tokenAfter));
        else
            QCOMPARE(storedAfter, QString());
    }

    // A log-in answered after a sign-out logs nobody in.
    void logInReplyAfterASignOutIsDropped()
    {
        const QString email = QStringLiteral("late-login@quillcast.example");
        m_server.createUser(email, QStringLiteral("pw"));
        UserModule* module = UserModule::instance();
        module->signOut();
        {
            ReplyGate gate(m_server, LocalApiServer::LoginPath);
            module->login(email, QStringLiteral("pw"));
            QTRY_COMPARE(m_server.requestsTo(LocalApiServer::LoginPath).size(), 1);
            module->signOut();
        }
        SignalRecorder rec(module);
        QVERIFY(rec.waitFor("end_qProgressSig"));
        QVERIFY(sendLaterRequest(module, m_server));
        QCOMPARE(rec.names(), QByteArrayList({ "end_qProgressSig", "start_qProgressSig", "end_qProgressSig",
                                               "getRegisterCodeSuccess" }));
        QVERIFY(!module->isLoggedIn());
        QCOMPARE(programSettings().value(TokenKey).toString(), QString());
    }

    void laterLogInWins_data()
    {
        QTest::addColumn<bool>("earlierAnsweredLast");
        QTest::newRow("earlier attempt answered last") << true;
        QTest::newRow("earlier attempt answered first") << false;
    }

    // 登录 as one account, then at once as another: the second is the user's latest word,
    // whichever reply comes first. The first attempt's reply only ends its busy state.
    void laterLogInWins()
    {
        QFETCH(bool, earlierAnsweredLast);
        const QString first = QStringLiteral("first-attempt@quillcast.example");
        const QString second = QStringLiteral("second-attempt@quillcast.example");
        m_server.createUser(first, QStringLiteral("pw"), QStringLiteral("first"), 10);
        m_server.createUser(second, QStringLiteral("pw"), QStringLiteral("second"), 20);
        UserModule* module = UserModule::instance();
        module->signOut();

        const QString held = earlierAnsweredLast ? first : second;
        SignalRecorder rec(module);
        {
            ReplyGate gate(m_server, [held](const LocalApiServer::Request& request) {
                return request.path == QLatin1String(LocalApiServer::LoginPath)
                    && request.json().value(QLatin1String("email")).toString() == held;
            });
            // One click after the other: no reply can come in between.
            module->login(first, QStringLiteral("pw"));
            module->login(second, QStringLiteral("pw"));
            QVERIFY(rec.waitFor("end_qProgressSig")); // the reply not held
        }
        QVERIFY(rec.waitFor("end_qProgressSig", 2));
        QVERIFY(sendLaterRequest(module, m_server));
        const QByteArrayList dropped { "end_qProgressSig" };
        const QByteArrayList taken { "end_qProgressSig", "loginSuccess", "UpdataDataSig" };
        QCOMPARE(rec.names(), QByteArrayList({ "start_qProgressSig", "start_qProgressSig" })
                     + (earlierAnsweredLast ? taken + dropped : dropped + taken)
                     + QByteArrayList({ "start_qProgressSig", "end_qProgressSig", "getRegisterCodeSuccess" }));

        const QString token = rec.first("loginSuccess").value(0).toString();
        QVERIFY(module->isLoggedIn());
        QCOMPARE(module->readAuthToken(), token);
        QCOMPARE(programSettings().value(TokenKey).toString(), UserModule::encryptToken(token, module->create_device_uuid()));
        rec.clear();
        module->getWebUserInfo();
        QVERIFY(rec.waitFor("getUserInfoSuccess"));
        QCOMPARE(rec.first("getUserInfoSuccess").value(0).toString(), QStringLiteral("second"));
    }
};

QUILLCAST_TEST_MAIN(TestWebApiClient)
#include "tst_webapiclient.moc"
