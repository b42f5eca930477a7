#pragma once

#include "LocalApiServer.h"

#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

// Holds the local server's answers to one path, or several, or to the requests a test picks,
// until opened, so that a test can look at what the client does while it waits, however long
// the machine takes to get there. The answers are made when the gate opens. Takes the
// server's request hook while it lives; opens itself when destroyed.
class ReplyGate
{
public:
    using Selection = std::function<bool(const LocalApiServer::Request&)>;

    ReplyGate(LocalApiServer& server, const QString& path)
        : ReplyGate(server, QStringList { path })
    {
    }
    ReplyGate(LocalApiServer& server, const QStringList& paths)
        : ReplyGate(server, [paths](const LocalApiServer::Request& request) { return paths.contains(request.path); })
    {
    }
    // `held` runs on a server thread.
    ReplyGate(LocalApiServer& server, Selection held)
        : m_server(server)
        , m_state(std::make_shared<State>())
    {
        // The hook runs on a server thread before the answer is made; the state outlives
        // the gate for a hook still waiting when the gate goes.
        m_server.setRequestHook([state = m_state, held = std::move(held)](const LocalApiServer::Request& request) {
            if (!held(request))
                return;
            std::unique_lock<std::mutex> lock(state->mutex);
            const int turn = state->arrived++;
            state->opened.wait(lock, [&state, turn] { return state->isOpen || state->letThrough.count(turn) > 0; });
        });
    }
    ~ReplyGate()
    {
        open();
        m_server.setRequestHook({});
    }
    ReplyGate(const ReplyGate&) = delete;
    ReplyGate& operator=(const ReplyGate&) = delete;

    // Lets every held answer go, and every later one pass.
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->isOpen = true;
        }
        m_state->opened.notify_all();
    }

    // Lets one answer go while the gate stays closed for the others: the answer to the
    // `n`-th request held (0 first, in the order the requests came), now or when it comes.
    void openOne(int n)
    {
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->letThrough.insert(n);
        }
        m_state->opened.notify_all();
    }

    // How many of the requests it holds have reached the gate so far. A test that sends a
    // second request only once the first has arrived knows which is which.
    int arrived() const
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->arrived;
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable opened;
        bool isOpen = false;
        int arrived = 0;
        std::set<int> letThrough;
    };
    LocalApiServer& m_server;
    std::shared_ptr<State> m_state;
};
