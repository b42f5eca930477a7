/*
 * Stands in locally, over HTTP or HTTPS, for the account, points and translation service that the
 * client tests talk to. Every method and path goes through one dispatch lambda on the library's
 * worker threads. It logs the request, applies any rule, delay or hook set for the path, and
 * otherwise lets Impl::handle answer from in-memory accounts, tokens and mailed codes. That state
 * is guarded by one mutex, taken both by test-thread setters and by server threads; hooks run
 * outside it. stop releases held requests before the server loop ends.
 */
#include "LocalApiServer.h"

#include "ServerLoop.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// One line of an account's point log; translate writes charges as a negative fee.
struct PointLogEntry
{
    QString remarks;
    int fee = 0;
    QString created;
};

struct Account
{
    QString email;
    QString password;
    QString username;
    int balance = 0;
    QList<PointLogEntry> log; // oldest first
};

// A canned rule sends status, body, content type and location as stored; otherwise how picks the
// misbehaviour. A positive times counts down in takeRule, and the rule is erased when it reaches
// zero. A times of zero or less never runs out.
struct Rule
{
    LocalApiServer::Misbehaviour how = LocalApiServer::Misbehaviour::None;
    bool canned = false;
    int status = 200;
    QByteArray body;
    QByteArray contentType;
    QByteArray location; // a redirect's target
    int times = -1;
};

struct Reply
{
    Reply(int s = 200, QJsonObject b = {}, QString to = {}, QString code = {})
        : status(s), body(std::move(b)), mailedTo(std::move(to)), mailedCode(std::move(code)) { }
    int status = 200;
    QJsonObject body;
    QString mailedTo; // a sign-up code was mailed (the mail hook runs after the lock is released)
    QString mailedCode;
};

// Each byte is drawn from 0 to 255 and hex doubles the length, so 20 bytes give a 40-character
// token.
QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char& c : raw)
        c = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

QString nowIso()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

QJsonObject envelope(int code, const QString& msg)
{
    return QJsonObject { { QStringLiteral("code"), code }, { QStringLiteral("msg"), msg } };
}

QString normalisedPath(const QString& path)
{
    // An empty path stays empty so it remains the key that applies to every path; "foo" becomes
    // "/foo".
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return path;
    return QLatin1Char('/') + path;
}

// The client's own estimate: text lengths plus the length of the line marker, per 100 points.
int computedCost(const QJsonObject& sourceText)
{
    // For example, key "1" with "Hello" counts 5 plus 12 for "<a id=1></a>", making 17. Integer
    // division by 100 then gives 0, so short texts cost nothing.
    qint64 count = 0;
    for (auto it = sourceText.begin(); it != sourceText.end(); ++it)
        count += it.value().toString().size() + QStringLiteral("<a id=%1></a>").arg(it.key()).size();
    return int(count / 100);
}

// The test certificate, made once per process.
struct CertificateFiles
{
    QTemporaryDir dir;
    QString certPath;
    QString keyPath;
    QString error;

    // Runs openssl once and records any failure in error, which start reports for an HTTPS server.
    // The files live in dir, which is deleted with this object.
    CertificateFiles()
    {
        if (!dir.isValid()) {
            error = QStringLiteral("no temporary folder for the certificate");
            return;
        }
        certPath = dir.filePath(QStringLiteral("cert.pem"));
        keyPath = dir.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                        QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                        QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"),
                        QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath });
        // A missing certificate file counts as failure even when openssl exits with code 0.
        if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0
            || !QFile::exists(certPath)) {
            error = QStringLiteral("openssl could not make the test certificate: ")
                + QString::fromLocal8Bit(openssl.readAllStandardError()) + openssl.errorString();
        }
    }
};

CertificateFiles& certificateFiles()
{
    // A function-local static, made on the first HTTPS start or certificate lookup; C++ makes its
    // first construction thread-safe.
    static CertificateFiles files;
    return files;
}

} // namespace

// ---- Request ----

bool LocalApiServer::Request::hasHeader(const QByteArray& name) const
{
    // Header names compare case-insensitively, and header() returns the first match.
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray LocalApiServer::Request::header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

QJsonObject LocalApiServer::Request::json() const
{
    // A body that is not valid JSON, or not an object, gives an empty object.
    return QJsonDocument::fromJson(body).object();
}

// ---- server ----

struct LocalApiServer::Impl
{
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    QString error;

    mutable std::mutex mutex;
    // Requests held by NeverAnswer wait until the generation changes (behave, stop).
    std::condition_variable released;
    // A request held by NeverAnswer records this number and waits until it differs.
    quint64 generation = 0;
    QMap<QString, Account> accounts;    // by e-mail
    // Tokens are never removed when an account is replaced, so a token can outlive its account;
    // accountOfToken then finds no account.
    QHash<QString, QString> tokens;     // token -> e-mail
    QHash<QString, QString> mailCodes;  // e-mail -> last code
    QList<Request> log;
    QList<QByteArray> encodings;        // of the replies sent
    std::atomic<ReplyCompression> compression { ReplyCompression::None };
    // The "" key applies to every path that has no rule of its own; delays use the same fallback.
    QHash<QString, Rule> rules;         // path ("" = all) -> rule
    QHash<QString, int> delays;         // path ("" = all) -> ms
    int pageSize = 10;
    QString nextPageRoot;
    // A negative charge means each translation costs computedCost of its text.
    int translationCharge = -1;
    std::function<void(const QString&, const QString&)> mailHook;
    std::function<void(const Request&)> requestHook;

    QString rootUrl(Scheme scheme) const
    {
        return QStringLiteral("%1://127.0.0.1:%2/").arg(scheme == Scheme::Https ? "https" : "http").arg(port);
    }

    // Everything below runs with `mutex` held.
    QString newToken(const QString& email)
    {
        const QString token = randomHex(20);
        tokens.insert(token, email);
        return token;
    }

    Account* accountOfToken(const Request& request)
    {
        // A missing Token header gives an empty string, which never matches.
        const QString token = QString::fromUtf8(request.header("Token"));
        const auto it = tokens.constFind(token);
        if (token.isEmpty() || it == tokens.constEnd())
            return nullptr;
        auto acc = accounts.find(it.value());
        return acc == accounts.end() ? nullptr : &acc.value();
    }

    bool takeRule(const QString& path, Rule* out)
    {
        // The path's own rule is tried first, then the catch-all; the first one found is used and
        // counted down.
        for (const QString& key : { path, QString() }) {
            auto it = rules.find(key);
            if (it == rules.end())
                continue;
            *out = it.value();
            // The copy is made before the count drops, so the last allowed use still carries the
            // rule.
            if (it->times > 0 && --it->times == 0)
                rules.erase(it);
            return true;
        }
        return false;
    }

    int delayFor(const QString& path) const
    {
        // The path's delay, else the catch-all delay, else none.
        return delays.value(path, delays.value(QString(), 0));
    }

    Reply handle(const Request& request, const QString& ownRoot)
    {
        const QString& path = request.path;
        const QJsonObject body = request.json();
        const bool post = request.method == "POST";
        const bool get = request.method == "GET";

        // Log-in, sign-up code and sign-up need no token and are matched by method and path.
        if (post && path == QLatin1String(LoginPath))
            return login(body);
        if (post && path == QLatin1String(RegisterCodePath))
            return mailCode(body);
        if (post && path == QLatin1String(RegisterPath))
            return signUp(body);

        // Only these method-and-path pairs need a token. Anything else, including a known path
        // with the wrong method, gets 404 before any token is checked.
        const bool authenticated = (get && (path == QLatin1String(UserInfoPath) || path == QLatin1String(PointPath)
                                            || path == QLatin1String(PointLogPath)))
            || (post && (path == QLatin1String(TokenRefreshPath) || path == QLatin1String(TranslationPath)));
        if (!authenticated)
            return { 404, envelope(404, QStringLiteral("Not found")) };

        Account* account = accountOfToken(request);
        if (!account)
            return { 403, envelope(403, QStringLiteral("身份认证信息无效")) };

        if (path == QLatin1String(UserInfoPath)) {
            QJsonObject reply = envelope(CodeOk, QStringLiteral("ok"));
            // The user-info reply carries the balance as a string, while the points reply below
            // carries it as a number.
            reply.insert(QStringLiteral("data"),
                         QJsonObject { { QStringLiteral("username"), account->username },
                                       { QStringLiteral("email"), account->email },
                                       { QStringLiteral("wallet"),
                                         QJsonObject { { QStringLiteral("balance"), QString::number(account->balance) } } } });
            return { 200, reply };
        }
        if (path == QLatin1String(TokenRefreshPath)) {
            // Refreshing revokes the presented token, so only the new one works afterwards.
            tokens.remove(QString::fromUtf8(request.header("Token")));
            QJsonObject reply = envelope(CodeOk, QStringLiteral("ok"));
            reply.insert(QStringLiteral("token"), newToken(account->email));
            return { 200, reply };
        }
        if (path == QLatin1String(PointPath)) {
            QJsonObject reply = envelope(CodeOk, QStringLiteral("ok"));
            reply.insert(QStringLiteral("data"), QJsonObject { { QStringLiteral("balance"), account->balance } });
            return { 200, reply };
        }
        if (path == QLatin1String(PointLogPath))
            return pointLog(*account, request, ownRoot);
        // POST to the translation path is the only authenticated case left.
        return translate(*account, body);
    }

    Reply login(const QJsonObject& body)
    {
        const QString email = body.value(QLatin1String("email")).toString();
        const auto it = accounts.constFind(email);
        // Wrong credentials, like every sign-up failure here, come with HTTP 200 and an error code
        // in the envelope.
        if (email.isEmpty() || it == accounts.constEnd()
            || it->password != body.value(QLatin1String("password")).toString())
            return { 200, envelope(CodeWrongCredentials, QStringLiteral("邮箱或密码错误")) };
        QJsonObject reply = envelope(CodeOk, QStringLiteral("ok"));
        reply.insert(QStringLiteral("token"), newToken(email));
        reply.insert(QStringLiteral("name"), it->username);
        return { 200, reply };
    }

    Reply mailCode(const QJsonObject& body)
    {
        const QString email = body.value(QLatin1String("email")).toString();
        if (!email.contains(QLatin1Char('@')))
            return { 200, envelope(CodeBadEmail, QStringLiteral("邮箱格式不正确")) };
        if (accounts.contains(email))
            return { 200, envelope(CodeEmailTaken, QStringLiteral("该邮箱已注册")) };
        // A six-digit code from 100000 to 999999; asking again replaces the earlier code.
        const QString code = QString::number(QRandomGenerator::global()->bounded(100000, 1000000));
        mailCodes.insert(email, code);
        // The address and code ride in the Reply so that dispatch calls the mail hook after the
        // lock is released.
        return { 200, envelope(CodeOk, QStringLiteral("验证码已发送")), email, code };
    }

    Reply signUp(const QJsonObject& body)
    {
        const QString email = body.value(QLatin1String("email")).toString();
        const QString code = body.value(QLatin1String("mailcode")).toString();
        const QString password = body.value(QLatin1String("password")).toString();
        if (!email.contains(QLatin1Char('@')))
            return { 200, envelope(CodeBadEmail, QStringLiteral("邮箱格式不正确")) };
        if (accounts.contains(email))
            return { 200, envelope(CodeEmailTaken, QStringLiteral("该邮箱已注册")) };
        // Checks run in order: address format, address taken, code, password. A code works once,
        // because success removes it.
        if (code.isEmpty() || mailCodes.value(email) != code)
            return { 200, envelope(CodeWrongMailCode, QStringLiteral("验证码错误")) };
        if (password.isEmpty())
            return { 200, envelope(CodeBadPassword, QStringLiteral("密码不能为空")) };
        mailCodes.remove(email);
        accounts.insert(email, Account { email, password, body.value(QLatin1String("username")).toString(), 0, {} });
        return { 200, envelope(CodeOk, QStringLiteral("注册成功")) };
    }

    Reply pointLog(const Account& account, const Request& request, const QString& ownRoot)
    {
        // A missing, non-numeric or smaller-than-1 page becomes page 1.
        const int page = qMax(1, QUrlQuery(request.query).queryItemValue(QStringLiteral("page")).toInt());
        const int total = int(account.log.size());
        QJsonArray results;
        // Newest first.
        for (int i = (page - 1) * pageSize; i < qMin(total, page * pageSize); ++i) {
            const PointLogEntry& e = account.log.at(total - 1 - i);
            results.append(QJsonObject { { QStringLiteral("remarks"), e.remarks },
                                         { QStringLiteral("fee"), e.fee },
                                         { QStringLiteral("created"), e.created } });
        }
        // When nextPageRoot is set, the page links point to that root instead of this server.
        const QString root = nextPageRoot.isEmpty() ? ownRoot : nextPageRoot;
        auto pageUrl = [&](int n) {
            // mid(1) drops the path's leading slash because the root already ends with "/".
            return QJsonValue(root + QLatin1String(PointLogPath).mid(1) + QStringLiteral("?page=") + QString::number(n));
        };
        QJsonObject data { { QStringLiteral("count"), total },
                           { QStringLiteral("next"), page * pageSize < total ? pageUrl(page + 1) : QJsonValue::Null },
                           { QStringLiteral("previous"), page > 1 ? pageUrl(page - 1) : QJsonValue::Null },
                           { QStringLiteral("results"), results } };
        QJsonObject reply = envelope(CodeOk, QStringLiteral("ok"));
        reply.insert(QStringLiteral("data"), data);
        return { 200, reply };
    }

    Reply translate(Account& account, const QJsonObject& body)
    {
        const QString target = body.value(QLatin1String("target_language")).toString();
        const QJsonValue source = body.value(QLatin1String("source_text"));
        if (target.isEmpty() || !source.isObject() || body.value(QLatin1String("format_type")).toString().isEmpty()
            || body.value(QLatin1String("source_language")).toString().isEmpty())
            return { 200, envelope(CodeBadRequest, QStringLiteral("请求参数不完整")) };
        const QJsonObject sourceText = source.toObject();
        const int cost = translationCharge >= 0 ? translationCharge : computedCost(sourceText);
        // A charge over the balance is refused before anything changes, leaving the balance and
        // log as they were.
        if (cost > account.balance)
            return { 200, envelope(CodeInsufficientPoints, QStringLiteral("积分不足")) };
        account.balance -= cost;
        account.log.append(PointLogEntry { QStringLiteral("翻译"), -cost, nowIso() });

        QJsonObject translated;
        for (auto it = sourceText.begin(); it != sourceText.end(); ++it)
            translated.insert(it.key(), QLatin1Char('[') + target + QStringLiteral("] ") + it.value().toString());
        QJsonObject reply = envelope(CodeOk, QStringLiteral("ok"));
        reply.insert(QStringLiteral("data"), QJsonObject { { QStringLiteral("target_language"), target },
                                                           { QStringLiteral("translated_text"), translated } });
        return { 200, reply };
    }
};

LocalApiServer::LocalApiServer(Scheme scheme)
    : m_scheme(scheme)
    , d(std::make_unique<Impl>())
{
}

LocalApiServer::~LocalApiServer()
{
    // Stopping here ends the server thread before Impl, which the dispatch lambda uses, is
    // destroyed.
    stop();
}

bool LocalApiServer::start(quint16 port)
{
    // A second start while running returns true without binding again.
    if (isRunning())
        return true;
    if (m_scheme == Scheme::Https) {
        const CertificateFiles& files = certificateFiles();
        if (!files.error.isEmpty()) {
            d->error = files.error;
            return false;
        }
        d->server = std::make_unique<httplib::SSLServer>(QFile::encodeName(files.certPath).constData(),
                                                         QFile::encodeName(files.keyPath).constData());
    } else {
        d->server = std::make_unique<httplib::Server>();
    }
    if (!d->server->is_valid()) {
        d->error = QStringLiteral("the server could not be set up");
        return false;
    }
    // One exchange a connection, closed after its reply (which says so): the library's stop
    // waits for every open connection, and a client's idle one is kept up to 5 s.
    d->server->set_keep_alive_max_count(1);

    // Runs on the library's worker threads, several at a time, and captures this, so the server
    // must stop before the object goes away.
    auto dispatch = [this](const httplib::Request& in, httplib::Response& out) {
        Request request;
        request.method = QByteArray::fromStdString(in.method);
        request.path = QString::fromStdString(in.path);
        // The path excludes the query, so the query is taken from the raw target after the first
        // "?".
        const std::string::size_type q = in.target.find('?');
        if (q != std::string::npos)
            request.query = QString::fromStdString(in.target.substr(q + 1));
        for (const auto& h : in.headers)
            request.headers.append({ QByteArray::fromStdString(h.first), QByteArray::fromStdString(h.second) });
        request.body = QByteArray::fromStdString(in.body);

        Rule rule;
        bool hasRule = false;
        int delay = 0;
        std::function<void(const Request&)> hook;
        {
            std::lock_guard<std::mutex> lock(d->mutex);
            // The request is logged before any rule applies, so misbehaving replies appear in the
            // log too.
            d->log.append(request);
            hasRule = d->takeRule(request.path, &rule);
            delay = d->delayFor(request.path);
            hook = d->requestHook;
        }
        // The hook runs without the lock, so it may call this server's own locking methods;
        // std::mutex is not recursive and would deadlock.
        if (hook)
            hook(request);
        // A delay blocks only this worker thread; other connections are still served.
        if (delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));

        auto sendJson = [&out](int status, const QJsonValue& value) {
            out.status = status;
            const QByteArray bytes = value.isObject() ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                                                      : QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
            out.set_content(bytes.toStdString(), "application/json");
        };

        // Canned replies, from answerWith and redirect, skip both misbehaviours and normal
        // handling; a redirect sends an empty body.
        if (hasRule && rule.canned) {
            out.status = rule.status;
            if (!rule.location.isEmpty())
                out.set_header("Location", rule.location.toStdString());
            out.set_content(rule.body.toStdString(), rule.contentType.toStdString());
            return;
        }
        switch (hasRule ? rule.how : Misbehaviour::None) {
        case Misbehaviour::Http500:
            sendJson(500, envelope(500, QStringLiteral("Internal Server Error")));
            return;
        case Misbehaviour::Http403:
            sendJson(403, envelope(403, QStringLiteral("Forbidden")));
            return;
        case Misbehaviour::HtmlPage:
            out.status = 200;
            out.set_content("<!DOCTYPE html><html><head><title>Maintenance</title></head>"
                            "<body><h1>Down for maintenance</h1></body></html>",
                            "text/html; charset=utf-8");
            return;
        case Misbehaviour::NotAnObject:
            sendJson(200, QJsonArray { 1, 2, 3 });
            return;
        case Misbehaviour::DropConnection:
            // The headers promise 64 bytes, but the provider fails at once and the connection ends
            // early.
            out.status = 200;
            // The headers promise a body; the failing provider then closes the connection.
            out.set_content_provider(64, "application/json",
                                     [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        case Misbehaviour::NeverAnswer: {
            // The worker waits until behave, releaseHeldRequests or stop changes the generation.
            // wait releases the mutex meanwhile, so other requests still run, and the predicate
            // ignores spurious wake-ups.
            std::unique_lock<std::mutex> lock(d->mutex);
            const quint64 held = d->generation;
            d->released.wait(lock, [&] { return d->generation != held; });
            // Released: close the connection without an answer.
            out.status = 200;
            out.set_content_provider(64, "application/json",
                                     [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
        case Misbehaviour::EndlessEmptyPages: {
            // Every page is empty but next always names page + 1, so a client that follows next
            // never reaches an end by itself.
            const int page = qMax(1, QUrlQuery(request.query).queryItemValue(QStringLiteral("page")).toInt());
            QJsonObject body = envelope(CodeOk, QStringLiteral("ok"));
            body.insert(QStringLiteral("data"),
                        QJsonObject { { QStringLiteral("results"), QJsonArray() },
                                      { QStringLiteral("next"), rootUrl() + QLatin1String(PointLogPath).mid(1)
                                            + QStringLiteral("?page=") + QString::number(page + 1) } });
            sendJson(200, body);
            return;
        }
        // These cases take the normal reply and change it afterwards.
        case Misbehaviour::None:
        case Misbehaviour::MissingCode:
        case Misbehaviour::NextIsSelf:
            break;
        }

        Reply reply;
        std::function<void(const QString&, const QString&)> mailHook;
        {
            std::lock_guard<std::mutex> lock(d->mutex);
            // handle runs under the lock and is given this server's root for its page links.
            reply = d->handle(request, d->rootUrl(m_scheme));
            mailHook = d->mailHook;
        }
        if (mailHook && !reply.mailedTo.isEmpty())
            mailHook(reply.mailedTo, reply.mailedCode);
        // MissingCode strips the envelope's "code" but leaves the rest of the reply.
        if (hasRule && rule.how == Misbehaviour::MissingCode)
            reply.body.remove(QStringLiteral("code"));
        if (hasRule && rule.how == Misbehaviour::NextIsSelf && reply.body.value(QLatin1String("data")).isObject()) {
            QJsonObject data = reply.body.value(QLatin1String("data")).toObject();
            // next points back at this request's own target, so a client that follows it asks for
            // the same page again.
            data.insert(QStringLiteral("next"), rootUrl() + request.target().mid(1));
            reply.body.insert(QStringLiteral("data"), data);
        }
        sendJson(reply.status, reply.body);
    };
    // Runs after each reply and records its Content-Encoding, which is empty for an uncompressed
    // reply; clearRequests empties this list too.
    d->server->set_logger([this](const httplib::Request&, const httplib::Response& out) {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->encodings.append(QByteArray::fromStdString(out.get_header_value("Content-Encoding")));
    });
    // The pattern ".*" matches every path for each method registered below.
    const std::string any = ".*";
    d->server->Get(any, dispatch);
    d->server->Post(any, dispatch);
    d->server->Put(any, dispatch);
    d->server->Patch(any, dispatch);
    d->server->Delete(any, dispatch);
    d->server->Options(any, dispatch);

    // Port 0 asks for any free port; a failed bind to the given port leaves -1.
    if (port == 0) {
        d->port = d->server->bind_to_any_port("127.0.0.1");
    } else {
        d->port = d->server->bind_to_port("127.0.0.1", port) ? port : -1;
    }
    if (d->port <= 0) {
        d->error = QStringLiteral("could not listen on 127.0.0.1");
        // The server is dropped and the port reset, so isRunning is false and port() gives 0.
        d->server.reset();
        d->port = 0;
        return false;
    }
    return ServerLoop::start(*d->server, d->thread, &d->compression);
}

void LocalApiServer::stop()
{
    if (!d->server)
        return;
    // Held requests go first: a worker stuck in NeverAnswer keeps its connection open, and the
    // library's stop waits for open connections.
    releaseHeldRequests();
    ServerLoop::stop(*d->server, d->thread);
    d->server.reset();
}

bool LocalApiServer::isRunning() const
{
    return d->server && d->server->is_running();
}

QString LocalApiServer::errorString() const
{
    return d->error;
}

quint16 LocalApiServer::port() const
{
    // Gives 0 before a successful start and after a failed one.
    return quint16(d->port);
}

QString LocalApiServer::rootUrl() const
{
    return d->rootUrl(m_scheme);
}

QString LocalApiServer::url(const QString& path) const
{
    // url("/a") and url("a") both give the root followed by "a".
    return rootUrl() + (path.startsWith(QLatin1Char('/')) ? path.mid(1) : path);
}

QSslCertificate LocalApiServer::certificate()
{
    // The certificate is made on first use, so this works before any HTTPS server has started; an
    // unreadable file gives a null certificate.
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(certificatePath());
    return certs.isEmpty() ? QSslCertificate() : certs.first();
}

QString LocalApiServer::certificatePath()
{
    return certificateFiles().certPath;
}

QSslConfiguration LocalApiServer::trustingSslConfiguration()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificate(certificate());
    return config;
}

// ---- state ----

QString LocalApiServer::createUser(const QString& email, const QString& password, const QString& username, int balance)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // An account with the same address is replaced, balance and log included; tokens issued for it
    // earlier stay valid.
    d->accounts.insert(email, Account { email, password, username, balance, {} });
    return d->newToken(email);
}

bool LocalApiServer::hasUser(const QString& email) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->accounts.contains(email);
}

QString LocalApiServer::issueToken(const QString& email)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // An unknown address gets an empty string and no token.
    return d->accounts.contains(email) ? d->newToken(email) : QString();
}

bool LocalApiServer::isValidToken(const QString& token) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->tokens.contains(token);
}

QString LocalApiServer::mailedCode(const QString& email) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->mailCodes.value(email);
}

int LocalApiServer::balance(const QString& email) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // An unknown address reads as the default Account's balance of 0.
    return d->accounts.value(email).balance;
}

void LocalApiServer::setBalance(const QString& email, int balance)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    auto it = d->accounts.find(email);
    // An unknown address is ignored, here and in addPointLog.
    if (it != d->accounts.end())
        it->balance = balance;
}

void LocalApiServer::addPointLog(const QString& email, const QString& remarks, int fee, const QString& created)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    auto it = d->accounts.find(email);
    if (it != d->accounts.end())
        it->log.append(PointLogEntry { remarks, fee, created.isEmpty() ? nowIso() : created });
}

void LocalApiServer::setPointLogPageSize(int entries)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // Sizes below 1 become 1, which keeps pointLog's paging arithmetic sound.
    d->pageSize = qMax(1, entries);
}

void LocalApiServer::setNextPageRoot(const QString& root)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->nextPageRoot = root;
}

void LocalApiServer::setTranslationCharge(int points)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // A negative value brings back the computed cost.
    d->translationCharge = points;
}

// ---- request log ----

QList<LocalApiServer::Request> LocalApiServer::requests() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->log;
}

QList<LocalApiServer::Request> LocalApiServer::requestsTo(const QString& path) const
{
    // Normalising lets "x" and "/x" match the logged path; the query is never part of it.
    const QString wanted = normalisedPath(path);
    QList<Request> out;
    for (const Request& r : requests())
        if (r.path == wanted)
            out.append(r);
    return out;
}

int LocalApiServer::requestCount() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return int(d->log.size());
}

void LocalApiServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->log.clear();
    d->encodings.clear();
}

// ---- compression ----

void LocalApiServer::setCompression(ReplyCompression compression)
{
    // An atomic store, so no lock is needed; it is read from the server loop.
    d->compression = compression;
}

QList<QByteArray> LocalApiServer::replyEncodings() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->encodings;
}

// ---- misbehaving ----

void LocalApiServer::misbehave(Misbehaviour how, const QString& path, int times)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    const QString key = normalisedPath(path);
    // None removes only the rule for this key, so "" removes only the catch-all.
    if (how == Misbehaviour::None) {
        d->rules.remove(key);
        return;
    }
    Rule rule;
    rule.how = how;
    rule.times = times;
    // Replaces any earlier rule for the same path, including a canned one.
    d->rules.insert(key, rule);
}

void LocalApiServer::answerWith(const QString& path, int httpStatus, const QByteArray& body,
                                const QByteArray& contentType, int times)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    Rule rule;
    rule.canned = true;
    rule.status = httpStatus;
    rule.body = body;
    rule.contentType = contentType;
    rule.times = times;
    d->rules.insert(normalisedPath(path), rule);
}

void LocalApiServer::setDelay(int milliseconds, const QString& path)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // Zero or negative removes the delay for that key.
    if (milliseconds <= 0)
        d->delays.remove(normalisedPath(path));
    else
        d->delays.insert(normalisedPath(path), milliseconds);
}

void LocalApiServer::behave()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        // Clears every rule and delay but leaves accounts, tokens and the request log alone.
        d->rules.clear();
        d->delays.clear();
    }
    d->compression = ReplyCompression::None;
    releaseHeldRequests();
}

void LocalApiServer::releaseHeldRequests()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        // The bump happens under the lock and waiters check it under the same lock, so none can
        // miss the notify sent after it.
        ++d->generation;
    }
    d->released.notify_all();
}

void LocalApiServer::redirect(const QString& path, int httpStatus, const QString& location, int times)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    Rule rule;
    rule.canned = true;
    rule.status = httpStatus;
    // The location is stored as UTF-8; the body and content type stay empty.
    rule.location = location.toUtf8();
    rule.times = times;
    d->rules.insert(normalisedPath(path), rule);
}

void LocalApiServer::setMailHook(std::function<void(const QString&, const QString&)> hook)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    // dispatch copies the hook under the lock and calls it outside, on a server worker thread.
    d->mailHook = std::move(hook);
}

void LocalApiServer::setRequestHook(std::function<void(const Request&)> hook)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->requestHook = std::move(hook);
}
