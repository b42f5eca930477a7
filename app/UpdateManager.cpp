#include "UpdateManager.h"

#include "AppConstants.h"
#include "BuildConfig.h"
#include "DisplayText.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QSysInfo>
#include <QUrl>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

UpdateManager* MyUpdateManager_obj = nullptr;

// From the build setting itself: WEBSITE_HOST may not be filled yet during static initialisation.
std::string UpdateManager::website_host = QUILLCAST_WEBSITE_HOST;
QString UpdateManager::product_type = QSysInfo::productType();
QString UpdateManager::kernel_type = QSysInfo::kernelType();
std::chrono::milliseconds UpdateManager::check_deadline { 5000 };
std::chrono::steady_clock::time_point (*UpdateManager::check_clock)() = &std::chrono::steady_clock::now;

namespace {

const char* const SkipVersionKey = "info/skipVersion";

// The library's default of 300 s would freeze the window for minutes at every start
// when the host silently drops packets, since the check runs on the GUI thread.
constexpr time_t ConnectionTimeoutSeconds = 5;

using Json = nlohmann::json;

// Reads a reply in one pass over the parser's events, in time linear in its length: checks
// its syntax everywhere, stops at the first container deeper than the limit, at the first
// syntax error or at the deadline, and builds of it only what the check looks at: element 0
// when the reply is an array. The rest is only checked, never built, so a reply of many
// elements costs no memory beyond its text.
class ReplyReader : public nlohmann::json_sax<Json>
{
public:
    enum class Verdict { Read, SyntaxError, TooDeep, TooSlow };

    explicit ReplyReader(std::chrono::steady_clock::time_point deadline)
        : m_deadline(deadline)
    {
    }

    Verdict verdict = Verdict::Read;
    // Where the reply stops being JSON (SyntaxError).
    std::size_t errorPosition = 0;
    // The kind of the whole reply: null, array, object, or any other of a value.
    Json::value_t kind = Json::value_t::discarded;
    // Element 0 of an array; null when there is none.
    Json element;

    bool null() override { return value(Json::value_t::null, [] { return Json(); }); }
    bool boolean(bool v) override { return value(Json::value_t::boolean, [v] { return Json(v); }); }
    bool number_integer(number_integer_t v) override
    {
        return value(Json::value_t::number_integer, [v] { return Json(v); });
    }
    bool number_unsigned(number_unsigned_t v) override
    {
        return value(Json::value_t::number_unsigned, [v] { return Json(v); });
    }
    bool number_float(number_float_t v, const string_t&) override
    {
        return value(Json::value_t::number_float, [v] { return Json(v); });
    }
    bool string(string_t& v) override { return value(Json::value_t::string, [&v] { return Json(std::move(v)); }); }
    bool binary(binary_t& v) override { return value(Json::value_t::binary, [&v] { return Json::binary(v); }); }
    bool start_object(std::size_t) override { return open(Json::value_t::object); }
    bool start_array(std::size_t) override { return open(Json::value_t::array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override
    {
        if (!m_building.empty())
            m_key = std::move(k);
        return tick();
    }
    bool parse_error(std::size_t at, const std::string&, const Json::exception&) override
    {
        verdict = Verdict::SyntaxError;
        errorPosition = at;
        return false;
    }

private:
    // Whether the event at the reply's second level is element 0 (the first one there).
    bool startsElement() const { return m_depth == 1 && kind == Json::value_t::array && !m_elementSeen; }

    // A value that is no container: built only when it belongs to element 0.
    template <typename Make>
    bool value(Json::value_t type, Make make)
    {
        if (m_depth == 0) {
            kind = type;
        } else if (startsElement()) {
            m_elementSeen = true;
            element = make();
        } else if (!m_building.empty()) {
            place(make());
        }
        return tick();
    }

    bool open(Json::value_t type)
    {
        if (m_depth >= MaxDepth) {
            verdict = Verdict::TooDeep;
            return false;
        }
        if (m_depth == 0) {
            kind = type;
        } else if (startsElement()) {
            m_elementSeen = true;
            element = Json(type);
            m_building.push_back(&element);
        } else if (!m_building.empty()) {
            m_building.push_back(&place(Json(type)));
        }
        ++m_depth;
        return tick();
    }

    bool close()
    {
        --m_depth;
        if (!m_building.empty())
            m_building.pop_back();
        return tick();
    }

    // Adds `v` to the innermost container of element 0 under construction; returns it there.
    // The containers further out hold still meanwhile, so the pointers to them stay valid.
    Json& place(Json v)
    {
        Json& container = *m_building.back();
        if (container.is_array()) {
            container.push_back(std::move(v));
            return container.back();
        }
        // As the parser builds a value: of a key given twice, the last one counts.
        Json& member = container[m_key];
        member = std::move(v);
        return member;
    }

    // The clock is read every few thousand events: a reply of megabytes that comes just within
    // the deadline must still be read within it.
    bool tick()
    {
        if (++m_events % 4096 != 0 || UpdateManager::check_clock() < m_deadline)
            return true;
        verdict = Verdict::TooSlow;
        return false;
    }

    static constexpr int MaxDepth = UpdateManager::MaxReplyDepth;
    const std::chrono::steady_clock::time_point m_deadline;
    int m_depth = 0;              // containers open
    bool m_elementSeen = false;   // element 0 has begun
    std::vector<Json*> m_building; // the containers of element 0 open, innermost last
    std::string m_key;            // the key of the next member of an object of element 0
    std::uint64_t m_events = 0;
};

// Cuts off the request under way on `client` once `limit` has passed. The library's limits
// hold for one read each, so a site that sends a byte now and then would hold the GUI
// thread, on which the check runs, for as long as it likes.
class RequestDeadline
{
public:
    RequestDeadline(httplib::Client& client, std::chrono::milliseconds limit)
        : m_watch([this, &client, end = std::chrono::steady_clock::now() + limit] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_finished.wait_until(lock, end, [this] { return m_done; }))
                return;
            m_passed = true;
            // A stop that comes before the request has its socket is lost: repeat it
            // until the request has returned.
            while (!m_done) {
                client.stop();
                m_finished.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_done; });
            }
        })
    {
    }
    ~RequestDeadline() { finish(); }
    RequestDeadline(const RequestDeadline&) = delete;
    RequestDeadline& operator=(const RequestDeadline&) = delete;

    // Called once the request has returned: whether it was cut off.
    bool finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_finished.notify_all();
        if (m_watch.joinable())
            m_watch.join();
        return m_passed;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    bool m_passed = false;
    std::thread m_watch; // last: it starts at once and uses the members above
};

// A reply the check cannot read ends it like a syntax error does.
bool unreadable(const std::string& why)
{
    std::cerr << "解析发生错误" << why << std::endl;
    return false;
}

} // namespace

UpdateManager::UpdateManager(double localVersion)
    : app_id(APPID_license)
    , update_url(TO_URL_license)
    , local_version(localVersion)
    , settings(ORGANIZATION_Name, APPLICATION_Name)
{
    read_skip_version();
}

void UpdateManager::read_skip_version()
{
    bool ok = false;
    const double stored = settings.value(SkipVersionKey).toDouble(&ok);
    skip_version = ok ? stored : 0;
}

void UpdateManager::save_skip_version()
{
    settings.setValue(SkipVersionKey, new_version);
    settings.sync();
}

UpdateManager::PlatformKeys UpdateManager::platformKeys(const QString& productType, const QString& kernelType)
{
    if (productType.contains(QLatin1String("windows"), Qt::CaseInsensitive))
        return { "win_version", "win_new_content" };
    if (productType.contains(QLatin1String("mac"), Qt::CaseInsensitive)
        && kernelType.contains(QLatin1String("darwin"), Qt::CaseInsensitive))
        return { "mac_version", "mac_new_content" };
    return {};
}

bool UpdateManager::check_update()
{
    const std::string path = "/wp-json/wp/v2/pages?slug=" + app_id;
    const auto deadlineAt = check_clock() + check_deadline;

    httplib::Client client("http://" + website_host);
    client.set_connection_timeout(ConnectionTimeoutSeconds, 0);
    // The body is received here, up to the limit: beyond it the transfer stops.
    int status = 0;
    bool tooLarge = false;
    std::string body;
    const auto atHeaders = [&status, &tooLarge](const httplib::Response& response) {
        status = response.status;
        if (status != 200)
            return false; // nothing of its body is needed
        const std::string length = response.get_header_value("Content-Length");
        if (!length.empty()) {
            errno = 0;
            const unsigned long long declared = std::strtoull(length.c_str(), nullptr, 10);
            tooLarge = errno == ERANGE || declared > MaxReplyBytes;
        }
        return !tooLarge;
    };
    const auto receive = [&body, &tooLarge](const char* data, std::size_t size) {
        if (size > MaxReplyBytes - body.size()) {
            tooLarge = true;
            return false;
        }
        body.append(data, size);
        return true;
    };
    RequestDeadline deadline(client, check_deadline);
    const httplib::Result result = client.Get(path, atHeaders, receive);
    // What came before the cut may look complete: a reply without a length ends where it stops.
    if (deadline.finish()) {
        std::cout << "HTTP error: Timeout" << std::endl;
        return false;
    }
    if (tooLarge)
        return unreadable("the reply is larger than " + std::to_string(MaxReplyBytes) + " bytes");
    // A status other than 200 stopped the transfer at its headers.
    if (status != 0 && status != 200)
        return false;
    if (!result) {
        std::cout << "HTTP error: " << httplib::to_string(result.error()) << std::endl;
        return false;
    }
    if (result->status != 200)
        return false;
    return evaluate_reply(body, deadlineAt);
}

bool UpdateManager::evaluate_reply(const std::string& body, std::chrono::steady_clock::time_point deadline)
{
    ReplyReader reader(deadline);
    Json::sax_parse(body, &reader, Json::input_format_t::json, /*strict=*/true, /*ignore_comments=*/false);
    switch (reader.verdict) {
    case ReplyReader::Verdict::Read:
        break;
    case ReplyReader::Verdict::SyntaxError:
        std::cerr << "解析发生错误parse error at byte " << reader.errorPosition << std::endl;
        return false;
    case ReplyReader::Verdict::TooDeep:
        return unreadable("the reply is nested more than " + std::to_string(MaxReplyDepth) + " levels deep");
    case ReplyReader::Verdict::TooSlow:
        std::cout << "HTTP error: Timeout" << std::endl;
        return false;
    }
    if (reader.kind != Json::value_t::array && reader.kind != Json::value_t::null)
        return unreadable("the reply is not an array");

    const Json& element = reader.element;
    if (element.is_null())
        return false;
    if (!element.is_object())
        return unreadable("element 0 is not an object");
    static const Json none;
    const auto acfField = element.find("acf");
    const Json& acf = acfField == element.end() ? none : *acfField;
    if (!acf.is_object() && !acf.is_null())
        return unreadable("\"acf\" is not an object");

    double latest = 0;
    std::string notes;
    const PlatformKeys keys = platformKeys(product_type, kernel_type);
    const auto versionField = keys.isEmpty() ? acf.end() : acf.find(keys.version);
    if (versionField != acf.end() && !versionField->is_null()) {
        if (!versionField->is_number())
            return unreadable("\"" + keys.version + "\" is not a number");
        const auto notesField = acf.find(keys.notes);
        if (notesField == acf.end() || !notesField->is_string())
            return unreadable("\"" + keys.notes + "\" is not a string");
        latest = versionField->get<double>();
        notes = notesField->get<std::string>();
    }

    if (latest != skip_version && latest > local_version)
        set_new_version(notes, latest);
    else
        std::cout << "没有新版本或者跳过" << latest << std::endl;
    return has_new_version;
}

void UpdateManager::set_new_version(const std::string& notes, double version)
{
    has_new_version = true;
    new_version = version;
    new_content = notes;
    std::cout << "有新版本:" << version << "本地版本为：" << local_version << "\n" << std::endl;
    std::cout << "更新内容:" << notes << std::endl;
}

std::string formatVersion(double version)
{
    const int length = std::snprintf(nullptr, 0, "%.1lf", version);
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.1lf", version);
    return text;
}

void UpdateManager_to_init()
{
    const double local = QCoreApplication::applicationVersion().toDouble();
    // Runs once per program; a second run (tests) replaces the first manager.
    delete MyUpdateManager_obj;
    MyUpdateManager_obj = new UpdateManager(local);
    UpdateManager& manager = *MyUpdateManager_obj;
    if (!manager.check_update())
        return;

    const QString title = QObject::tr("检测到新版本");
    const QString text = title + "\n\n"
        + QObject::tr("本地版本") + " : " + QString::fromStdString(formatVersion(manager.local_version)) + "\n"
        + QObject::tr("最新版本") + " : " + QString::fromStdString(formatVersion(manager.new_version)) + "\n\n"
        + QObject::tr("更新内容") + ": "
        + cutForDisplay(QString::fromStdString(manager.new_content), UpdateManager::MaxNotesChars);

    QMessageBox box;
    box.setWindowTitle(title);
    box.setText(text);
    box.addButton(QMessageBox::Ok)->setText(QObject::tr("去更新"));
    box.addButton(QMessageBox::Save)->setText(QObject::tr("跳过本版本更新"));
    box.addButton(QMessageBox::Cancel)->setText(QObject::tr("下次再说"));

    switch (box.exec()) {
    case QMessageBox::Ok:
        QDesktopServices::openUrl(QUrl(QString::fromStdString(manager.update_url)));
        break;
    case QMessageBox::Save:
        manager.save_skip_version();
        break;
    default:
        // Cancel, Escape and closing the box: ask again next run.
        qDebug() << "cancel!";
        break;
    }
}

void delayedUpdateCheck()
{
    UpdateManager_to_init();
}
