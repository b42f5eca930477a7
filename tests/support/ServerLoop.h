#pragma once

#include "ReplyCompression.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

// Runs a bound httplib server's loop on a thread of its own. A stop() that comes before the
// loop runs is lost, and the join then hangs: start() waits, with a bound, until it runs.
//
// Replies go uncompressed, as the web API and the web site send theirs. The library would
// compress every text or JSON reply for a client that accepts it (Qt does), and brotli costs
// about 1.6 s a megabyte here, all of it in the server: a test of a large reply would time
// the server, not the client. A server whose test is about compression passes a setting,
// read at every request, that names the one encoding to use when the client accepts it.
namespace ServerLoop {

inline bool start(httplib::Server& server, std::thread& thread,
                  const std::atomic<ReplyCompression>* compression = nullptr)
{
    server.set_pre_routing_handler([compression](const httplib::Request& request, httplib::Response&) {
        // The library chooses the encoding from the request's own header when it sends the
        // reply: that header is left naming the chosen encoding alone, or none. The request
        // is the server's copy for this exchange, not const where it was made.
        const std::string name = encodingName(compression ? compression->load() : ReplyCompression::None);
        const bool accepted = !name.empty() && request.get_header_value("Accept-Encoding").find(name) != std::string::npos;
        auto& headers = const_cast<httplib::Headers&>(request.headers);
        headers.erase("Accept-Encoding");
        if (accepted)
            headers.emplace("Accept-Encoding", name);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    thread = std::thread([&server] { server.listen_after_bind(); });
    for (int i = 0; i < 5000 && !server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return server.is_running();
}

inline void stop(httplib::Server& server, std::thread& thread)
{
    server.stop();
    if (thread.joinable())
        thread.join();
}

} // namespace ServerLoop
