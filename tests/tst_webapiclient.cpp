#include "LaterRequest.h"
#include "LocalApiServer.h"
#include "QuillcastTestMain.h"
#include "SignalRecorder.h"
#include "UserModule.h"
#include "UserModuleTesting.h"

#include <QJsonDocument>
#include <QSslConfiguration>
#include <QSysInfo>

using quillcast_test::discardUserModule;
using quillcast_test::programSettings;
using quillcast_test::restartUserModule;
using quillcast_test::sendLaterRequest;

namespace {
const QString TokenKey = QStringLiteral("user_info/authToken");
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
};

QUILLCAST_TEST_MAIN(TestWebApiClient)
#include "tst_webapiclient.moc"
