#include "AppConstants.h"
#include "ModalDriver.h"
#include "QuillcastTestMain.h"
#include "StreamingHttpServer.h"
#include "UpdateManager.h"
#include "UpdateSiteServer.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QSettings>
#include <QTranslator>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

// Catches what the check writes to the standard streams.
class StreamCapture
{
public:
    StreamCapture()
        : m_oldOut(std::cout.rdbuf(m_out.rdbuf()))
        , m_oldErr(std::cerr.rdbuf(m_err.rdbuf()))
    {
    }
    ~StreamCapture()
    {
        std::cout.rdbuf(m_oldOut);
        std::cerr.rdbuf(m_oldErr);
    }
    QString out() const { return QString::fromStdString(m_out.str()); }
    QString err() const { return QString::fromStdString(m_err.str()); }

private:
    std::ostringstream m_out;
    std::ostringstream m_err;
    std::streambuf* m_oldOut;
    std::streambuf* m_oldErr;
};

std::string macReply(const std::string& version, const std::string& notes = "\"修复了一些问题\"")
{
    return R"([{"id":7,"acf":{"mac_version":)" + version + R"(,"mac_new_content":)" + notes
        + R"(,"win_version":9.9,"win_new_content":"windows"}}])";
}

// A JSON array nested `levels` deep: "[[…]]".
std::string nested(int levels)
{
    return std::string(std::size_t(levels), '[') + std::string(std::size_t(levels), ']');
}

// A reply that offers 1.1 on macOS, nested `levels` deep in all: the reply's own three
// levels and a member of "acf" that nests the rest.
std::string deepMacReply(int levels)
{
    return R"([{"acf":{"mac_version":1.1,"mac_new_content":"n","deep":)" + nested(levels - 3) + "}}]";
}

// `text` padded with spaces before its last character to exactly `size` bytes.
std::string padded(std::string text, std::size_t size)
{
    if (text.size() < size)
        text.insert(text.size() - 1, size - text.size(), ' ');
    return text;
}

// An array of `element` again and again, `size` bytes in all.
std::string arrayOf(const std::string& element, std::size_t size)
{
    std::string text = "[";
    while (text.size() + element.size() + 2 <= size)
        text += element + ",";
    text.back() = ']';
    return padded(text, size);
}

// The largest reply the check reads, of many small objects: before, reading it took the
// square of their number (minutes).
std::string shallowReplyAtTheLimit()
{
    return arrayOf(R"({"a":1})", UpdateManager::MaxReplyBytes);
}

const char* const TooLarge = "解析发生错误the reply is larger than 4194304 bytes\n";

// How long past its deadline a check may take to return: its own stop, and a busy machine.
constexpr std::chrono::milliseconds DeadlineGrace { 10000 };

// A check run on a thread of its own, which the test waits for with a bound: `returned`
// says whether it came back within it. One that did not is left running and never freed.
struct BoundedCheck
{
    bool returned = false;
    bool offered = false;
};

BoundedCheck checkWithin(std::chrono::milliseconds bound)
{
    struct State
    {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        bool offered = false;
    };
    auto* manager = new UpdateManager(1.0);
    auto* state = new State;
    std::thread check([manager, state] {
        const bool offered = manager->check_update();
        std::lock_guard<std::mutex> lock(state->mutex);
        state->offered = offered;
        state->done = true;
        state->finished.notify_all();
    });
    BoundedCheck result;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        result.returned = state->finished.wait_for(lock, bound, [state] { return state->done; });
        result.offered = state->offered;
    }
    if (!result.returned) {
        check.detach();
        return result;
    }
    check.join();
    delete manager;
    delete state;
    return result;
}

const QStringList ChineseButtons { "去更新", "跳过本版本更新", "下次再说" };

QString dialogText(const QString& latest, const QString& notes)
{
    return "检测到新版本\n\n本地版本 : 1.0\n最新版本 : " + latest + "\n\n更新内容: " + notes;
}

QVariant storedSkipVersion()
{
    return QSettings(ORGANIZATION_Name, APPLICATION_Name).value("info/skipVersion");
}

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT
public slots:
    void openUrl(const QUrl& url) { m_opened << url; }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void formatsVersionsWithOneDecimal_data();
    void formatsVersionsWithOneDecimal();
    void choosesPlatformKeys_data();
    void choosesPlatformKeys();
    void readsSkippedVersion_data();
    void readsSkippedVersion();

    void queriesThePageOfTheProduct();
    void showsNoDialogWithoutANewerVersion_data();
    void showsNoDialogWithoutANewerVersion();
    void readsAReplyNestedToTheLimit();
    void reportsAConnectionError();
    void tricklingSiteIsCutOff_data();
    void tricklingSiteIsCutOff();
    void largeRepliesEndWithinTheDeadline_data();
    void largeRepliesEndWithinTheDeadline();
    void readsALargeShallowReplyWhole();
    void readingPastTheDeadlineIsATimeOut();
    void refusesRepliesLargerThanTheLimit_data();
    void refusesRepliesLargerThanTheLimit();

    void offersANewerVersion_data();
    void offersANewerVersion();
    void skippedVersionStaysQuietUntilANewerOne();
    void skippedVersionAboveTheSitesStillOffersIt();
    void laterAsksAgainNextRun_data();
    void laterAsksAgainNextRun();
    void goesToTheProductPage();
    void cutsLongNotesInTheDialog_data();
    void cutsLongNotesInTheDialog();
    void showsEnglishTexts();

private:
    // Runs a check whose reply offers `latest`, and answers the dialog with "下次再说".
    void expectOffer(const std::string& latest);

    std::unique_ptr<UpdateSiteServer> m_server;
    std::chrono::milliseconds m_deadline { 0 };
    std::chrono::steady_clock::time_point (*m_clock)() = nullptr;
    std::unique_ptr<StreamCapture> m_streams;
    QList<QUrl> m_opened;
};

void TestUpdateCheck::initTestCase()
{
    QCoreApplication::setApplicationVersion("1.0");
    m_server = std::make_unique<UpdateSiteServer>();
    QVERIFY(m_server->isRunning());
    UpdateManager::website_host = m_server->host();
    QDesktopServices::setUrlHandler("https", this, "openUrl");
    m_deadline = UpdateManager::check_deadline;
    m_clock = UpdateManager::check_clock;
}

void TestUpdateCheck::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler("https");
}

void TestUpdateCheck::init()
{
    QSettings(ORGANIZATION_Name, APPLICATION_Name).clear();
    UpdateManager::website_host = m_server->host();
    UpdateManager::product_type = "macos";
    UpdateManager::kernel_type = "Darwin";
    UpdateManager::check_deadline = m_deadline;
    UpdateManager::check_clock = m_clock;
    m_server->setTrickle(std::chrono::milliseconds(0));
    m_opened.clear();
    m_streams = std::make_unique<StreamCapture>();
}

void TestUpdateCheck::cleanup()
{
    m_streams.reset();
}

void TestUpdateCheck::formatsVersionsWithOneDecimal_data()
{
    QTest::addColumn<double>("version");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 1.0 << "1.0";
    QTest::newRow("one decimal") << 1.1 << "1.1";
    QTest::newRow("rounded") << 2.36 << "2.4";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("negative") << -0.5 << "-0.5";
    QTest::newRow("huge, no exponent") << 1e20 << "100000000000000000000.0";
}

void TestUpdateCheck::formatsVersionsWithOneDecimal()
{
    QFETCH(double, version);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(formatVersion(version)), text);
}

void TestUpdateCheck::choosesPlatformKeys_data()
{
    QTest::addColumn<QString>("productType");
    QTest::addColumn<QString>("kernelType");
    QTest::addColumn<QString>("versionKey");
    QTest::addColumn<QString>("notesKey");
    QTest::newRow("windows") << "windows" << "winnt" << "win_version" << "win_new_content";
    QTest::newRow("windows, any case and kernel") << "Windows" << "darwin" << "win_version" << "win_new_content";
    QTest::newRow("macos") << "macos" << "darwin" << "mac_version" << "mac_new_content";
    QTest::newRow("macos, any case") << "MacOS" << "DARWIN" << "mac_version" << "mac_new_content";
    QTest::newRow("mac without darwin") << "macos" << "linux" << "" << "";
    QTest::newRow("darwin without mac") << "ios" << "darwin" << "" << "";
    QTest::newRow("linux") << "debian" << "linux" << "" << "";
}

void TestUpdateCheck::choosesPlatformKeys()
{
    QFETCH(QString, productType);
    QFETCH(QString, kernelType);
    QFETCH(QString, versionKey);
    QFETCH(QString, notesKey);
    const UpdateManager::PlatformKeys keys = UpdateManager::platformKeys(productType, kernelType);
    QCOMPARE(QString::fromStdString(keys.version), versionKey);
    QCOMPARE(QString::fromStdString(keys.notes), notesKey);
}

void TestUpdateCheck::readsSkippedVersion_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<double>("skip");
    QTest::newRow("absent") << QVariant() << 0.0;
    QTest::newRow("number") << QVariant(1.2) << 1.2;
    QTest::newRow("number as text") << QVariant("1.1") << 1.1;
    QTest::newRow("not a number") << QVariant("soon") << 0.0;
}

void TestUpdateCheck::readsSkippedVersion()
{
    QFETCH(QVariant, stored);
    QFETCH(double, skip);
    if (stored.isValid())
        QSettings(ORGANIZATION_Name, APPLICATION_Name).setValue("info/skipVersion", stored);
    UpdateManager manager(1.0);
    QCOMPARE(manager.skip_version, skip);
    QCOMPARE(manager.app_id, APPID_license);
    QCOMPARE(manager.update_url, TO_URL_license);
    QCOMPARE(manager.local_version, 1.0);
    QVERIFY(!manager.has_new_version);
}

void TestUpdateCheck::queriesThePageOfTheProduct()
{
    m_server->setReply(200, "[]");
    const int before = m_server->requests();
    UpdateManager manager(1.0);
    QVERIFY(!manager.check_update());
    QCOMPARE(m_server->requests(), before + 1);
    QCOMPARE(m_server->lastSlug(), APPID_license);
}

void TestUpdateCheck::showsNoDialogWithoutANewerVersion_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<double>("skipped");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const auto row = [](const char* name, const std::string& body, const char* out, const char* err = "") {
        QTest::newRow(name) << 200 << QString::fromStdString(body) << 0.0 << out << err;
    };
    row("empty array", "[]", "");
    row("null", "null", "");
    row("null element", "[null]", "");
    row("same version", macReply("1.0"), "没有新版本或者跳过1\n");
    row("lower version", macReply("0.9"), "没有新版本或者跳过0.9\n");
    row("no acf", R"([{"id":7}])", "没有新版本或者跳过0\n");
    row("null acf", R"([{"acf":null}])", "没有新版本或者跳过0\n");
    row("no version for this platform", R"([{"acf":{"win_version":2.0,"win_new_content":"w"}}])",
        "没有新版本或者跳过0\n");
    row("null version", macReply("null"), "没有新版本或者跳过0\n");

    row("version as text", macReply("\"1.1\""), "", "解析发生错误\"mac_version\" is not a number\n");
    row("notes not text", macReply("1.1", "[1,2]"), "", "解析发生错误\"mac_new_content\" is not a string\n");
    row("notes missing", R"([{"acf":{"mac_version":1.1}}])", "", "解析发生错误\"mac_new_content\" is not a string\n");
    row("acf an array", R"([{"acf":[1.1]}])", "", "解析发生错误\"acf\" is not an object\n");
    row("element not an object", "[1.1]", "", "解析发生错误element 0 is not an object\n");
    row("reply an object", R"({"acf":{"mac_version":1.1}})", "", "解析发生错误the reply is not an array\n");

    row("invalid JSON", R"([{"acf": })", "", "解析发生错误parse error at byte 10\n");
    row("empty body", "", "", "解析发生错误parse error at byte 1\n");
    row("comments refused", "[] // none", "", "解析发生错误parse error at byte 4\n");
    row("version too large", macReply("1e400"), "", "解析发生错误parse error at byte 35\n");

    // Nesting far beyond the site's three levels is refused before the reply is read into
    // a value (once, copying such a value recursed once per level until the stack ran out).
    const char* const tooDeep = "解析发生错误the reply is nested more than 64 levels deep\n";
    row("nested 200,000 levels", nested(200000), "", tooDeep);
    row("nested 200,000 levels in acf", R"([{"acf":)" + nested(200000) + "}]", "", tooDeep);
    row("one level past the limit", deepMacReply(65), "", tooDeep);

    QTest::newRow("skipped version") << 200 << QString::fromStdString(macReply("1.1")) << 1.1
                                     << "没有新版本或者跳过1.1\n" << "";
    QTest::newRow("skipped, written differently") << 200 << QString::fromStdString(macReply("1.10")) << 1.1
                                                  << "没有新版本或者跳过1.1\n" << "";
    QTest::newRow("lower than running, not skipped") << 200 << QString::fromStdString(macReply("0.9")) << 0.5
                                                     << "没有新版本或者跳过0.9\n" << "";

    QTest::newRow("moved permanently") << 301 << "" << 0.0 << "" << "";
    QTest::newRow("found elsewhere") << 302 << "" << 0.0 << "" << "";
    QTest::newRow("not found") << 404 << QString::fromStdString(macReply("2.0")) << 0.0 << "" << "";
    QTest::newRow("server error") << 500 << QString::fromStdString(macReply("2.0")) << 0.0 << "" << "";
}

void TestUpdateCheck::showsNoDialogWithoutANewerVersion()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(double, skipped);
    QFETCH(QString, out);
    QFETCH(QString, err);

    if (status == 301 || status == 302)
        m_server->setRedirect(status);
    else
        m_server->setReply(status, body.toStdString());
    if (skipped != 0)
        QSettings(ORGANIZATION_Name, APPLICATION_Name).setValue("info/skipVersion", skipped);

    ModalDriver driver;
    driver.reject();
    UpdateManager_to_init();

    QVERIFY(driver.seen.isEmpty());
    QVERIFY(MyUpdateManager_obj);
    QVERIFY(!MyUpdateManager_obj->has_new_version);
    QCOMPARE(m_streams->out(), out);
    QCOMPARE(m_streams->err(), err);
    QCOMPARE(storedSkipVersion().toDouble(), skipped);
}

void TestUpdateCheck::readsAReplyNestedToTheLimit()
{
    m_server->setReply(200, deepMacReply(64));
    ModalDriver driver;
    driver.clickButton("下次再说");
    QTest::ignoreMessage(QtDebugMsg, "cancel!");
    UpdateManager_to_init();
    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(MyUpdateManager_obj->new_version, 1.1);
    QCOMPARE(m_streams->err(), QString());
}

void TestUpdateCheck::reportsAConnectionError()
{
    std::string closedHost;
    {
        UpdateSiteServer gone;
        QVERIFY(gone.isRunning());
        closedHost = gone.host();
    }
    UpdateManager::website_host = closedHost;

    ModalDriver driver;
    driver.reject();
    UpdateManager_to_init();

    QVERIFY(driver.seen.isEmpty());
    QCOMPARE(m_streams->out(), QString("HTTP error: Connection\n"));
    QCOMPARE(m_streams->err(), QString());
}

void TestUpdateCheck::tricklingSiteIsCutOff_data()
{
    QTest::addColumn<int>("byteEveryMs");
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<bool>("offered");
    // Every byte comes well within the limit of a single read; the whole reply does not
    // come within the deadline.
    QTest::newRow("past the deadline") << 100 << 500 << false;
    QTest::newRow("slow, within the deadline") << 2 << 5000 << true;
}

void TestUpdateCheck::tricklingSiteIsCutOff()
{
    QFETCH(int, byteEveryMs);
    QFETCH(int, deadlineMs);
    QFETCH(bool, offered);
    UpdateManager::check_deadline = std::chrono::milliseconds(deadlineMs);
    m_server->setReply(200, macReply("1.1"));
    m_server->setTrickle(std::chrono::milliseconds(byteEveryMs));

    ModalDriver driver;
    driver.reject();
    if (offered)
        QTest::ignoreMessage(QtDebugMsg, "cancel!");
    QElapsedTimer took;
    took.start();
    UpdateManager_to_init();
    // The window is held for the check: cut off, it lets go soon after its deadline, not
    // when the last byte would have come (seconds later in the first row).
    const qint64 graceMs = 4000;
    QVERIFY2(took.elapsed() < deadlineMs + graceMs, qPrintable(QString::number(took.elapsed())));

    QCOMPARE(driver.seen.size(), offered ? 1 : 0);
    QCOMPARE(MyUpdateManager_obj->has_new_version, offered);
    if (!offered) {
        QCOMPARE(m_streams->out(), QString("HTTP error: Timeout\n"));
        QCOMPARE(m_streams->err(), QString());
    }
}

void TestUpdateCheck::largeRepliesEndWithinTheDeadline_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("err");
    const std::size_t limit = UpdateManager::MaxReplyBytes;
    QTest::newRow("shallow, 4 MiB") << QString::fromStdString(shallowReplyAtTheLimit()) << "";
    QTest::newRow("nested to the depth limit, 4 MiB")
        << QString::fromStdString(arrayOf(nested(UpdateManager::MaxReplyDepth - 1), limit))
        << "解析发生错误element 0 is not an object\n";
    QTest::newRow("too deep, going on for 4 MiB")
        << QString::fromStdString(nested(int(limit / 2)))
        << "解析发生错误the reply is nested more than 64 levels deep\n";
}

// Whatever the reply, the check ends within its 5 s, reading included (it holds the window
// meanwhile): read whole or, on a machine too slow for it, cut off at the deadline.
void TestUpdateCheck::largeRepliesEndWithinTheDeadline()
{
    QFETCH(QString, body);
    QFETCH(QString, err);
    m_server->setReply(200, body.toStdString());
    const BoundedCheck check = checkWithin(UpdateManager::check_deadline + DeadlineGrace);
    QVERIFY2(check.returned, "the check has not returned within its deadline");
    QVERIFY(!check.offered);
    if (m_streams->out() == "HTTP error: Timeout\n") {
        QCOMPARE(m_streams->err(), QString());
        return;
    }
    QCOMPARE(m_streams->out(), err.isEmpty() ? QString("没有新版本或者跳过0\n") : QString());
    QCOMPARE(m_streams->err(), err);
}

// The largest reply the check reads, of many small objects, is read to the end: given the
// time a slow build needs, it comes back with its verdict, not with the deadline's.
void TestUpdateCheck::readsALargeShallowReplyWhole()
{
    UpdateManager::check_deadline = std::chrono::milliseconds(30000);
    m_server->setReply(200, shallowReplyAtTheLimit());
    const BoundedCheck check = checkWithin(UpdateManager::check_deadline + DeadlineGrace);
    QVERIFY2(check.returned, "the check has not returned within its deadline");
    QVERIFY(!check.offered);
    QCOMPARE(m_streams->out(), QString("没有新版本或者跳过0\n"));
    QCOMPARE(m_streams->err(), QString());
}

// A reply that came within the deadline, but whose reading would end past it, ends the check
// as a time-out when the deadline comes, not once read. The check's clock has run past the
// deadline by the time the reply is read: as if the reply had taken nearly the whole deadline
// to come and its reading the rest, which no real clock shows the same on every run.
void TestUpdateCheck::readingPastTheDeadlineIsATimeOut()
{
    static std::atomic<int> readings;
    readings = 0;
    UpdateManager::check_clock = [] {
        const auto now = std::chrono::steady_clock::now();
        // The check's start, then every reading while the reply is read.
        return readings++ == 0 ? now : now + UpdateManager::check_deadline;
    };
    // An offer, followed by elements enough for the reader to look at its clock.
    std::string reply = macReply("1.1");
    reply.pop_back();
    for (int i = 0; i < 4096; ++i)
        reply += R"(,{"a":1})";
    m_server->setReply(200, reply + "]");

    ModalDriver driver;
    driver.reject();
    UpdateManager_to_init();

    QVERIFY(driver.seen.isEmpty());
    QVERIFY(!MyUpdateManager_obj->has_new_version);
    QCOMPARE(m_streams->out(), QString("HTTP error: Timeout\n"));
    QCOMPARE(m_streams->err(), QString());
    QVERIFY(readings > 1);
}

void TestUpdateCheck::refusesRepliesLargerThanTheLimit_data()
{
    QTest::addColumn<bool>("streamed");
    QTest::addColumn<ReplyCompression>("compression");
    QTest::newRow("a length one byte over") << false << ReplyCompression::None;
    QTest::newRow("256 MiB without a length") << true << ReplyCompression::None;
    // The limit counts what the body comes to, not what travels: a few hundred kilobytes.
    QTest::newRow("256 MiB without a length, gzip") << true << ReplyCompression::Gzip;
    QTest::newRow("256 MiB without a length, brotli") << true << ReplyCompression::Brotli;
}

// A body larger than any the site sends is a reply the check cannot read, and no more of it
// than the limit is received.
void TestUpdateCheck::refusesRepliesLargerThanTheLimit()
{
    QFETCH(bool, streamed);
    QFETCH(ReplyCompression, compression);
    const std::size_t streamTotal = 256 * 1024 * 1024;
    StreamingHttpServer streaming("[", " ", streamTotal, compression);
    QVERIFY(streaming.isRunning());
    if (streamed)
        UpdateManager::website_host = streaming.host();
    else
        m_server->setReply(200, padded(macReply("1.1"), UpdateManager::MaxReplyBytes + 1));

    ModalDriver driver;
    driver.reject();
    UpdateManager_to_init();

    QVERIFY(driver.seen.isEmpty());
    QVERIFY(!MyUpdateManager_obj->has_new_version);
    QCOMPARE(m_streams->out(), QString());
    QCOMPARE(m_streams->err(), QString(TooLarge));
    if (streamed && compression == ReplyCompression::None) {
        // The server counts what it handed to the connection: the limit and what the system's
        // buffers on either side took when the check stopped reading (some ten megabytes), far
        // from the whole.
        const std::size_t sent = streaming.bytesSent();
        QVERIFY2(sent < streamTotal / 2, qPrintable(QString::number(sent)));
    }
}

void TestUpdateCheck::offersANewerVersion_data()
{
    QTest::addColumn<QString>("productType");
    QTest::addColumn<QString>("kernelType");
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("out");

    QTest::newRow("macos") << "macos" << "Darwin" << "1.1" << "修复了一些问题"
                           << "有新版本:1.1本地版本为：1\n\n更新内容:修复了一些问题\n";
    QTest::newRow("windows") << "windows" << "winnt" << "1.3" << "Windows 版"
                             << "有新版本:1.3本地版本为：1\n\n更新内容:Windows 版\n";
}

void TestUpdateCheck::offersANewerVersion()
{
    QFETCH(QString, productType);
    QFETCH(QString, kernelType);
    QFETCH(QString, latest);
    QFETCH(QString, notes);
    QFETCH(QString, out);
    UpdateManager::product_type = productType;
    UpdateManager::kernel_type = kernelType;
    // Only element 0 counts.
    m_server->setReply(200, R"([{"acf":{"mac_version":1.1,"mac_new_content":"修复了一些问题",)"
                            R"("win_version":1.3,"win_new_content":"Windows 版"}}, {"acf":{"mac_version":5}}])");

    ModalDriver driver;
    driver.clickButton("下次再说");
    QTest::ignoreMessage(QtDebugMsg, "cancel!");
    UpdateManager_to_init();

    QCOMPARE(driver.seen.size(), 1);
    const ModalDriver::SeenBox& box = driver.seen.first();
    QCOMPARE(box.title, QString("检测到新版本"));
    QCOMPARE(box.text, dialogText(latest, notes));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, ChineseButtons);
    QVERIFY(!box.hasParent);
    QCOMPARE(m_streams->out(), out);
    QCOMPARE(m_streams->err(), QString());
    QVERIFY(MyUpdateManager_obj->has_new_version);
    QCOMPARE(MyUpdateManager_obj->new_version, latest.toDouble());
}

void TestUpdateCheck::skippedVersionStaysQuietUntilANewerOne()
{
    m_server->setReply(200, macReply("1.1"));
    {
        ModalDriver driver;
        driver.clickButton("跳过本版本更新");
        UpdateManager_to_init();
        QCOMPARE(driver.seen.size(), 1);
    }
    QCOMPARE(storedSkipVersion().toDouble(), 1.1);

    {
        StreamCapture next;
        ModalDriver driver;
        driver.reject();
        UpdateManager_to_init();
        QVERIFY(driver.seen.isEmpty());
        QCOMPARE(next.out(), QString("没有新版本或者跳过1.1\n"));
    }

    expectOffer("1.2");
    QCOMPARE(storedSkipVersion().toDouble(), 1.1);
}

// A skipped version is no floor: an older release than the one skipped, still above the
// running one, is offered.
void TestUpdateCheck::skippedVersionAboveTheSitesStillOffersIt()
{
    QSettings(ORGANIZATION_Name, APPLICATION_Name).setValue("info/skipVersion", 1.5);
    expectOffer("1.2");
    QCOMPARE(storedSkipVersion().toDouble(), 1.5);
}

void TestUpdateCheck::expectOffer(const std::string& latest)
{
    m_server->setReply(200, macReply(latest));
    ModalDriver driver;
    driver.clickButton("下次再说");
    QTest::ignoreMessage(QtDebugMsg, "cancel!");
    UpdateManager_to_init();
    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(driver.seen.first().text, dialogText(QString::fromStdString(latest), "修复了一些问题"));
}

void TestUpdateCheck::laterAsksAgainNextRun_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("next time") << false;
    QTest::newRow("escape") << true;
}

void TestUpdateCheck::laterAsksAgainNextRun()
{
    QFETCH(bool, escape);
    m_server->setReply(200, macReply("1.1"));
    for (int run = 0; run < 2; ++run) {
        ModalDriver driver;
        if (escape)
            driver.reject();
        else
            driver.clickButton("下次再说");
        QTest::ignoreMessage(QtDebugMsg, "cancel!");
        UpdateManager_to_init();
        QCOMPARE(driver.seen.size(), 1);
    }
    QVERIFY(!storedSkipVersion().isValid());
    QVERIFY(m_opened.isEmpty());
}

void TestUpdateCheck::goesToTheProductPage()
{
    m_server->setReply(200, macReply("1.1"));
    ModalDriver driver;
    driver.clickButton("去更新");
    UpdateManager_to_init();
    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(m_opened, QList<QUrl> { QUrl(QString::fromStdString(TO_URL_license)) });
    QVERIFY(!storedSkipVersion().isValid());
}

void TestUpdateCheck::cutsLongNotesInTheDialog_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("shown");
    const int limit = UpdateManager::MaxNotesChars;
    const QString million(1000 * 1000, u'x');
    const QString emoji = QStringLiteral("\U0001F600");
    QTest::newRow("a million characters") << million << million.left(limit) + QChar(0x2026);
    QTest::newRow("as long as allowed") << million.left(limit) << million.left(limit);
    // Some hundred kilobytes of notes are still offered.
    QTest::newRow("600 KB of Chinese") << QString(200 * 1000, u'新') << QString(limit, u'新') + QChar(0x2026);
    // The cut falls inside a character of two UTF-16 units: the whole character goes.
    QTest::newRow("no half character") << QString(limit - 1, u'x') + emoji + emoji
                                       << QString(limit - 1, u'x') + QChar(0x2026);
}

// Laid out whole, notes of a megabyte freeze the window for many seconds.
void TestUpdateCheck::cutsLongNotesInTheDialog()
{
    QFETCH(QString, notes);
    QFETCH(QString, shown);
    m_server->setReply(200, macReply("1.1", "\"" + notes.toStdString() + "\""));
    ModalDriver driver;
    driver.clickButton("下次再说");
    QTest::ignoreMessage(QtDebugMsg, "cancel!");
    UpdateManager_to_init();
    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(driver.seen.first().text, dialogText("1.1", shown));
    // Only the box is cut: the manager keeps the notes as the site sent them.
    QCOMPARE(QString::fromStdString(MyUpdateManager_obj->new_content), notes);
}

void TestUpdateCheck::showsEnglishTexts()
{
    QTranslator english;
    QVERIFY(english.load(":/i18n/translations/Tessaro_es_US.qm"));
    QCoreApplication::installTranslator(&english);

    m_server->setReply(200, macReply("1.1", "\"Bug fixes\""));
    ModalDriver driver;
    driver.clickButton("next time");
    QTest::ignoreMessage(QtDebugMsg, "cancel!");
    UpdateManager_to_init();
    QCoreApplication::removeTranslator(&english);

    QCOMPARE(driver.seen.size(), 1);
    QCOMPARE(driver.seen.first().title, QString("new version detected"));
    QCOMPARE(driver.seen.first().text,
             QString("new version detected\n\nlocal version : 1.0\nnew version : 1.1\n\nupdate content: Bug fixes"));
    QCOMPARE(driver.seen.first().buttons, (QStringList { "to update", "Skip this version update", "next time" }));
}

QUILLCAST_TEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
