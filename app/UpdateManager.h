#pragma once

#include <QSettings>
#include <QString>

#include <chrono>
#include <cstddef>
#include <string>

// Asks the maker's web site whether a newer version exists for this platform,
// and remembers the version the user chose to skip.
class UpdateManager
{
public:
    explicit UpdateManager(double localVersion);

    // skip_version from "info/skipVersion"; 0 when absent or not a number.
    void read_skip_version();
    // Stores new_version as the version to skip from now on.
    void save_skip_version();
    // Queries the site (blocking) and evaluates its reply; returns has_new_version.
    bool check_update();
    // The evaluation of a reply body that came with status 200: reads it, writes the check's
    // lines and records a version to offer; returns has_new_version. Reading stops at
    // `deadline`, which ends the check as a time-out.
    bool evaluate_reply(const std::string& body,
                        std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());
    // Records a version to offer and prints it.
    void set_new_version(const std::string& notes, double version);

    // Reply fields that hold the latest version and its notes on one platform.
    struct PlatformKeys
    {
        std::string version;
        std::string notes;
        bool isEmpty() const { return version.empty(); }
    };
    // Windows, macOS, or no keys at all (any other platform).
    static PlatformKeys platformKeys(const QString& productType, const QString& kernelType);

    // Where the check asks and for which platform: the build-time web-site host and the
    // running system, unless a test points them elsewhere. The host may carry a ":port".
    static std::string website_host;
    static QString product_type;
    static QString kernel_type;
    // How long the whole check may take, from the connection to the end of reading the reply.
    static std::chrono::milliseconds check_deadline;
    // The clock that the deadline starts by and that reading the reply keeps it by.
    static std::chrono::steady_clock::time_point (*check_clock)();

    // The largest reply body the check reads (the site's is a few kilobytes, its notes some
    // hundred at most): a larger one is a reply it cannot read, and no more of it is received.
    static constexpr std::size_t MaxReplyBytes = 4 * 1024 * 1024;
    // How deep a reply may nest. The site's reply has three levels (the array of page records,
    // a record, its "acf"), a whole page record with its links about five: 64 leaves the site
    // room. Reading stops at the first level deeper, and the reply is refused.
    static constexpr int MaxReplyDepth = 64;
    // The dialog shows this many characters of the notes, then "…".
    static constexpr int MaxNotesChars = 4000;

    std::string app_id;
    std::string update_url;
    double local_version;
    double skip_version = 0;
    bool has_new_version = false;
    double new_version = 0;
    std::string new_content;
    QSettings settings;
};

extern UpdateManager* MyUpdateManager_obj;

// The number with exactly one decimal, as printf's "%.1lf" writes it.
std::string formatVersion(double version);

// The whole check, with its dialog.
void UpdateManager_to_init();

// Handler of the start-up timer: runs the check once.
void delayedUpdateCheck();
