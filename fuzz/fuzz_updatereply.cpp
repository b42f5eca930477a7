// The update check's evaluation of any reply body that the web site may send with
// status 200, for the macOS and the Windows keys.
#include "DisplayText.h"
#include "FuzzSupport.h"
#include "UpdateManager.h"
#include "UpdateSiteServer.h"

#include <chrono>
#include <iostream>
#include <string>
#include <streambuf>

namespace {

// Swallows what the check prints on the standard streams.
class NullBuffer : public std::streambuf
{
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NullBuffer nothing;
    static const bool quiet = (std::cout.rdbuf(&nothing), std::cerr.rdbuf(&nothing), true);
    (void)quiet;
    static UpdateSiteServer site;
    if (!site.isRunning())
        fuzz::fail("the local web site does not run");
    UpdateManager::website_host = site.host();
    // Far above what any input needs: a busy machine cuts no check short.
    UpdateManager::check_deadline = std::chrono::seconds(60);
    site.setReply(200, std::string(reinterpret_cast<const char*>(data), size));

    const std::string body(reinterpret_cast<const char*>(data), size);
    for (const char* product : { "macos", "windows" }) {
        UpdateManager::product_type = QString::fromLatin1(product);
        UpdateManager::kernel_type = QStringLiteral("darwin");
        UpdateManager manager(1.0);
        const bool offered = manager.check_update();
        if (offered != manager.has_new_version)
            fuzz::fail("the result is not has_new_version");
        if (offered && !(manager.new_version > manager.local_version))
            fuzz::fail("a version offered that is not newer");
        if (offered) {
            (void)formatVersion(manager.new_version);
            const QString shown = cutForDisplay(QString::fromStdString(manager.new_content), UpdateManager::MaxNotesChars);
            if (shown.size() > UpdateManager::MaxNotesChars + 1)
                fuzz::fail("the notes shown are not cut");
        }
        // The reading alone, without the network, comes to the same (for a reply the check
        // receives whole).
        if (body.size() > UpdateManager::MaxReplyBytes)
            continue;
        UpdateManager reading(1.0);
        if (reading.evaluate_reply(body) != offered || reading.new_version != manager.new_version
            || reading.new_content != manager.new_content)
            fuzz::fail("the reply read alone differs from the check's reading");
    }
    return 0;
}
