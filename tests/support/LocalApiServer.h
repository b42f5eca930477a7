#pragma once

#include "ReplyCompression.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include <functional>
#include <memory>

// A web API server of our own that keeps the maker's contract, for tests and local demos.
//
// Started in-process on 127.0.0.1 with an ephemeral port (HTTP, or HTTPS with a certificate
// made at first use), it answers on its own threads, so the client's event loop can simply
// wait for signals. It keeps real state: accounts, mailed sign-up codes, session tokens
// (checked on the authenticated endpoints: a missing or unknown "Token" gets HTTP 403),
// points balances, a paged points history and a translation that charges points.
//
//     LocalApiServer server;                       // or LocalApiServer(LocalApiServer::Scheme::Https)
//     QVERIFY(server.start());
//     UserModule::setWebRootUrl(server.rootUrl()); // every endpoint follows the root
//     const QString token = server.createUser("a@b.example", "secret", "alice", 100);
//     ... server.requests(), server.misbehave(LocalApiServer::Misbehaviour::Http500, LocalApiServer::LoginPath) ...
//
// Translation: "translated_text" maps every key of "source_text" to "[<target>] <text>".
// It costs (sum over the lines of the text length plus the length of "<a id=KEY></a>") / 100
// points, the client's own estimate, unless setTranslationCharge() fixes the price; a
// balance that does not cover it gets "code" 3. Each charge adds a history entry.
class LocalApiServer
{
public:
    enum class Scheme { Http, Https };

    // Request paths as the server sees them.
    static constexpr const char* LoginPath = "/api/v2/user/login/";
    static constexpr const char* RegisterCodePath = "/api/v1/user/mailcode/";
    static constexpr const char* RegisterPath = "/api/v2/user/signin/";
    static constexpr const char* UserInfoPath = "/api/v2/user/user/";
    static constexpr const char* TokenRefreshPath = "/api/v2/user/token/refresh/";
    static constexpr const char* PointPath = "/api/v1/user/point/";
    static constexpr const char* PointLogPath = "/api/v1/user/pointlog/";
    static constexpr const char* TranslationPath = "/api/v1/shop/utils/translation/";

    // How long a test waits for a reply of a few megabytes to be made, sent and read: the
    // sanitized build takes a third of a second beside as many busy processes as processors.
    static constexpr int LargeReplyMs = 5000;

    // Codes of the server's refusals (HTTP 200 with a non-zero "code").
    enum Code {
        CodeOk = 0,
        CodeBadRequest = 1,
        CodeInsufficientPoints = 3,
        CodeWrongCredentials = 1001,
        CodeBadEmail = 1002,
        CodeEmailTaken = 1003,
        CodeWrongMailCode = 1004,
        CodeBadPassword = 1005,
    };

    // One request as received.
    struct Request
    {
        QByteArray method;
        QString path;  // without the query
        QString query; // without "?"
        // As sent, but "Accept-Encoding": left naming only the encoding this server uses, if any.
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QString target() const { return query.isEmpty() ? path : path + QLatin1Char('?') + query; }
        bool hasHeader(const QByteArray& name) const; // names compare case-insensitively
        QByteArray header(const QByteArray& name) const;
        QJsonObject json() const; // the body as a JSON object (empty when it is none)
    };

    enum class Misbehaviour {
        None,           // answer normally (clears the rule for that path)
        Http500,        // HTTP 500 with a JSON error body
        Http403,        // HTTP 403 with a JSON error body
        HtmlPage,       // HTTP 200 with an HTML page
        NotAnObject,    // HTTP 200 with a JSON array
        MissingCode,    // the normal answer (state changes included) without its "code"
        DropConnection, // headers sent, then the connection is closed before the body
        NeverAnswer,    // the request is read and never answered (until behave() or stop())
        NextIsSelf,     // history: the normal page, its "next" naming the page's own address
        EndlessEmptyPages, // history: no rows, and a "next" that always names a further page
    };

    explicit LocalApiServer(Scheme scheme = Scheme::Http);
    ~LocalApiServer();
    LocalApiServer(const LocalApiServer&) = delete;
    LocalApiServer& operator=(const LocalApiServer&) = delete;

    // Listens on 127.0.0.1; port 0 takes a free one. Returns false (see errorString) on failure.
    bool start(quint16 port = 0);
    void stop();
    bool isRunning() const;
    QString errorString() const;

    Scheme scheme() const { return m_scheme; }
    quint16 port() const;
    // "http://127.0.0.1:<port>/" or "https://…/": give it to UserModule::setWebRootUrl.
    QString rootUrl() const;
    // rootUrl() followed by `path` (a leading "/" is dropped), e.g. url(PointLogPath) + "?page=2".
    QString url(const QString& path) const;

    // The HTTPS certificate (self-signed for 127.0.0.1 and localhost, made once per process
    // with openssl), and the default SSL configuration plus that certificate as a trusted
    // authority. Trust it with QSslConfiguration::setDefaultConfiguration(trustingSslConfiguration()).
    static QSslCertificate certificate();
    static QString certificatePath();
    static QSslConfiguration trustingSslConfiguration();

    // ---- state ----
    // Creates an account and returns a session token for it (as a log-in would).
    QString createUser(const QString& email, const QString& password, const QString& username = QStringLiteral("tester"),
                       int balance = 100);
    bool hasUser(const QString& email) const;
    // A fresh session token for an existing account (empty when there is none).
    QString issueToken(const QString& email);
    bool isValidToken(const QString& token) const;
    // The last sign-up code mailed to `email` (empty when none).
    QString mailedCode(const QString& email) const;
    int balance(const QString& email) const;
    void setBalance(const QString& email, int balance);
    // Adds a history entry (newest first in the pages); `created` defaults to now, ISO 8601 UTC.
    void addPointLog(const QString& email, const QString& remarks, int fee, const QString& created = QString());
    void setPointLogPageSize(int entries); // default 10
    // "next" links of the history pages start with this root instead of rootUrl() (a foreign
    // host, to check that the client does not follow it). Empty restores rootUrl().
    void setNextPageRoot(const QString& root);
    // Fixed price of every translation; -1 (default) charges the computed cost.
    void setTranslationCharge(int points);

    // ---- request log ----
    QList<Request> requests() const;
    QList<Request> requestsTo(const QString& path) const;
    int requestCount() const;
    void clearRequests();

    // ---- misbehaving on demand ----
    // For requests to `path` (every path when empty), `times` times (-1: until changed).
    // A later rule for the same path replaces the earlier one; a path rule wins over the all-paths rule.
    void misbehave(Misbehaviour how, const QString& path = QString(), int times = -1);
    // Answers `path` with exactly this status and body, `times` times (-1: until changed).
    void answerWith(const QString& path, int httpStatus, const QByteArray& body,
                    const QByteArray& contentType = "application/json", int times = -1);
    // Answers `path` with a redirect (`httpStatus`, e.g. 302 or 307) to `location`, a full address.
    void redirect(const QString& path, int httpStatus, const QString& location, int times = -1);
    // Waits this long before answering requests to `path` (every path when empty).
    void setDelay(int milliseconds, const QString& path = QString());
    // Clears every misbehaviour, canned answer, delay and compression, and lets requests held
    // by NeverAnswer go (their connections are closed without an answer).
    void behave();

    // ---- compression ----
    // Replies go uncompressed, as the web API sends them, unless a test sets an encoding here:
    // then every text or JSON reply to a client that accepts it is compressed with it.
    void setCompression(ReplyCompression compression);
    // The "Content-Encoding" of every reply sent, in order ("" for none); cleared with the
    // request log. Each comes once its reply is written, which a client may have read already.
    QList<QByteArray> replyEncodings() const;

    // Called (on a server thread) for every mailed sign-up code and every request; the demo prints them.
    void setMailHook(std::function<void(const QString& email, const QString& code)> hook);
    void setRequestHook(std::function<void(const Request& request)> hook);

private:
    void releaseHeldRequests();

    struct Impl;
    Scheme m_scheme;
    std::unique_ptr<Impl> d;
};
