#include "UserModule.h"

#include "AppConstants.h"
#include "BuildConfig.h"
#include "DisplayText.h"
#include "LoginWindow.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QMessageBox>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopedValueRollback>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

UserModule* MyUserModule_obj = nullptr;
UserModule* UserModule::m_instance = nullptr;
UserModule::TransferLimits UserModule::s_limits;

namespace {

// Endpoint paths under the web API root.
const char LoginPath[] = "api/v2/user/login/";
const char RegisterCodePath[] = "api/v1/user/mailcode/";
const char RegisterPath[] = "api/v2/user/signin/";
const char UserInfoPath[] = "api/v2/user/user/";
const char TokenRefreshPath[] = "api/v2/user/token/refresh/";
const char PointPath[] = "api/v1/user/point/";
const char PointLogPath[] = "api/v1/user/pointlog/";
const char TranslationPath[] = "api/v1/shop/utils/translation/";

// Device identity when the machine has no id. The stored token's key derives from it:
// it must never change.
const char DeviceUuidFallback[] = "quillcastdeviceidfallback";

QByteArray scramble(const QByteArray& bytes, const QString& key)
{
    const QByteArray k = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    QByteArray out = bytes;
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char(out.at(i) ^ k.at(i % k.size()));
    return out;
}

// Error text of a request not sent because the held token cannot be a header value.
const char UnsendableTokenError[] = "Session token not usable in a request header; log in again";
// Failure texts of a log-in or token-refresh reply whose token cannot be used, or that has none.
const char UnusableTokenReply[] = "服务器回复的令牌无法使用";
const char MissingTokenReply[] = "服务器没有回复令牌";
// Failure text of a reply that is not the web API's envelope.
const char UnreadableReply[] = "服务器的回复无法读取";
const char UnreadableTranslationReply[] = "翻译服务的回复无法读取";
// Failure text of a refusal that gives no reason of its own, with the refusal's code.
const char RefusalWithoutReason[] = "服务器拒绝了请求(代码 %1)";
// Error text of a transfer ended by its time limits.
const char TimeoutError[] = "请求超时";
// Failure text of a translation whose reply came after its log-in ended.
const char EndedLogInTranslation[] = "账号已退出或切换,本次翻译结果已丢弃";

// Properties stamped on a reply: the log-in it belongs to, and whether its time ran out.
const char LogInProperty[] = "quillcastLogIn";
const char LogInAttemptProperty[] = "quillcastLogInAttempt";
const char PointRequestProperty[] = "quillcastPointRequest";
const char PointLogRequestProperty[] = "quillcastPointLogRequest";
const char TimedOutProperty[] = "quillcastTimedOut";
// The identity of a log-in, mailed-code or sign-up request, for its result.
const char AccountRequestProperty[] = "quillcastAccountRequest";

// A reply body read as the web API's envelope.
struct ApiReply
{
    // The body is a JSON object whose "code" is a whole number (0.0 is the number 0: JSON
    // has one kind of number). Text, null, true, 1.5 or no "code" at all is not the web
    // API speaking.
    bool readable = false;
    int code = 0;
    QJsonObject body;

    bool succeeded() const { return readable && code == 0; }
    // The request's failure text: the server's "msg", that the server refused without
    // saying why, or that the reply could not be read.
    QString failureText() const
    {
        if (!readable)
            return QString::fromUtf8(UnreadableReply);
        const QString message = UserModule::parseErrorMessageFromResponse(body);
        // An empty box would leave the user guessing whether anything happened at all.
        if (message.trimmed().isEmpty())
            return QString::fromUtf8(RefusalWithoutReason).arg(code);
        return UserModule::displayText(message);
    }
};

// Whether `reply` was stamped with `property` while `counter` stood at another value: what
// it was sent under (a log-in, a log-in attempt, a balance or history request) has been superseded.
bool stampedBefore(const QNetworkReply* reply, const char* property, quint64 counter)
{
    const QVariant stamp = reply->property(property);
    return stamp.isValid() && stamp.toULongLong() != counter;
}

// `value` when it is a JSON number without a fraction that an int holds (0.0 is the number
// 0: JSON has one kind of number); text, null, true, 1.5 or nothing at all is none.
std::optional<int> wholeNumber(const QJsonValue& value)
{
    const double number = value.toDouble();
    if (!value.isDouble() || std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

// How much of a size-limited reply's body Qt's network thread reads ahead of what has been
// taken from the reply. With 256 KiB a large reply came at some 23 MB/s, its connection
// mostly standing still between reads (256 MiB in 12 s); with 1 MiB, 80 MB/s.
constexpr qint64 ReadAheadBytes = 1024 * 1024;
const char ReceivedBodyName[] = "quillcastReceivedBody";

// The body of a size-limited reply, taken from the reply as it comes,
// up to the limit. A child of the reply.
class ReceivedBody : public QObject
{
public:
    ReceivedBody(QNetworkReply* reply, qint64 limit)
        : QObject(reply)
        , m_limit(limit)
    {
        setObjectName(QLatin1String(ReceivedBodyName));
    }

    static ReceivedBody* of(const QNetworkReply* reply)
    {
        return static_cast<ReceivedBody*>(
            reply->findChild<QObject*>(QLatin1String(ReceivedBodyName), Qt::FindDirectChildrenOnly));
    }

    // Takes what the reply holds. A body past the limit, or a length announced past it, stops
    // the reply, which then counts as one that cannot be read.
    void take(QNetworkReply* reply)
    {
        if (tooLarge)
            return;
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        tooLarge = declared.isValid() && declared.toLongLong() > m_limit;
        if (!tooLarge) {
            // No more than the reply holds: read(n) sets aside n bytes first, whatever comes.
            QByteArray part = reply->read(qMin(reply->bytesAvailable(), m_limit + 1 - m_size));
            m_size += part.size();
            // In pieces of about the read-ahead: a body that trickles comes in many small reads.
            if (!m_parts.isEmpty() && m_parts.last().size() < ReadAheadBytes)
                m_parts.last() += part;
            else if (!part.isEmpty())
                m_parts.append(std::move(part));
            tooLarge = m_size > m_limit;
        }
        if (!tooLarge)
            return;
        m_parts.clear();
        m_size = 0;
        reply->abort();
    }

    // What was taken, in one piece. The parts are joined only here: an array grown as they
    // come copies itself at every doubling, and held twice the limit as the limit was reached.
    QByteArray bytes()
    {
        if (m_parts.size() > 1) {
            QByteArray whole;
            whole.reserve(m_size);
            for (QByteArray& part : m_parts) {
                whole += part;
                part = QByteArray();
            }
            m_parts = { whole };
        }
        return m_parts.value(0);
    }

    bool tooLarge = false;

private:
    const qint64 m_limit;
    QByteArrayList m_parts;
    qint64 m_size = 0;
};

// A reply's body: for a size-limited one, what was taken of it (nothing when it was stopped).
QByteArray replyBody(QNetworkReply* reply)
{
    ReceivedBody* received = ReceivedBody::of(reply);
    if (!received)
        return reply->readAll();
    received->take(reply);
    return received->bytes();
}

ApiReply readApiReply(QNetworkReply* reply)
{
    ApiReply r;
    const QByteArray body = replyBody(reply);
    // Stopped at the size limit: what came of it is not the whole reply.
    if (const ReceivedBody* received = ReceivedBody::of(reply); received && received->tooLarge)
        return r;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    r.body = doc.object();
    const std::optional<int> code = wholeNumber(r.body.value(QLatin1String("code")));
    r.readable = doc.isObject() && code.has_value();
    r.code = code.value_or(0);
    return r;
}

} // namespace

QString UserModule::WEB_ROOT_URL = QStringLiteral(QUILLCAST_API_ROOT);
QString UserModule::LOGIN_API_URL = WEB_ROOT_URL + QLatin1String(LoginPath);
QString UserModule::REGISTER_GETCODE_API_URL = WEB_ROOT_URL + QLatin1String(RegisterCodePath);
QString UserModule::REGISTER_API_URL = WEB_ROOT_URL + QLatin1String(RegisterPath);
QString UserModule::GET_U_INFO_API_URL = WEB_ROOT_URL + QLatin1String(UserInfoPath);
QString UserModule::TokenRefresh_API_URL = WEB_ROOT_URL + QLatin1String(TokenRefreshPath);
QString UserModule::POINT_U_API_URL = WEB_ROOT_URL + QLatin1String(PointPath);
QString UserModule::POINTLOG_U_API_URL = WEB_ROOT_URL + QLatin1String(PointLogPath);
QString UserModule::Translation_API_URL = WEB_ROOT_URL + QLatin1String(TranslationPath);

void UserModule::setTransferLimits(const TransferLimits& limits)
{
    s_limits = limits;
}

void UserModule::setWebRootUrl(const QString& rootUrl)
{
    WEB_ROOT_URL = rootUrl;
    LOGIN_API_URL = rootUrl + QLatin1String(LoginPath);
    REGISTER_GETCODE_API_URL = rootUrl + QLatin1String(RegisterCodePath);
    REGISTER_API_URL = rootUrl + QLatin1String(RegisterPath);
    GET_U_INFO_API_URL = rootUrl + QLatin1String(UserInfoPath);
    TokenRefresh_API_URL = rootUrl + QLatin1String(TokenRefreshPath);
    POINT_U_API_URL = rootUrl + QLatin1String(PointPath);
    POINTLOG_U_API_URL = rootUrl + QLatin1String(PointLogPath);
    Translation_API_URL = rootUrl + QLatin1String(TranslationPath);
}

UserModule* UserModule::instance(QObject* parent)
{
    if (!m_instance)
        new UserModule(parent);
    return m_instance;
}

UserModule::UserModule(QObject* parent)
    : QObject(parent)
    , m_tokenKey(QStringLiteral("user_info/authToken"))
    , m_settings(ORGANIZATION_Name, APPLICATION_Name)
{
    if (m_instance) {
        qWarning() << "错误对象已经在运行了UserModule instance already exists. Returning existing instance.";
        return;
    }
    m_clientType = CLIENT_TYPE_USK;
    m_deviceName = QSysInfo::machineHostName();
    m_deviceUuid = create_device_uuid();
    m_token = readAuthToken();

    connect(&m_networkManager, &QNetworkAccessManager::finished, this, &UserModule::handleALLResponse);

    if (!m_token.isEmpty()) {
        m_isLoggedIn = true;
        emit UpdataDataSig();
    } else {
        emit getUserInfoFailure(QStringLiteral(" "));
    }
    m_instance = this;
}

UserModule::~UserModule()
{
    // Lets a later instance() build a fresh module (a restart, as tests see it).
    if (m_instance == this)
        m_instance = nullptr;
}

bool UserModule::isLoggedIn() const
{
    return m_isLoggedIn;
}

void UserModule::signOut()
{
    ++m_logIn;
    ++m_logInAttempts;
    m_settings.setValue(m_tokenKey, QString());
    m_isLoggedIn = false;
    m_token.clear();
    emit signOutSuccess();
    emit UpdataDataSig();
}

void UserModule::start_netSignals()
{
    emit start_qProgressSig();
}

QString UserModule::create_device_uuid()
{
    return deviceUuidFor(QSysInfo::machineUniqueId(), QSysInfo::productType(), m_clientType);
}

QString UserModule::deviceUuidFor(const QByteArray& machineUniqueId, const QString& productType,
                                  const QString& clientType)
{
    const QString hex = QString::fromLatin1(machineUniqueId.toHex());
    if (hex.isEmpty())
        return QLatin1String(DeviceUuidFallback) + clientType;
    return hex + QLatin1Char('_') + productType;
}

QString UserModule::readAuthToken()
{
    return decryptToken(m_settings.value(m_tokenKey).toString(), m_deviceUuid);
}

void UserModule::saveAuthToken(const QString& token)
{
    m_token = token;
    m_settings.setValue(m_tokenKey, encryptToken(token, m_deviceUuid));
}

QString UserModule::encryptToken(const QString& token, const QString& key)
{
    return QString::fromLatin1(scramble(token.toUtf8(), key).toBase64());
}

QString UserModule::decryptToken(const QString& stored, const QString& key)
{
    return QString::fromUtf8(scramble(QByteArray::fromBase64(stored.toUtf8()), key));
}

bool UserModule::isSendableToken(const QString& token)
{
    static constexpr qsizetype HeaderLineOverhead = sizeof("Token: \r\n") - 1;
    const QByteArray bytes = token.toUtf8();
    return bytes.size() + HeaderLineOverhead <= MaxHeaderLineBytes && token.trimmed() == token
        && std::none_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x20 || uchar(c) == 0x7f; });
}

QString UserModule::parseTokenFromResponse(const QJsonObject& response)
{
    return response.value(QLatin1String("token")).toString();
}

QString UserModule::parseErrorMessageFromResponse(const QJsonObject& response)
{
    return response.value(QLatin1String("msg")).toString();
}

QString UserModule::displayText(const QString& text)
{
    return cutForDisplay(text, MaxDisplayChars);
}

// ---- request conventions ----

QNetworkRequest UserModule::jsonRequest(const QString& url, bool withToken) const
{
    QNetworkRequest request { QUrl(url) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A redirect elsewhere would hand the token, the password or the reply to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    if (withToken)
        request.setRawHeader("Token", m_token.toUtf8());
    return request;
}

// Null when the token cannot be a header value: then nothing is sent. The reply is stamped
// with the log-in it belongs to.
QNetworkReply* UserModule::send(QNetworkAccessManager& manager, const QString& url, bool withToken,
                                const QByteArray* body)
{
    if (withToken && !isSendableToken(m_token))
        return nullptr;
    const QNetworkRequest request = jsonRequest(url, withToken);
    QNetworkReply* reply = body ? manager.post(request, *body) : manager.get(request);
    if (withToken)
        reply->setProperty(LogInProperty, m_logIn);
    return reply;
}

// Without limits a server that never answers, or answers a byte at a time, keeps the
// request, and its page, waiting forever. `deadlineMs`: the whole exchange; `replyDeadlineMs`:
// the reply from its beginning (its headers or first bytes); `replyBytes`: the reply's body as
// received (a declared length above it stops the reply at its headers); 0: no such limit.
void UserModule::limitTransfer(QNetworkReply* reply, int idleMs, qint64 bodyBytes, int deadlineMs,
                               int replyDeadlineMs, qint64 replyBytes)
{
    const auto timeOut = [reply] {
        if (reply->isFinished())
            return;
        reply->setProperty(TimedOutProperty, true);
        reply->abort();
    };
    // Until the reply begins, part of the body may still be on its way to the server.
    const qint64 floorRate = qMax(1, s_limits.uploadFloorBytesPerSecond);
    const qint64 inTransitMs = bodyBytes * 1000 / floorRate;
    auto* idle = new QTimer(reply);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, reply, timeOut);
    connect(reply, &QNetworkReply::uploadProgress, idle, [idle] { idle->start(); });
    connect(reply, &QNetworkReply::downloadProgress, idle, [idle, idleMs] { idle->start(idleMs); });
    idle->start(int(qMin<qint64>(idleMs + inTransitMs, std::numeric_limits<int>::max())));
    if (deadlineMs > 0)
        QTimer::singleShot(deadlineMs, reply, timeOut);
    if (replyDeadlineMs > 0) {
        auto* rest = new QTimer(reply);
        rest->setSingleShot(true);
        connect(rest, &QTimer::timeout, reply, timeOut);
        const auto begun = [rest, replyDeadlineMs] {
            if (!rest->isActive())
                rest->start(replyDeadlineMs);
        };
        connect(reply, &QNetworkReply::metaDataChanged, rest, begun);
        connect(reply, &QNetworkReply::downloadProgress, rest, begun);
    }
    if (replyBytes > 0) {
        // The body is taken from the reply as it comes, and the reply holds little of it
        // meanwhile: Qt's network thread reads on only as the reply's buffer is emptied, so
        // that no more of a large body reaches memory than the limit and the read-ahead.
        auto* received = new ReceivedBody(reply, replyBytes);
        // Qt hands the size to its network thread only for a request under way: a GET is
        // from the start, a request with a body from the event loop's next turn, which the
        // second setting follows (before any of the reply can have come).
        reply->setReadBufferSize(ReadAheadBytes);
        QTimer::singleShot(0, received, [reply] { reply->setReadBufferSize(ReadAheadBytes); });
        connect(reply, &QNetworkReply::metaDataChanged, received, [reply, received] { received->take(reply); });
        connect(reply, &QNetworkReply::readyRead, received, [reply, received] { received->take(reply); });
    }
}

bool UserModule::timedOut(const QNetworkReply* reply)
{
    return reply->property(TimedOutProperty).toBool();
}

bool UserModule::failedInTransport(const QNetworkReply* reply)
{
    // A reply stopped at its size limit was aborted, but it reaches its handler as one that
    // cannot be read.
    const ReceivedBody* received = ReceivedBody::of(reply);
    return reply->error() != QNetworkReply::NoError && !(received && received->tooLarge);
}

// A failed transfer's error text: a time-out says so, rather than "Operation canceled".
QString UserModule::transferErrorText(const QNetworkReply* reply)
{
    // The error string names the address, whose path a server's "next" page chose.
    return timedOut(reply) ? QString::fromUtf8(TimeoutError) : displayText(reply->errorString());
}

bool UserModule::isSuperseded(const QNetworkReply* reply) const
{
    // A request carries only the stamps that concern it: a log-in request is sent under no
    // log-in, and only balance and history requests count as such.
    return stampedBefore(reply, LogInProperty, m_logIn) || stampedBefore(reply, LogInAttemptProperty, m_logInAttempts)
        || stampedBefore(reply, PointRequestProperty, m_pointRequests)
        || stampedBefore(reply, PointLogRequestProperty, m_pointLogRequests);
}

QNetworkReply* UserModule::postJson(const QString& url, const QJsonObject& body, bool withToken)
{
    const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Indented);
    QNetworkReply* reply = send(m_networkManager, url, withToken, &bytes);
    if (reply)
        limitTransfer(reply, s_limits.accountIdleMs, bytes.size(), s_limits.accountDeadlineMs, 0,
                      s_limits.accountReplyBytes);
    else
        QTimer::singleShot(0, this, &UserModule::failUnsentRequest);
    return reply;
}

// An authenticated GET on the shared manager (every GET of the web API carries the token).
QNetworkReply* UserModule::getJson(const QString& url)
{
    QNetworkReply* reply = send(m_networkManager, url, true, nullptr);
    if (reply)
        limitTransfer(reply, s_limits.accountIdleMs, 0, s_limits.accountDeadlineMs, 0, s_limits.accountReplyBytes);
    else
        QTimer::singleShot(0, this, &UserModule::failUnsentRequest);
    return reply;
}

// An unsent request ends, from the event loop, as one the network failed.
void UserModule::failUnsentRequest()
{
    emit end_qProgressSig();
    emit net_errorFailure(QStringLiteral("\nstatusCode:0\n") + QLatin1String(UnsendableTokenError));
}

bool UserModule::refuseWithoutToken()
{
    if (!m_token.isEmpty())
        return false;
    emit getUserInfoFailure(QStringLiteral(" "));
    return true;
}

QJsonObject UserModule::clientIdentity() const
{
    return QJsonObject {
        { QStringLiteral("device_uuid"), m_deviceUuid },
        { QStringLiteral("client_type"), m_clientType },
        { QStringLiteral("device_name"), m_deviceName },
    };
}

bool UserModule::isWebApiOrigin(const QUrl& url)
{
    const QUrl root(WEB_ROOT_URL);
    const int defaultPort = root.scheme() == QLatin1String("https") ? 443 : 80;
    return url.isValid() && url.scheme() == root.scheme() && url.host() == root.host()
        && url.port(defaultPort) == root.port(defaultPort);
}

// ---- account requests ----

UserModule::AccountRequestId UserModule::login(const QString& email, const QString& password)
{
    QJsonObject body = clientIdentity();
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("password"), password);
    QNetworkReply* reply = postJson(LOGIN_API_URL, body, false);
    // Sent while no log-in (or another) holds, it belongs to none. The latest attempt is the
    // user's word: a later one, or a sign-out, ends this one.
    reply->setProperty(LogInAttemptProperty, ++m_logInAttempts);
    const AccountRequestId id = m_nextAccountRequestId++;
    reply->setProperty(AccountRequestProperty, id);
    emit start_qProgressSig();
    return id;
}

UserModule::AccountRequestId UserModule::getRegisterCode(const QString& username, const QString& email)
{
    QNetworkReply* reply =
        postJson(REGISTER_GETCODE_API_URL,
                 QJsonObject { { QStringLiteral("username"), username }, { QStringLiteral("email"), email } }, false);
    const AccountRequestId id = m_nextAccountRequestId++;
    reply->setProperty(AccountRequestProperty, id);
    emit start_qProgressSig();
    return id;
}

UserModule::AccountRequestId UserModule::emailRegister(const QString& username, const QString& email,
                                                       const QString& mailcode, const QString& password,
                                                       const QString& invite)
{
    QNetworkReply* reply = postJson(REGISTER_API_URL,
                                    QJsonObject {
                                        { QStringLiteral("username"), username },
                                        { QStringLiteral("email"), email },
                                        { QStringLiteral("mailcode"), mailcode },
                                        { QStringLiteral("password"), password },
                                        { QStringLiteral("invite"), invite },
                                    },
                                    false);
    const AccountRequestId id = m_nextAccountRequestId++;
    reply->setProperty(AccountRequestProperty, id);
    emit start_qProgressSig();
    return id;
}

UserModule::AccountRequestId UserModule::currentAccountRequestId() const
{
    return m_currentAccountRequestId;
}

void UserModule::getWebUserInfo()
{
    if (refuseWithoutToken())
        return;
    getJson(GET_U_INFO_API_URL);
    emit start_qProgressSig();
}

void UserModule::postTokenRefresh()
{
    if (refuseWithoutToken())
        return;
    postJson(TokenRefresh_API_URL, clientIdentity(), true);
    emit start_qProgressSig();
}

void UserModule::getWebPoint()
{
    if (refuseWithoutToken())
        return;
    // The page asks again each time it is shown: an earlier balance, or its refusal, would
    // overwrite the later one when it came last.
    ++m_pointRequests;
    if (QNetworkReply* reply = getJson(POINT_U_API_URL))
        reply->setProperty(PointRequestProperty, m_pointRequests);
    emit start_qProgressSig();
}

void UserModule::getWebPointLog(QString pageUrl)
{
    if (refuseWithoutToken())
        return;
    if (pageUrl.isEmpty())
        pageUrl = POINTLOG_U_API_URL;
    if (!isWebApiOrigin(QUrl(pageUrl))) {
        // The token goes to the web API alone.
        qWarning() << "Points history page outside the web API refused:" << pageUrl;
        emit getPointLogFailure(QStringLiteral("Points history address outside the web API"));
        return;
    }
    // Each page has a manager of its own, released with its reply.
    auto* manager = new QNetworkAccessManager(this);
    QNetworkReply* reply = send(*manager, pageUrl, true, nullptr);
    if (!reply) {
        manager->deleteLater();
        QTimer::singleShot(0, this, [this] { emit getPointLogFailure(QLatin1String(UnsendableTokenError)); });
        return;
    }
    reply->setProperty(PointLogRequestProperty, ++m_pointLogRequests);
    limitTransfer(reply, s_limits.accountIdleMs, 0, s_limits.accountDeadlineMs, 0, s_limits.accountReplyBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply, manager] {
        handleGetPointLogResponse(reply);
        manager->deleteLater();
    });
}

// ---- replies ----

void UserModule::handleALLResponse(QNetworkReply* reply)
{
    emit end_qProgressSig();

    if (isSuperseded(reply)) {
        // Its result, or its error, is the previous account's or an earlier ask's; a
        // translation's own handler still frees its page.
        reply->deleteLater();
        return;
    }

    const QUrl url = reply->request().url();
    if (failedInTransport(reply)) {
        // The points page says why it has no balance. First: the box that the shared signal
        // raises runs a modal loop, which would hold the page's text back until it closes.
        if (url == QUrl(POINT_U_API_URL))
            emit getPointFailure(transferErrorText(reply));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (timedOut(reply)) {
            // The status of a reply cut off in its body would read as a success.
            emit net_errorFailure(QLatin1Char('\n') + QString::fromUtf8(TimeoutError));
        } else if (status == 403) {
            qDebug() << "Request failed with 403 Forbidden error.";
            emit net_error403Failure(displayText(reply->errorString()));
        } else {
            emit net_errorFailure(QStringLiteral("\nstatusCode:") + QString::number(status) + QLatin1Char('\n')
                                  + displayText(reply->errorString()));
        }
        reply->deleteLater();
        return;
    }

    // A receiver may run a modal loop in which other replies arrive; each sees its own request.
    const QScopedValueRollback<AccountRequestId> answering(
        m_currentAccountRequestId, reply->property(AccountRequestProperty).toULongLong());
    if (url == QUrl(LOGIN_API_URL))
        handleLoginResponse(reply);
    else if (url == QUrl(GET_U_INFO_API_URL))
        handleGetUserInfoResponse(reply);
    else if (url == QUrl(REGISTER_GETCODE_API_URL))
        handlegetRegisterCodeResponse(reply);
    else if (url == QUrl(REGISTER_API_URL))
        handlegetEmailRegisterResponse(reply);
    else if (url == QUrl(TokenRefresh_API_URL))
        handleTokenRefreshResponse(reply);
    else if (url == QUrl(POINT_U_API_URL))
        handleGetPointResponse(reply);
    // Anything else (a translation) has its own handler bound to the reply.
}

void UserModule::handleLoginResponse(QNetworkReply* reply)
{
    const ApiReply r = readApiReply(reply);
    if (!r.succeeded()) {
        emit loginFailure(r.failureText());
    } else if (const QString token = parseTokenFromResponse(r.body); token.isEmpty()) {
        // Logged in with nothing to send, every request would be refused.
        emit loginFailure(QString::fromUtf8(MissingTokenReply));
    } else if (!isSendableToken(token)) {
        // Kept, it would go out with every later request and could add headers of its own.
        emit loginFailure(QString::fromUtf8(UnusableTokenReply));
    } else {
        ++m_logIn;
        saveAuthToken(token);
        m_isLoggedIn = true;
        emit loginSuccess(token);
    }
    reply->deleteLater();
    emit UpdataDataSig();
}

void UserModule::handleGetUserInfoResponse(QNetworkReply* reply)
{
    const ApiReply r = readApiReply(reply);
    if (!r.succeeded()) {
        emit getUserInfoFailure(r.failureText());
    } else {
        const QJsonObject data = r.body.value(QLatin1String("data")).toObject();
        emit getUserInfoSuccess(
            displayText(data.value(QLatin1String("username")).toString()),
            displayText(data.value(QLatin1String("email")).toString()),
            displayText(data.value(QLatin1String("wallet")).toObject().value(QLatin1String("balance")).toString()));
    }
    reply->deleteLater();
}

void UserModule::handlegetRegisterCodeResponse(QNetworkReply* reply)
{
    const ApiReply r = readApiReply(reply);
    if (r.succeeded())
        emit getRegisterCodeSuccess();
    else
        emit getRegisterCodeFailure(r.failureText());
    reply->deleteLater();
}

void UserModule::handlegetEmailRegisterResponse(QNetworkReply* reply)
{
    const ApiReply r = readApiReply(reply);
    if (r.succeeded())
        emit emailRegisterCodeSuccess();
    else
        emit emailRegisterFailure(r.failureText());
    reply->deleteLater();
}

void UserModule::handleTokenRefreshResponse(QNetworkReply* reply)
{
    const ApiReply r = readApiReply(reply);
    if (!r.succeeded()) {
        emit tokenRefreshFailure(r.failureText());
    } else if (const QString token = parseTokenFromResponse(r.body); token.isEmpty()) {
        emit tokenRefreshFailure(QString::fromUtf8(MissingTokenReply));
    } else if (!isSendableToken(token)) {
        emit tokenRefreshFailure(QString::fromUtf8(UnusableTokenReply));
    } else {
        saveAuthToken(token);
        emit tokenRefreshSuccess();
    }
    reply->deleteLater();
}

void UserModule::handleGetPointResponse(QNetworkReply* reply)
{
    const ApiReply r = readApiReply(reply);
    const QJsonObject data = r.body.value(QLatin1String("data")).toObject();
    const std::optional<int> balance = wholeNumber(data.value(QLatin1String("balance")));
    if (!r.succeeded()) {
        emit getPointFailure(r.failureText());
    } else if (!balance) {
        // Shown as 0, a success that names no balance would tell the user the account is empty.
        emit getPointFailure(QString::fromUtf8(UnreadableReply));
    } else {
        m_pointBalance = *balance;
        emit getPointSuccess(data);
    }
    reply->deleteLater();
}

void UserModule::handleGetPointLogResponse(QNetworkReply* reply)
{
    reply->deleteLater();
    if (isSuperseded(reply))
        return;
    if (failedInTransport(reply)) {
        emit getPointLogFailure(transferErrorText(reply));
        return;
    }
    const ApiReply r = readApiReply(reply);
    if (!r.succeeded()) {
        // The page would otherwise wait for rows that never come.
        emit getPointLogFailure(r.failureText());
        return;
    }
    QJsonObject data = r.body.value(QLatin1String("data")).toObject();
    const QJsonValue next = data.value(QLatin1String("next"));
    if (next.isString() && !next.toString().isEmpty() && !isWebApiOrigin(QUrl(next.toString()))) {
        // The next page would receive the session token: follow the web API's own pages only.
        qWarning() << "Points history: next page outside the web API not followed:" << next.toString();
        data.insert(QLatin1String("next"), QJsonValue::Null);
    }
    emit getPointLogSuccess(data);
}

// ---- translation ----

UserModule::TranslationId UserModule::nextTranslationId() const
{
    return m_nextTranslationId;
}

UserModule::TranslationId UserModule::currentTranslationId() const
{
    return m_currentTranslationId;
}

void UserModule::emitTranslationCompleted(TranslationId id, bool success, int statusCode,
                                          const QString& errorMessage, const QJsonObject& responseData)
{
    // A receiver may run a modal loop in which other replies arrive; each sees its own id.
    QScopedValueRollback<TranslationId> current(m_currentTranslationId, id);
    emit translationCompleted(success, statusCode, errorMessage, responseData);
}

UserModule::TranslationId UserModule::toTranslation(const QString& format_type, const QString& source_language,
                                                    const QString& target_language, const QJsonObject& source_text)
{
    const TranslationId id = m_nextTranslationId++;
    if (m_token.isEmpty()) {
        emitTranslationCompleted(id, false, TranslationStatus::LoginRequired, QStringLiteral("没有token"), {});
        return id;
    }
    if (target_language.isEmpty() || format_type.isEmpty() || source_language.isEmpty() || source_text.isEmpty()) {
        emitTranslationCompleted(id, false, TranslationStatus::Failed, QStringLiteral("内容为空!不能翻译"), {});
        return id;
    }
    if (source_language == target_language) {
        emitTranslationCompleted(id, false, TranslationStatus::Failed, QStringLiteral("译文语言和原文不能相同"), {});
        return id;
    }

    const QJsonObject body {
        { QStringLiteral("format_type"), format_type },
        { QStringLiteral("source_language"), source_language },
        { QStringLiteral("target_language"), target_language },
        { QStringLiteral("source_text"), source_text },
    };
    const QByteArray bytes = QJsonDocument(body).toJson(QJsonDocument::Indented);
    QNetworkReply* reply = send(m_networkManager, Translation_API_URL, true, &bytes);
    if (!reply) {
        QTimer::singleShot(0, this, [this, id] {
            failUnsentRequest();
            emitTranslationCompleted(id, false, TranslationStatus::Failed,
                                     QStringLiteral("Error: ") + QLatin1String(UnsendableTokenError), {});
        });
        return id;
    }
    // No deadline for the whole: a large text may take the service long. Once the reply has
    // begun, though, its rest must come within the inactivity limit, however it trickles.
    limitTransfer(reply, s_limits.translationIdleMs, bytes.size(), 0, s_limits.translationIdleMs,
                  s_limits.translationReplyBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply, id] { handleTranslationResponse(reply, id); });
    return id;
}

void UserModule::handleTranslationResponse(QNetworkReply* reply, TranslationId id)
{
    qDebug() << "开始请求翻译。。。01";
    reply->deleteLater();
    if (isSuperseded(reply)) {
        emitTranslationCompleted(id, false, TranslationStatus::Failed, QString::fromUtf8(EndedLogInTranslation), {});
        return;
    }
    if (failedInTransport(reply)) {
        emitTranslationCompleted(id, false, TranslationStatus::Failed, QStringLiteral("Error: ") + transferErrorText(reply),
                                 {});
        return;
    }
    const ApiReply r = readApiReply(reply);
    if (!r.readable) {
        emitTranslationCompleted(id, false, TranslationStatus::Failed, QString::fromUtf8(UnreadableTranslationReply), {});
        return;
    }
    if (r.code != 0) {
        emitTranslationCompleted(id, false, r.code, r.failureText(), r.body);
        return;
    }
    qDebug() << "请求翻译成功。。。01";
    emitTranslationCompleted(id, true, TranslationStatus::Success, QStringLiteral("请求完成"), r.body);
}

void UserModule::toUserVC()
{
    LoginWindow dialog(nullptr);
    dialog.exec();
}

void UserModule::toBuyPoint(bool requireLogin)
{
    if (requireLogin && !isLoggedIn()) {
        const QString text = tr("需要登录才能购买积分");
        QMessageBox::warning(nullptr, text, text, QMessageBox::Ok, QMessageBox::Ok);
        // Even a log-in through this dialog does not go on to the shop.
        LoginWindow dialog(nullptr);
        dialog.exec();
        return;
    }
    QDesktopServices::openUrl(QUrl(QString::fromStdString(TO_URL_BUY_POINT)));
}
