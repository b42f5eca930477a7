#pragma once

#include "ServerLoop.h"
#include "UserModule.h"

#include <QUrl>

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

// The web API as the points page sees it, for benchmarks: a plain HTTP server on 127.0.0.1
// (any free port), on its own thread from construction to destruction. A log-in gets a
// token, the balance is 100, and the history is one page (no "next") of the rows set last.
// Give rootUrl() to UserModule::setWebRootUrl before the module sends anything.
class PointHistoryServer
{
public:
    PointHistoryServer()
    {
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0)
            return;
        // The paths as the module builds them from its root.
        UserModule::setWebRootUrl(rootUrl());
        const auto json = [](httplib::Response& response, const std::string& body) {
            response.set_content(body, "application/json");
        };
        m_server.Post(path(UserModule::LOGIN_API_URL), [json](const httplib::Request&, httplib::Response& response) {
            json(response, R"({"code":0,"msg":"ok","token":"bench-token"})");
        });
        m_server.Get(path(UserModule::POINT_U_API_URL), [json](const httplib::Request&, httplib::Response& response) {
            json(response, R"({"code":0,"msg":"ok","data":{"balance":100}})");
        });
        m_server.Get(path(UserModule::POINTLOG_U_API_URL), [this, json](const httplib::Request&, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(m_mutex);
            json(response, m_page);
        });
        ServerLoop::start(m_server, m_thread);
    }

    ~PointHistoryServer()
    {
        ServerLoop::stop(m_server, m_thread);
    }

    PointHistoryServer(const PointHistoryServer&) = delete;
    PointHistoryServer& operator=(const PointHistoryServer&) = delete;

    bool isRunning() const { return m_server.is_running(); }
    QString rootUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

    // The history from now on: one page of `rows` entries, "entry <rows>" first (newest first).
    void setRows(int rows)
    {
        std::string page = R"({"code":0,"msg":"ok","data":{"count":)" + std::to_string(rows) + R"(,"next":null,"results":[)";
        for (int i = rows; i >= 1; --i) {
            page += R"({"remarks":"entry )" + std::to_string(i) + R"(","fee":)" + std::to_string(i % 2 ? -i : i)
                + R"(,"created":"2024-05-06T07:08:09Z"})";
            if (i > 1)
                page += ',';
        }
        page += "]}}";
        std::lock_guard<std::mutex> lock(m_mutex);
        m_page = std::move(page);
    }

private:
    static std::string path(const QString& url) { return QUrl(url).path().toStdString(); }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = -1;
    std::mutex m_mutex;
    std::string m_page;
};
