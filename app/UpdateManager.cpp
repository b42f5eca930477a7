#include "UpdateManager.h"

#include "AppConstants.h"
#include "BuildConfig.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QSysInfo>
#include <QUrl>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

UpdateManager* MyUpdateManager_obj = nullptr;

// From the build setting itself: WEBSITE_HOST may not be filled yet during static initialisation.
std::string UpdateManager::website_host = QUILLCAST_WEBSITE_HOST;
QString UpdateManager::product_type = QSysInfo::productType();
QString UpdateManager::kernel_type = QSysInfo::kernelType();
std::chrono::milliseconds UpdateManager::check_deadline { 5000 };

namespace {

const char* const SkipVersionKey = "info/skipVersion";

// The library's default of 300 s would freeze the window for minutes at every start
// when the host silently drops packets, since the check runs on the GUI thread.
constexpr time_t ConnectionTimeoutSeconds = 5;

using Json = nlohmann::json;

// How deep a reply may nest. The site's reply has three levels (the array of page records,
// a record, its "acf"), a whole page record with its links about five: 64 leaves the site
// room. Nothing deeper is kept of a reply, which is then refused.
constexpr int MaxReplyDepth = 64;

// Finds where a reply stops being JSON, without the parser's exceptions.
class ParseErrorPosition : public nlohmann::json_sax<Json>
{
public:
    std::size_t position = 0;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t at, const std::string&, const Json::exception&) override
    {
        position = at;
        return false;
    }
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

    httplib::Client client("http://" + website_host);
    client.set_connection_timeout(ConnectionTimeoutSeconds, 0);
    RequestDeadline deadline(client, check_deadline);
    const httplib::Result result = client.Get(path);
    // What came before the cut may look complete: a reply without a length ends where it stops.
    if (deadline.finish()) {
        std::cout << "HTTP error: Timeout" << std::endl;
        return false;
    }
    if (!result) {
        std::cout << "HTTP error: " << httplib::to_string(result.error()) << std::endl;
        return false;
    }
    if (result->status != 200)
        return false;

    const std::string& body = result->body;
    // The parser keeps no container that starts deeper than the limit, so the value built
    // stays as shallow as a real reply.
    bool tooDeep = false;
    const auto keepShallow = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= MaxReplyDepth)
            tooDeep = true;
        return !tooDeep;
    };
    const Json reply = Json::parse(body, keepShallow, /*allow_exceptions=*/false, /*ignore_comments=*/false);
    if (tooDeep)
        return unreadable("the reply is nested more than " + std::to_string(MaxReplyDepth) + " levels deep");
    if (reply.is_discarded()) {
        ParseErrorPosition error;
        Json::sax_parse(body, &error, Json::input_format_t::json, /*strict=*/true,
                        /*ignore_comments=*/false);
        std::cerr << "解析发生错误parse error at byte " << error.position << std::endl;
        return false;
    }
    if (!reply.is_array() && !reply.is_null())
        return unreadable("the reply is not an array");

    // Read in place: copying a value recurses once per level of nesting.
    static const Json none;
    const Json& element = reply.empty() ? none : reply.front();
    if (element.is_null())
        return false;
    if (!element.is_object())
        return unreadable("element 0 is not an object");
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
        + QObject::tr("更新内容") + ": " + QString::fromStdString(manager.new_content);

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
