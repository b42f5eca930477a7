/*
 * Answers every GET and POST on an httplib thread with one chunked JSON reply: a head followed by
 * a repeated unit, cut off at a set total of bytes. The request and byte counters are shared with
 * the test thread under one mutex. The destructor sets the stopped flag and wakes any provider
 * held open before stopping the loop, so a HoldOpen reply cannot block the join.
 */
#include "StreamingHttpServer.h"

#include "ServerLoop.h"

#include <algorithm>
#include <chrono>

StreamingHttpServer::StreamingHttpServer(std::string head, std::string unit, std::size_t total,
                                         ReplyCompression compression, AfterBody after)
    : m_head(std::move(head))
    , m_total(total)
    , m_after(after)
    , m_compression(compression)
{
    // The unit is repeated until the block reaches at least 64 KiB, so each write carries many
    // units. An empty unit leaves the block empty, and then the reply ends at once without even
    // the head.
    while (!unit.empty() && m_block.size() < 64 * 1024)
        m_block += unit;
    const auto handler = [this](const httplib::Request&, httplib::Response& response) { answer(response); };
    m_server.Get(".*", handler);
    m_server.Post(".*", handler);
    m_port = m_server.bind_to_any_port("127.0.0.1");
    // If binding fails, no thread is started, so stopping later has nothing to join.
    if (m_port <= 0)
        return;
    ServerLoop::start(m_server, m_thread, &m_compression);
}

StreamingHttpServer::~StreamingHttpServer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    m_stopping.notify_all();
    ServerLoop::stop(m_server, m_thread);
}

std::string StreamingHttpServer::host() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

std::string StreamingHttpServer::rootUrl() const
{
    return "http://" + host() + "/";
}

std::size_t StreamingHttpServer::bytesSent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sent;
}

int StreamingHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void StreamingHttpServer::answer(httplib::Response& response)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_requests;
    }
    response.status = 200;
    response.set_chunked_content_provider("application/json", [this](size_t offset, httplib::DataSink& sink) {
        // With HoldOpen the reply stays unfinished after the last byte until the destructor sets
        // m_stopped; returning false then aborts the stream instead of completing it.
        if (offset >= m_total || m_block.empty()) {
            if (m_after == AfterBody::HoldOpen) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_stopping.wait(lock, [this] { return m_stopped; });
                return false;
            }
            sink.done();
            return true;
        }
        // The head alone first; then every block but the last goes whole, so each starts with a unit.
        const bool inHead = offset < m_head.size();
        const char* data = inHead ? m_head.data() + offset : m_block.data();
        // Example: with a head of 10 bytes, a block of 65536 and a total of 100000, offset 0
        // writes 10, offset 10 writes 65536, offset 65546 writes 34454, and offset 100000 ends the
        // reply.
        const std::size_t size = std::min(inHead ? m_head.size() - offset : m_block.size(), m_total - offset);
        if (!sink.write(data, size))
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sent += size;
        // Returning false once stopped ends the stream, so the server thread can finish.
        return !m_stopped;
    });
}
