/*
 * Tests UserModule's translation request and its points-shop and login entry points against a
 * LocalApiServer that is started once for the whole run. SlowHttpServer is used for the timing
 * cases. toTranslation returns a TranslationId at once; the result arrives through
 * translationCompleted(success, status, message, data). While that signal is handled,
 * currentTranslationId names the request being answered. UserModule is one shared instance, so
 * init signs out and resets the server before every test function. The http and https URL handlers
 * are pointed at openUrl, so shop openings are recorded instead of starting a browser.
 */
#include "AppConstants.h"
#include "LaterRequest.h"
#include "LocalApiServer.h"
#include "ModalDriver.h"
#include "QuillcastTestMain.h"
#include "SignalRecorder.h"
#include "SlowHttpServer.h"
#include "UserModule.h"
#include "UserModuleTesting.h"

#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>

namespace {
// initTestCase creates this account with password pw and 1000 points.
const QString Email = QStringLiteral("tr@quillcast.example");

// Keys are "0", "1", ... in the order given, the same shape a subtitle document sends.
QJsonObject lines(std::initializer_list<QString> texts)
{
    QJsonObject obj;
    int i = 0;
    for (const QString& t : texts)
        obj.insert(QString::number(i++), t);
    return obj;
}
}

class TestTranslationRequest : public QObject
{
    Q_OBJECT

private:
    LocalApiServer m_server;
    // This is the shared instance and is not owned here; initTestCase sets it.
    UserModule* m = nullptr;
    // URLs that went through QDesktopServices::openUrl while the handlers were redirected.
    QList<QUrl> m_opened;

    // Saves a server-issued token without a login request; the translationChangesNoModuleState
    // test shows that this alone does not count as logged in.
    void holdSession() { m->saveAuthToken(m_server.issueToken(Email)); }

    struct Result
    {
        bool success = false;
        int status = -1;
        QString message;
        QJsonObject data;
    };
    // The arguments are read in signal order; value() gives defaults for any that are missing.
    static Result resultOf(const QVariantList& args)
    {
        return { args.value(0).toBool(), args.value(1).toInt(), args.value(2).toString(), args.value(3).toJsonObject() };
    }

public slots:
    // Stands in for the desktop browser.
    void openUrl(const QUrl& url) { m_opened.append(url); }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        // The root URL is static and shared; the slow-server tests change it and set it back.
        UserModule::setWebRootUrl(m_server.rootUrl());
        m_server.createUser(Email, QStringLiteral("pw"), QStringLiteral("tr"), 1000);
        m = UserModule::instance();
        // The handler is called by method name, which is why openUrl is declared under public
        // slots.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    void init()
    {
        // Signing out first and then resetting the server means no test starts with a session, a
        // misbehaviour, logged requests or a changed balance left by an earlier one.
        m->signOut();
        m_server.behave();
        m_server.clearRequests();
        m_server.setBalance(Email, 1000);
        m_server.setTranslationCharge(-1);
        m_opened.clear();
    }

    void refusalsAreSynchronousAndSendNothing_data()
    {
        QTest::addColumn<bool>("token");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QJsonObject>("text");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QJsonObject some = lines({ "你好" });
        // A missing token is reported first, with status 4, whatever else is wrong.
        QTest::newRow("no token") << false << "mysrt" << "zh" << "en" << some << 4 << "没有token";
        QTest::newRow("no token, empty text") << false << "mysrt" << "zh" << "en" << QJsonObject() << 4 << "没有token";
        QTest::newRow("no token, equal languages") << false << "mysrt" << "en" << "en" << some << 4 << "没有token";
        // Empty text, format, source or target gives status 1, checked before the languages are
        // compared.
        QTest::newRow("empty text") << true << "mysrt" << "zh" << "en" << QJsonObject() << 1 << "内容为空!不能翻译";
        QTest::newRow("empty format") << true << "" << "zh" << "en" << some << 1 << "内容为空!不能翻译";
        QTest::newRow("empty source") << true << "mysrt" << "" << "en" << some << 1 << "内容为空!不能翻译";
        QTest::newRow("empty target") << true << "mysrt" << "zh" << "" << some << 1 << "内容为空!不能翻译";
        // Two empty languages are equal, yet the emptiness message wins.
        QTest::newRow("both empty: content first") << true << "mysrt" << "" << "" << some << 1 << "内容为空!不能翻译";
        QTest::newRow("equal") << true << "mysrt" << "en" << "en" << some << 1 << "译文语言和原文不能相同";
    }

    void refusalsAreSynchronousAndSendNothing()
    {
        QFETCH(bool, token);
        QFETCH(QString, format);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QJsonObject, text);
        QFETCH(int, status);
        QFETCH(QString, message);
        if (token)
            holdSession();
        SignalRecorder rec(m);
        // Refused calls still use up an id, so the next id can be predicted before the call.
        const UserModule::TranslationId expectedId = m->nextTranslationId();
        UserModule::TranslationId idDuringSignal = 0;
        // The completion is emitted before toTranslation returns; this captures the id it carries
        // at that moment.
        auto c = connect(m, &UserModule::translationCompleted, this, [&] { idDuringSignal = m->currentTranslationId(); });
        const UserModule::TranslationId id = m->toTranslation(format, source, target, text);
        disconnect(c);

        // Before toTranslation returned.
        QCOMPARE(rec.names(), QByteArrayList({ "translationCompleted" }));
        const Result r = resultOf(rec.first("translationCompleted"));
        QCOMPARE(r.success, false);
        QCOMPARE(r.status, status);
        QCOMPARE(r.message, message);
        QCOMPARE(r.data, QJsonObject());
        QCOMPARE(id, expectedId);
        QCOMPARE(idDuringSignal, id);
        // Once the handling is over, the current id goes back to 0.
        QCOMPARE(m->currentTranslationId(), UserModule::TranslationId(0));

        // After quillcast_test::sendLaterRequest succeeds, there is still one completion and no
        // request on the translation path, so nothing follows a refusal later.
        QVERIFY(quillcast_test::sendLaterRequest(m, m_server));
        QCOMPARE(rec.names().count("translationCompleted"), 1);
        QVERIFY(m_server.requestsTo(LocalApiServer::TranslationPath).isEmpty());
    }

    void sentRequests_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::newRow("zh to en") << "zh" << "en";
        // Languages are compared case-sensitively, so en and EN are a valid pair and the request
        // is sent.
        QTest::newRow("case differs") << "en" << "EN";
        QTest::newRow("auto") << "auto" << "ja";
    }

    void sentRequests()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        holdSession();
        const QString token = m->readAuthToken();
        const QJsonObject text = lines({ "第一行", "", "third line" });
        SignalRecorder rec(m);
        UserModule::TranslationId answered = 0;
        auto c = connect(m, &UserModule::translationCompleted, this, [&] { answered = m->currentTranslationId(); });
        const UserModule::TranslationId id = m->toTranslation(QStringLiteral("mysrt"), source, target, text);
        // A request that is sent emits nothing before toTranslation returns.
        QVERIFY(rec.emissions.isEmpty());
        QVERIFY(rec.waitFor("translationCompleted"));
        disconnect(c);
        QCOMPARE(answered, id);
        // No busy start for a translation; the shared handling only ends it.
        QCOMPARE(rec.names(), QByteArrayList({ "end_qProgressSig", "translationCompleted" }));

        const Result r = resultOf(rec.first("translationCompleted"));
        QCOMPARE(r.success, true);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.message, QStringLiteral("请求完成"));
        QCOMPARE(r.data.value("code").toInt(-1), 0);
        const QJsonObject data = r.data.value("data").toObject();
        QCOMPARE(data.value("target_language").toString(), target);
        // The local server prefixes each line with "[target] " and keeps the same keys.
        QCOMPARE(data.value("translated_text").toObject().value("0").toString(), "[" + target + "] 第一行");
        QCOMPARE(data.value("translated_text").toObject().keys(), text.keys());

        const auto sent = m_server.requestsTo(LocalApiServer::TranslationPath);
        QCOMPARE(sent.size(), 1);
        const LocalApiServer::Request& req = sent.first();
        QCOMPARE(req.method, QByteArray("POST"));
        // The saved token travels in the Token header.
        QCOMPARE(req.header("Token"), token.toUtf8());
        QCOMPARE(req.header("Content-Type"), QByteArray("application/json"));
        const QJsonObject expected { { "format_type", "mysrt" }, { "source_language", source },
                                     { "target_language", target }, { "source_text", text } };
        QCOMPARE(req.json(), expected);
        // The raw body must be the indented serialization byte for byte, not just equal JSON.
        QCOMPARE(req.body, QJsonDocument(expected).toJson(QJsonDocument::Indented));
    }

    void serverReplies_data()
    {
        QTest::addColumn<int>("misbehaviour"); // -1: a canned body
        QTest::addColumn<QByteArray>("canned");
        QTest::addColumn<bool>("success");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("wholeReply");
        const int canned = -1;
        // Any numeric code other than 0 fails, and its value becomes the status. The reply's msg
        // is used as the message, and data holds the whole reply.
        QTest::newRow("code 3") << canned << QByteArray(R"({"code":3,"msg":"积分不足,请充值"})") << false << 3
                                << "积分不足,请充值" << true;
        // Without a msg, the message is built from the code.
        QTest::newRow("other code, no msg") << canned << QByteArray(R"({"code":77})") << false << 77 << "服务器拒绝了请求(代码 77)"
                                            << true;
        QTest::newRow("server code 4") << canned << QByteArray(R"({"code":4,"msg":"请登录"})") << false << 4
                                       << "请登录" << true;
        // Replies without a numeric code all give status 1, one fixed message and empty data. A
        // code of "3" given as a string counts as no code.
        QTest::newRow("no code") << int(LocalApiServer::Misbehaviour::MissingCode) << QByteArray() << false << 1
                                 << "翻译服务的回复无法读取" << false;
        QTest::newRow("code as text") << canned << QByteArray(R"({"code":"3","data":{}})") << false << 1
                                      << "翻译服务的回复无法读取" << false;
        QTest::newRow("html page") << int(LocalApiServer::Misbehaviour::HtmlPage) << QByteArray() << false << 1
                                   << "翻译服务的回复无法读取" << false;
        QTest::newRow("not an object") << int(LocalApiServer::Misbehaviour::NotAnObject) << QByteArray() << false
                                       << 1 << "翻译服务的回复无法读取" << false;
    }

    void serverReplies()
    {
        QFETCH(int, misbehaviour);
        QFETCH(QByteArray, canned);
        QFETCH(bool, success);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, wholeReply);
        holdSession();
        if (misbehaviour < 0)
            m_server.answerWith(LocalApiServer::TranslationPath, 200, canned);
        else
            m_server.misbehave(LocalApiServer::Misbehaviour(misbehaviour), LocalApiServer::TranslationPath);
        SignalRecorder rec(m);
        m->toTranslation(QStringLiteral("mysrt"), QStringLiteral("zh"), QStringLiteral("en"), lines({ "a" }));
        QVERIFY(rec.waitFor("translationCompleted"));
        QCOMPARE(rec.names(), QByteArrayList({ "end_qProgressSig", "translationCompleted" }));
        const Result r = resultOf(rec.first("translationCompleted"));
        QCOMPARE(r.success, success);
        QCOMPARE(r.status, status);
        QCOMPARE(r.message, message);
        // The whole reply can only be checked for canned bodies, since the bodies of the
        // misbehaviour modes are not known here.
        if (wholeReply && !canned.isEmpty())
            QCOMPARE(r.data, QJsonDocument::fromJson(canned).object());
        if (!wholeReply)
            QCOMPARE(r.data, QJsonObject());
    }

    void pointsShortGetsCode3AndChargesNothing()
    {
        holdSession();
        m_server.setBalance(Email, 0);
        // With a charge of 5 against a balance of 0, the server answers with code 3.
        m_server.setTranslationCharge(5);
        SignalRecorder rec(m);
        m->toTranslation(QStringLiteral("mysrt"), QStringLiteral("zh"), QStringLiteral("en"), lines({ "a" }));
        QVERIFY(rec.waitFor("translationCompleted"));
        const Result r = resultOf(rec.first("translationCompleted"));
        QCOMPARE(r.status, int(TranslationStatus::InsufficientPoints));
        QCOMPARE(r.message, r.data.value("msg").toString());
        QVERIFY(!r.message.isEmpty());
        QCOMPARE(r.data.value("code").toInt(), 3);
        // The refused request takes no points.
        QCOMPARE(m_server.balance(Email), 0);
    }

    void transportErrors_data()
    {
        QTest::addColumn<int>("misbehaviour");
        QTest::addColumn<QByteArray>("shared");
        QTest::newRow("HTTP 500") << int(LocalApiServer::Misbehaviour::Http500) << QByteArray("net_errorFailure");
        // HTTP 403 raises its own shared signal; HTTP 500 and a dropped connection share
        // net_errorFailure.
        QTest::newRow("HTTP 403") << int(LocalApiServer::Misbehaviour::Http403) << QByteArray("net_error403Failure");
        QTest::newRow("dropped") << int(LocalApiServer::Misbehaviour::DropConnection) << QByteArray("net_errorFailure");
    }

    void transportErrors()
    {
        QFETCH(int, misbehaviour);
        QFETCH(QByteArray, shared);
        holdSession();
        m_server.misbehave(LocalApiServer::Misbehaviour(misbehaviour), LocalApiServer::TranslationPath);
        SignalRecorder rec(m);
        m->toTranslation(QStringLiteral("mysrt"), QStringLiteral("zh"), QStringLiteral("en"), lines({ "a" }));
        QVERIFY(rec.waitFor("translationCompleted"));
        // The shared handling runs first: the account page's box comes before the page hears back.
        QCOMPARE(rec.names(), QByteArrayList({ "end_qProgressSig", shared, "translationCompleted" }));
        const Result r = resultOf(rec.first("translationCompleted"));
        QCOMPARE(r.success, false);
        QCOMPARE(r.status, 1);
        // The message is "Error: " (7 characters) followed by some transport error text.
        QVERIFY2(r.message.startsWith(QLatin1String("Error: ")) && r.message.size() > 7, qPrintable(r.message));
        QCOMPARE(r.data, QJsonObject());
        if (shared == "net_errorFailure")
            QVERIFY(rec.first(shared).value(0).toString().endsWith(r.message.mid(7)));
    }

    void slowlyReadRequestIsNotCutOff_data()
    {
        QTest::addColumn<int>("pauseMs");       // before the server reads the body
        QTest::addColumn<int>("bytesPerSecond"); // then
        QTest::addColumn<bool>("answers");
        // The body is far longer than the inactivity limit takes at either pace, and no
        // longer than the time it is allowed at the floor rate.
        QTest::newRow("steady slow reading") << 0 << 128 * 1024 << true;
        // At 1 MiB/s the roughly 256 KiB body reads in about a quarter second, after a 1.5 s
        // pause. At 128 KiB/s it takes about 2 s. Both are far past the 400 ms idle limit.
        QTest::newRow("reading paused") << 1500 << 1024 * 1024 << true;
        QTest::newRow("read, never answered") << 0 << 1024 * 1024 << false;
    }

    // Qt counts the body as sent once the system has buffered it; the server may still be
    // reading it long after. Only a server that has had it all and stays silent times out.
    void slowlyReadRequestIsNotCutOff()
    {
        QFETCH(int, pauseMs);
        QFETCH(int, bytesPerSecond);
        QFETCH(bool, answers);
        SlowHttpServer slow;
        QVERIFY(slow.start());
        slow.setReading(pauseMs, bytesPerSecond);
        slow.setAnswer(answers ? QByteArray(R"({"code":0,"msg":"ok","data":{"translated_text":{}}})") : QByteArray());
        UserModule::setWebRootUrl(slow.rootUrl());
        UserModule::TransferLimits limits;
        // Idle periods shorter than the reading time must not end the request while the server is
        // still reading.
        limits.translationIdleMs = 400;
        // Four times slower than the slowest reading here, so that a loaded machine cannot
        // make the allowance run out.
        limits.uploadFloorBytesPerSecond = 32 * 1024;
        // The limits apply only while scoped exists, so later tests get the defaults back.
        quillcast_test::ScopedTransferLimits scoped(limits);

        m->saveAuthToken(QStringLiteral("slow-token"));
        const QJsonObject text = lines({ QString(256 * 1024, u'x') });
        SignalRecorder rec(m);
        QElapsedTimer clock;
        clock.start();
        m->toTranslation(QStringLiteral("mysrt"), QStringLiteral("zh"), QStringLiteral("en"), text);
        const bool ended = rec.waitFor("translationCompleted", 1, 20000);
        const qint64 elapsed = clock.elapsed();
        // The root URL is set back before the check, so a failure does not leave later tests
        // pointed at the slow server.
        UserModule::setWebRootUrl(m_server.rootUrl());
        QVERIFY(ended);

        const Result r = resultOf(rec.first("translationCompleted"));
        const qint64 sent = QJsonDocument(QJsonObject { { "format_type", "mysrt" }, { "source_language", "zh" },
                                                        { "target_language", "en" }, { "source_text", text } })
                                .toJson(QJsonDocument::Indented)
                                .size();
        // The server read every byte of the indented JSON body that toTranslation sends.
        QCOMPARE(slow.bodyBytesRead(), sent);
        if (answers) {
            QVERIFY2(r.success, qPrintable(r.message));
            // More than 3 * 400 = 1200 ms passed without the request being cut off.
            QVERIFY2(elapsed > 3 * limits.translationIdleMs, qPrintable(QString::number(elapsed)));
        } else {
            // A fully read request that gets no answer times out with Failed status and the
            // timeout text.
            QCOMPARE(r.status, int(TranslationStatus::Failed));
            QCOMPARE(r.message, QStringLiteral("Error: 请求超时"));
            // The shared signal carries the same timeout text after a line feed.
            QCOMPARE(rec.first("net_errorFailure").value(0).toString(), QStringLiteral("\n请求超时"));
        }
    }

    void tricklingReplyEnds_data()
    {
        QTest::addColumn<int>("trickle");
        QTest::newRow("body") << int(SlowHttpServer::Trickle::Body);
        QTest::newRow("headers and body") << int(SlowHttpServer::Trickle::Whole);
    }

    // Each byte comes well within the inactivity limit, and the whole would take half a
    // minute: once the reply has begun, the rest gets that limit once more, then it ends.
    void tricklingReplyEnds()
    {
        QFETCH(int, trickle);
        SlowHttpServer trickling;
        QVERIFY(trickling.start());
        // The reply is 17 + 300 + 32 = 349 bytes, far more than the 8 s wait allows at the pace
        // the comment above gives.
        trickling.setAnswer(R"({"code":0,"msg":")" + QByteArray(300, 'x') + R"(","data":{"translated_text":{}}})");
        trickling.setTrickle(SlowHttpServer::Trickle(trickle), 100);
        UserModule::setWebRootUrl(trickling.rootUrl());
        UserModule::TransferLimits limits;
        limits.translationIdleMs = 600;
        quillcast_test::ScopedTransferLimits scoped(limits);

        m->saveAuthToken(QStringLiteral("trickle-token"));
        SignalRecorder rec(m);
        m->toTranslation(QStringLiteral("mysrt"), QStringLiteral("zh"), QStringLiteral("en"), lines({ "a" }));
        const bool ended = rec.waitFor("translationCompleted", 1, 8000);
        UserModule::setWebRootUrl(m_server.rootUrl());
        QVERIFY2(ended, rec.names().join(' ').constData());
        QCOMPARE(rec.names(), QByteArrayList({ "end_qProgressSig", "net_errorFailure", "translationCompleted" }));
        const Result r = resultOf(rec.first("translationCompleted"));
        QCOMPARE(r.success, false);
        QCOMPARE(r.status, int(TranslationStatus::Failed));
        QCOMPARE(r.message, QStringLiteral("Error: 请求超时"));
        QCOMPARE(rec.first("net_errorFailure").value(0).toString(), QStringLiteral("\n请求超时"));
        // The timed-out request is not sent again.
        QCOMPARE(trickling.requestsRead(), 1);
    }

    void translationChangesNoModuleState()
    {
        holdSession();
        const QString token = m->readAuthToken();
        // The reply below carries token and balance fields; the translation must ignore both.
        m->m_pointBalance = 42;
        m_server.answerWith(LocalApiServer::TranslationPath, 200, R"({"code":0,"token":"other","data":{"balance":1}})");
        SignalRecorder rec(m);
        m->toTranslation(QStringLiteral("mysrt"), QStringLiteral("zh"), QStringLiteral("en"), lines({ "a" }));
        QVERIFY(rec.waitFor("translationCompleted"));
        QCOMPARE(m->readAuthToken(), token);
        QCOMPARE(m->m_pointBalance, 42);
        QVERIFY(!m->isLoggedIn());
    }

    void severalOutstandingRequestsEachGetTheirOwnAnswer()
    {
        holdSession();
        // The 150 ms delay keeps all five requests outstanding at once.
        m_server.setDelay(150, LocalApiServer::TranslationPath);
        const QStringList targets { "en", "ja", "ko", "fr", "de" };
        QHash<UserModule::TranslationId, QString> sentTarget;
        QHash<UserModule::TranslationId, QString> answeredTarget;
        auto c = connect(m, &UserModule::translationCompleted, this,
                         [&](bool, int, QString, QJsonObject reply) {
                             const auto id = m->currentTranslationId();
                             // Each id is answered exactly once.
                             QVERIFY(!answeredTarget.contains(id));
                             answeredTarget.insert(id, reply.value("data").toObject().value("target_language").toString());
                         });
        for (const QString& t : targets)
            sentTarget.insert(m->toTranslation(QStringLiteral("mysrt"), QStringLiteral("zh"), t, lines({ "x" })), t);
        QCOMPARE(sentTarget.size(), targets.size()); // distinct identities
        QTRY_COMPARE_WITH_TIMEOUT(answeredTarget.size(), targets.size(), 10000);
        disconnect(c);
        // Each id gets the answer for the target sent under it, so currentTranslationId follows
        // each reply, not the order of sending.
        QCOMPARE(answeredTarget, sentTarget);
    }

    void identityHoldsAcrossANestedLoop()
    {
        // A receiver that runs a modal loop sees other replies inside it, each with its own
        // identity, and its own identity again afterwards.
        holdSession();
        m_server.setDelay(200, LocalApiServer::TranslationPath);
        const auto first = m->toTranslation(QStringLiteral("mysrt"), QStringLiteral("zh"), QStringLiteral("en"), lines({ "1" }));
        // The delay is dropped only after the server holds the first request, so the first stays
        // slow and the nested second answers quickly.
        QVERIFY(waitForServerRequests(1));
        m_server.setDelay(0, LocalApiServer::TranslationPath);

        UserModule::TranslationId second = 0;
        QList<UserModule::TranslationId> seen;
        UserModule::TranslationId afterNested = 0;
        bool nested = false;
        auto c = connect(m, &UserModule::translationCompleted, this, [&] {
            seen.append(m->currentTranslationId());
            // The nested flag stops the handler from nesting again when it runs for the second
            // reply inside the inner loop.
            if (m->currentTranslationId() != first || nested)
                return;
            nested = true;
            second = m->toTranslation(QStringLiteral("mysrt"), QStringLiteral("zh"), QStringLiteral("ja"), lines({ "2" }));
            QEventLoop loop;
            // The inner loop ends after 5 s at the latest, even if the second reply never comes.
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            // The connection is tied to loop, so it goes away when the loop is destroyed.
            connect(m, &UserModule::translationCompleted, &loop, [&] {
                if (m->currentTranslationId() == second)
                    loop.quit();
            });
            loop.exec();
            // After the nested loop returns, the current id names the first request again.
            afterNested = m->currentTranslationId();
        });
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 2, 10000);
        QTRY_VERIFY(afterNested != 0);
        disconnect(c);
        // The first reply is recorded before the handler nests, so it comes first.
        QCOMPARE(seen, QList<UserModule::TranslationId>({ first, second }));
        QCOMPARE(afterNested, first);
        QCOMPARE(m->currentTranslationId(), UserModule::TranslationId(0));
    }

    void buyPointsWithLoginRequiredWhileLoggedOut()
    {
        ModalDriver driver;
        QByteArray dialogClass;
        // The driver answers boxes in the order they are set up: first the warning, then the login
        // dialog.
        driver.accept(); // the warning
        driver.answer(ModalDriver::Kind::Dialog, [&](QWidget* w) {
            dialogClass = w->metaObject()->className();
            // Both the warning and the login dialog are shown without a parent widget.
            QVERIFY(!w->parentWidget());
            static_cast<QDialog*>(w)->reject();
        });
        m->toBuyPoint(true);
        QVERIFY(driver.waitAllAnswered());
        QCOMPARE(driver.seen.size(), 1);
        const ModalDriver::SeenBox& box = driver.seen.first();
        QCOMPARE(box.text, QStringLiteral("需要登录才能购买积分"));
        QCOMPARE(box.title, QStringLiteral("需要登录才能购买积分"));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.buttons.size(), 1);
        QVERIFY(!box.hasParent);
        QCOMPARE(dialogClass, QByteArray("LoginWindow"));
        // The short wait gives a queued URL opening time to show up.
        QTest::qWait(50);
        QVERIFY(m_opened.isEmpty());
    }

    // The shop stays closed even when the user logs in through the dialog that the refusal shows.
    void buyPointsAfterLoggingInThroughItsDialogOpensNothing()
    {
        ModalDriver driver;
        driver.accept(); // the warning
        driver.answer(ModalDriver::Kind::Dialog, [](QWidget* w) {
            w->findChild<QLineEdit*>(QStringLiteral("emailLineEdit"))->setText(Email);
            w->findChild<QLineEdit*>(QStringLiteral("passwordLineEdit"))->setText(QStringLiteral("pw"));
            // The click is queued so that it runs inside the dialog's own modal loop.
            QMetaObject::invokeMethod(w->findChild<QPushButton*>(QStringLiteral("loginButton")), "click",
                                      Qt::QueuedConnection);
        });
        driver.accept(); // "登录成功"
        m->toBuyPoint(true);
        QVERIFY(driver.waitAllAnswered());
        QCOMPARE(driver.seenTexts(), QStringList({ QStringLiteral("需要登录才能购买积分"), QStringLiteral("登录成功") }));
        QVERIFY(m->isLoggedIn());
        // Exactly one login request reached the server.
        QCOMPARE(m_server.requestsTo(LocalApiServer::LoginPath).size(), 1);
        QVERIFY(m_opened.isEmpty());
    }

    void buyPointsOpensTheShop_data()
    {
        QTest::addColumn<bool>("requireLogin");
        QTest::addColumn<bool>("loggedIn");
        // The shop opens without any box whenever login is not required or a session exists.
        QTest::newRow("no login needed, logged out") << false << false;
        QTest::newRow("no login needed, logged in") << false << true;
        QTest::newRow("login needed, logged in") << true << true;
    }

    void buyPointsOpensTheShop()
    {
        QFETCH(bool, requireLogin);
        QFETCH(bool, loggedIn);
        if (loggedIn) {
            SignalRecorder rec(m);
            m->login(Email, QStringLiteral("pw"));
            QVERIFY(rec.waitFor("loginSuccess"));
        }
        ModalDriver driver;
        m->toBuyPoint(requireLogin);
        QTest::qWait(50);
        QVERIFY(driver.seen.isEmpty());
        // The buy-points URL is opened exactly once.
        QCOMPARE(m_opened, QList<QUrl>({ QUrl(QString::fromStdString(TO_URL_BUY_POINT)) }));
    }

    void userVCShowsTheLoginDialog()
    {
        ModalDriver driver;
        QByteArray dialogClass;
        driver.answer(ModalDriver::Kind::Dialog, [&](QWidget* w) {
            dialogClass = w->metaObject()->className();
            static_cast<QDialog*>(w)->reject();
        });
        // init leaves no session, so this shows the login dialog.
        m->toUserVC();
        QVERIFY(driver.waitAllAnswered());
        QCOMPARE(dialogClass, QByteArray("LoginWindow"));
    }

private:
    // Processes events while polling until the server has counted at least this many requests.
    bool waitForServerRequests(int requests) { return QTest::qWaitFor([&] { return m_server.requestCount() >= requests; }); }
};

QUILLCAST_TEST_MAIN(TestTranslationRequest)
#include "tst_translationrequest.moc"
