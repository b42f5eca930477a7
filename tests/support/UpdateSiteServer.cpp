#include "UpdateSiteServer.h"

#include "ServerLoop.h"

#include <chrono>

UpdateSiteServer::UpdateSiteServer()
{
    m_server.Get("/wp-json/wp/v2/pages", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_requests;
        m_lastSlug = request.get_param_value("slug");
        response.status = m_status;
        if (!m_location.empty())
            response.set_header("Location", m_location);
        if (m_trickle.count() == 0) {
            response.set_content(m_body, "application/json; charset=UTF-8");
            return;
        }
        response.set_content_provider(
            m_body.size(), "application/json; charset=UTF-8",
            [this, body = m_body, interval = m_trickle](size_t offset, size_t, httplib::DataSink& sink) {
                std::unique_lock<std::mutex> lock(m_mutex);
                // Waits one interval per byte; true means the destructor set m_stopped, and
                // returning false abandons the reply so the loop can stop.
                if (m_stopping.wait_for(lock, interval, [this] { return m_stopped; }))
                    return false;
                lock.unlock();
                // One byte per call, so a 5-byte body takes five intervals.
                return sink.write(body.data() + offset, 1);
            });
    });
    // On failure the loop thread is never started.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        return;
    ServerLoop::start(m_server, m_thread);
}

UpdateSiteServer::~UpdateSiteServer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    m_stopping.notify_all();
    ServerLoop::stop(m_server, m_thread);
}

std::string UpdateSiteServer::host() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

void UpdateSiteServer::setReply(int status, const std::string& body)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status = status;
    m_body = body;
    m_location.clear();
}

void UpdateSiteServer::setRedirect(int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status = status;
    m_body.clear();
    // A path with no handler here.
    m_location = "http://" + host() + "/moved";
}

void UpdateSiteServer::setTrickle(std::chrono::milliseconds interval)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_trickle = interval;
}

int UpdateSiteServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::string UpdateSiteServer::lastSlug() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastSlug;
}
