#pragma once

#include <httplib.h>

#include <chrono>
#include <thread>

// Runs a bound httplib server's loop on a thread of its own. A stop() that comes before the
// loop runs is lost, and the join then hangs: start() waits, with a bound, until it runs.
namespace ServerLoop {

inline bool start(httplib::Server& server, std::thread& thread)
{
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
