#pragma once

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSettings>
#include <QString>

class QNetworkReply;
class QNetworkRequest;

// Meaning of translationCompleted's statusCode. Any other value is the server's own "code".
namespace TranslationStatus {
enum Value : int {
    Success = 0,
    Failed = 1,
    InsufficientPoints = 3,
    LoginRequired = 4,
};
}

// The one client of the maker's web API: device identity, session token, log-in state,
// every request, and the signals that carry their results to the windows.
//
// Requests are asynchronous; several may be outstanding. Every reply of the shared
// manager emits end_qProgressSig first; transport errors (HTTP error statuses included)
// reach the windows as net_errorFailure / net_error403Failure, and the balance's also as
// getPointFailure, so that the points page can say why it has none.
//
// A reply is a success only when its body is a JSON object whose "code" is the number 0;
// any other body is the request's failure (a proxy's page, a body cut short, another shape,
// an account reply larger than TransferLimits::accountReplyBytes), and so is a balance
// success without a whole-number balance. A refusal without a "msg"
// fails with a text that gives its code. Every text from the server that the signals carry
// is cut to displayText().
//
// A reply that comes back after the log-in it was sent under has ended (a sign-out, or
// another log-in) is dropped: it emits only end_qProgressSig, and for a translation a
// failure, so that its page is free again. A log-in reply is dropped after a sign-out or
// a later log-in attempt (the latest attempt is the one that counts); the mailed code and
// the sign-up belong to no log-in and are never dropped.
class UserModule : public QObject
{
    Q_OBJECT
public:
    // Identity of one translation request inside this module (never 0).
    using TranslationId = quint64;
    // Identity of one log-in, mailed-code or sign-up request (never 0).
    using AccountRequestId = quint64;

    // The one module, built with `parent` on the first call; later calls ignore it.
    static UserModule* instance(QObject* parent = nullptr);
    ~UserModule() override;

    bool isLoggedIn() const;
    // Local sign-out: nothing is sent to the server.
    void signOut();
    void start_netSignals();

    // Device identity: hex machine id + "_" + product type, or a fixed fallback + client type.
    QString create_device_uuid();
    // The same rule from its inputs, so it can be checked for any machine id.
    static QString deviceUuidFor(const QByteArray& machineUniqueId, const QString& productType,
                                 const QString& clientType);

    // Session token at rest, scrambled with a key derived from the device identity.
    QString readAuthToken();
    void saveAuthToken(const QString& token);
    static QString encryptToken(const QString& token, const QString& key);
    static QString decryptToken(const QString& stored, const QString& key);

    // True when the token can go out as a "Token" header value: it holds no control
    // character (a line break would end the header and start another), has no white space
    // at either end (the header would carry it trimmed), and its header line ("Token: ",
    // the token, CR LF) is no longer than MaxHeaderLineBytes (servers refuse longer lines,
    // and it is kept in the settings).
    static bool isSendableToken(const QString& token);
    static constexpr int MaxHeaderLineBytes = 8 * 1024;

    static QString parseTokenFromResponse(const QJsonObject& response);
    static QString parseErrorMessageFromResponse(const QJsonObject& response);
    // A text from the server as a widget may show it: cut after MaxDisplayChars characters,
    // with "…". A label or a box lays out a text of a million characters for minutes.
    static QString displayText(const QString& text);
    static constexpr int MaxDisplayChars = 300;

    // Account requests. The log-in, the mailed code and the sign-up return the request's
    // identity; while its result signal is emitted, currentAccountRequestId() returns it, so
    // that the window that asked can tell its own results from another's.
    AccountRequestId login(const QString& email, const QString& password);
    AccountRequestId getRegisterCode(const QString& username, const QString& email);
    AccountRequestId emailRegister(const QString& username, const QString& email, const QString& mailcode,
                                   const QString& password, const QString& invite);
    // While a log-in, mailed-code or sign-up result is being emitted: its request; otherwise 0.
    AccountRequestId currentAccountRequestId() const;
    void getWebUserInfo();
    void postTokenRefresh();
    // A balance asked for while an earlier one is on its way supersedes it: the earlier
    // reply is dropped, without a signal.
    void getWebPoint();
    // One history page: `pageUrl`, or the first page when it is empty. The token goes
    // only to the web API's own scheme, host and port. A history page asked for while an
    // earlier one is on its way supersedes it: the earlier reply is dropped, without a signal.
    void getWebPointLog(QString pageUrl);

    // Translation request. The result always comes as translationCompleted: inside this
    // call for a refusal, later from the event loop for a sent request. Returns the
    // request's identity; during that translationCompleted, currentTranslationId()
    // returns the same value.
    TranslationId toTranslation(const QString& format_type, const QString& source_language,
                                const QString& target_language, const QJsonObject& source_text);
    // The identity the next toTranslation call will take (read it before the call to
    // recognise a refusal that arrives before toTranslation returns).
    TranslationId nextTranslationId() const;
    // While translationCompleted is being emitted: the request it answers; otherwise 0.
    TranslationId currentTranslationId() const;

    // Shows the log-in dialog.
    void toUserVC();
    // Opens the points shop page; with `requireLogin` and nobody logged in, asks to log in instead.
    void toBuyPoint(bool requireLogin);

    // Time limits of the requests. A transfer that exceeds one is aborted and fails as a
    // transport error whose text is "请求超时".
    static constexpr int DefaultAccountTimeoutMs = 30000;
    static constexpr int DefaultAccountDeadlineMs = 60000;
    static constexpr int DefaultTranslationTimeoutMs = 120000;
    static constexpr int DefaultUploadFloorBytesPerSecond = 16 * 1024;
    // The largest account reply body read (a real one is a few kilobytes, a history page some
    // ten): a larger one is a reply that cannot be read, and no more of it is received.
    static constexpr qint64 DefaultAccountReplyBytes = 16 * 1024 * 1024;
    // The largest translation reply body read: the translations of a document grow with it, so
    // far above the account replies' (a document of 100,000 long lines has some ten megabytes).
    static constexpr qint64 DefaultTranslationReplyBytes = 256 * 1024 * 1024;
    struct TransferLimits
    {
        // Inactivity: no byte moving either way for this long. The translation may take the
        // service a long time; the account requests (points history included) are short.
        // Once a translation's reply has begun, the rest of it gets this long in all.
        int accountIdleMs = DefaultAccountTimeoutMs;
        int translationIdleMs = DefaultTranslationTimeoutMs;
        // The whole exchange of an account request, however slowly its bytes keep coming.
        int accountDeadlineMs = DefaultAccountDeadlineMs;
        // The slowest reading of a request body that still counts as moving. Qt counts a body
        // as sent once the system has buffered it (megabytes), so until the reply begins the
        // inactivity limit is lengthened by the time the body takes at this rate.
        int uploadFloorBytesPerSecond = DefaultUploadFloorBytesPerSecond;
        // The size of a reply's body (an account request's, points history included, and a
        // translation's), as received: one that would exceed it is stopped there and fails as
        // a reply that cannot be read.
        qint64 accountReplyBytes = DefaultAccountReplyBytes;
        qint64 translationReplyBytes = DefaultTranslationReplyBytes;
    };
    // Affect requests made afterwards.
    static void setTransferLimits(const TransferLimits& limits);

    // Points the web API root, and every endpoint derived from it, at another address
    // (ending with "/"); tests and local demos use it. Affects requests made afterwards.
    static void setWebRootUrl(const QString& rootUrl);

    // Web API root (build-time setting) and the endpoints under it.
    static QString WEB_ROOT_URL;
    static QString LOGIN_API_URL;
    static QString REGISTER_GETCODE_API_URL;
    static QString REGISTER_API_URL;
    static QString GET_U_INFO_API_URL;
    static QString TokenRefresh_API_URL;
    static QString POINT_U_API_URL;
    static QString POINTLOG_U_API_URL;
    static QString Translation_API_URL;

signals:
    void net_errorFailure(QString errorMessage);
    void net_error403Failure(QString errorMessage);
    void signOutSuccess();
    void UpdataDataSig();
    void start_qProgressSig();
    void end_qProgressSig();

    void loginSuccess(QString token);
    void loginFailure(QString errorMessage);
    void getUserInfoSuccess(QString username, QString email, QString balance);
    void getUserInfoFailure(QString errorMessage);
    void getRegisterCodeSuccess();
    void getRegisterCodeFailure(QString errorMessage);
    void emailRegisterCodeSuccess();
    void emailRegisterFailure(QString errorMessage);
    void tokenRefreshSuccess();
    void tokenRefreshFailure(QString errorMessage);
    void getPointSuccess(QJsonObject dataobj);
    void getPointFailure(QString errorMessage);
    void getPointLogSuccess(const QJsonObject dataobj);
    void getPointLogFailure(QString errorMessage);

    void translationCompleted(bool success, int statusCode, QString errorMessage, QJsonObject responseData);

private slots:
    void handleALLResponse(QNetworkReply* reply);
    void handleLoginResponse(QNetworkReply* reply);
    void handleGetUserInfoResponse(QNetworkReply* reply);
    void handlegetRegisterCodeResponse(QNetworkReply* reply);
    void handlegetEmailRegisterResponse(QNetworkReply* reply);
    void handleTokenRefreshResponse(QNetworkReply* reply);

private:
    explicit UserModule(QObject* parent);

    void handleGetPointResponse(QNetworkReply* reply);
    void handleGetPointLogResponse(QNetworkReply* reply);
    void handleTranslationResponse(QNetworkReply* reply, TranslationId id);

    QNetworkRequest jsonRequest(const QString& url, bool withToken) const;
    QNetworkReply* send(QNetworkAccessManager& manager, const QString& url, bool withToken, const QByteArray* body);
    static void limitTransfer(QNetworkReply* reply, int idleMs, qint64 bodyBytes, int deadlineMs,
                              int replyDeadlineMs = 0, qint64 replyBytes = 0);
    static bool timedOut(const QNetworkReply* reply);
    // The transfer failed (a reply stopped for its size did not: it is one that cannot be read).
    static bool failedInTransport(const QNetworkReply* reply);
    static QString transferErrorText(const QNetworkReply* reply);
    // What the reply was sent under has been superseded: its log-in, its log-in attempt,
    // or, for a balance or history request, a later request of its kind.
    bool isSuperseded(const QNetworkReply* reply) const;
    // Null when nothing was sent.
    QNetworkReply* postJson(const QString& url, const QJsonObject& body, bool withToken);
    // Null when nothing was sent.
    QNetworkReply* getJson(const QString& url);
    void failUnsentRequest();
    bool refuseWithoutToken();
    QJsonObject clientIdentity() const;
    void emitTranslationCompleted(TranslationId id, bool success, int statusCode,
                                  const QString& errorMessage, const QJsonObject& responseData);
    static bool isWebApiOrigin(const QUrl& url);

    QString m_deviceUuid;
    QString m_deviceName;
    QString m_clientType;
    QNetworkAccessManager m_networkManager;
    bool m_isLoggedIn = false;
    QString m_token;

public:
    // Balance of the last points-balance reply; the points page reads it directly.
    qint32 m_pointBalance = 0;

private:
    QString m_tokenKey;
    QSettings m_settings;

    TranslationId m_nextTranslationId = 1;
    TranslationId m_currentTranslationId = 0;
    AccountRequestId m_nextAccountRequestId = 1;
    AccountRequestId m_currentAccountRequestId = 0;

    // A reply belongs to the log-in it was sent under. m_logIn changes at every log-in and
    // sign-out; m_logInAttempts at every log-in request and sign-out, for log-in replies
    // (sent while no log-in, or another, holds).
    quint64 m_logIn = 0;
    quint64 m_logInAttempts = 0;
    // Change at every points-balance / points-history request: only the latest one's reply
    // is emitted. The page asks again, from the first history page, each time it is shown;
    // a reply names no request, so an earlier one would land in the new page.
    quint64 m_pointRequests = 0;
    quint64 m_pointLogRequests = 0;

    static UserModule* m_instance;
    static TransferLimits s_limits;
};

// Set by main before the main window is built; the account page reads it.
extern UserModule* MyUserModule_obj;
