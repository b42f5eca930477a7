#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// The maker's web site as the update check sees it: a plain HTTP server on
// 127.0.0.1 (any free port) that answers the page query with the reply set by the test.
// Runs on its own thread from construction to destruction.
class UpdateSiteServer
{
public:
    UpdateSiteServer();
    ~UpdateSiteServer();
    UpdateSiteServer(const UpdateSiteServer&) = delete;
    UpdateSiteServer& operator=(const UpdateSiteServer&) = delete;

    bool isRunning() const { return m_server.is_running(); }
    int port() const { return m_port; }
    // "127.0.0.1:<port>", the form the update check takes as its host.
    std::string host() const;

    // The answer to every page query from now on.
    void setReply(int status, const std::string& body);
    // A redirect (301, 302, ...) to another address of the same server.
    void setRedirect(int status);
    // Sends the body of every later reply one byte per `interval` (zero: all at once).
    void setTrickle(std::chrono::milliseconds interval);

    // Number of page queries received, and the slug of the last one.
    int requests() const;
    std::string lastSlug() const;

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = -1;

    mutable std::mutex m_mutex;
    int m_status = 404;
    std::string m_body;
    std::string m_location;
    int m_requests = 0;
    std::string m_lastSlug;
    std::chrono::milliseconds m_trickle { 0 };
    // Wakes trickling replies when the server goes.
    std::condition_variable m_stopping;
    bool m_stopped = false;
};
