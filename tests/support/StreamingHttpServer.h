#pragma once

#include "ReplyCompression.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

// A plain HTTP server on 127.0.0.1 (any free port) that answers every GET and POST, whatever
// its path, with status 200 and a long body sent without a length (chunked), as fast as the
// client takes it: `head`, then `unit` again and again, `total` bytes in all. It counts the
// bytes of the body it hands to the connection, so that a test sees how much of it a client
// took before it stopped. Runs on its own threads from construction to destruction.
//
// The body goes as it is, unless `compression` names an encoding that the client accepts:
// then it is compressed as it goes (and the count is of the bytes before compression).
// After the last byte the body ends, or with HoldOpen nothing more comes, the connection held
// open until the server goes: a client that waits for the end waits in vain.
class StreamingHttpServer
{
public:
    enum class AfterBody { End, HoldOpen };

    StreamingHttpServer(std::string head, std::string unit, std::size_t total,
                        ReplyCompression compression = ReplyCompression::None, AfterBody after = AfterBody::End);
    ~StreamingHttpServer();
    StreamingHttpServer(const StreamingHttpServer&) = delete;
    StreamingHttpServer& operator=(const StreamingHttpServer&) = delete;

    bool isRunning() const { return m_server.is_running(); }
    // "127.0.0.1:<port>", and "http://127.0.0.1:<port>/".
    std::string host() const;
    std::string rootUrl() const;
    // Body bytes handed to connections so far (some may still sit in the system's buffers).
    std::size_t bytesSent() const;
    int requests() const;

private:
    void answer(httplib::Response& response);

    const std::string m_head;
    std::string m_block; // whole units, some ten kilobytes
    const std::size_t m_total;
    const AfterBody m_after;
    const std::atomic<ReplyCompression> m_compression;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = -1;

    mutable std::mutex m_mutex;
    std::condition_variable m_stopping; // wakes the bodies held open when the server goes
    std::size_t m_sent = 0;
    int m_requests = 0;
    bool m_stopped = false;
};
