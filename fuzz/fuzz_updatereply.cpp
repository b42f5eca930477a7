// The update check's evaluation of any reply body that the web site may send with
// status 200, for the macOS and the Windows keys.
#include "FuzzSupport.h"
#include "UpdateManager.h"
#include "UpdateSiteServer.h"

#include <iostream>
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
    site.setReply(200, std::string(reinterpret_cast<const char*>(data), size));

    for (const char* product : { "macos", "windows" }) {
        UpdateManager::product_type = QString::fromLatin1(product);
        UpdateManager::kernel_type = QStringLiteral("darwin");
        UpdateManager manager(1.0);
        const bool offered = manager.check_update();
        if (offered != manager.has_new_version)
            fuzz::fail("the result is not has_new_version");
        if (offered && !(manager.new_version > manager.local_version))
            fuzz::fail("a version offered that is not newer");
        if (offered)
            (void)formatVersion(manager.new_version);
    }
    return 0;
}
