#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// Measures how long the event loop went without running a timer while it lives: how long
// the window was frozen. A widget that lays out a huge text holds the loop for seconds or
// minutes; anything the program shows must leave it free within a blink.
//
//     EventLoopGap gap;
//     ... show the text, wait for it ...
//     QVERIFY2(gap.longestMs() < EventLoopGap::FrozenMs, ...);
class EventLoopGap
{
public:
    // A gap this long is a frozen window on any machine, however busy: far above what
    // laying out a short text takes, far below what a huge one takes.
    static constexpr qint64 FrozenMs = 3000;

    EventLoopGap()
    {
        m_clock.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }

    // The longest gap so far, up to now.
    qint64 longestMs()
    {
        tick();
        return m_longest;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
