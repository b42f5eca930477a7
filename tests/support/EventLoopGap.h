#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// Measures how long the event loop went without running a timer while it lives: how long
// the window was frozen. A widget that lays out a huge text holds the loop for seconds or
// minutes; anything the program shows must leave it free within a blink. A gap is what one
// handler (or one pass of posted events) held the loop for, to within the tick.
//
//     EventLoopGap gap;
//     ... show the text, wait for it ...
//     QVERIFY2(gap.longestMs() < EventLoopGap::FrozenMs, ...);
//
// The benchmarks tick every millisecond, precisely, and read longestNs().
class EventLoopGap
{
public:
    // A gap this long is a frozen window on any machine, however busy: far above what
    // laying out a short text takes, far below what a huge one takes.
    static constexpr qint64 FrozenMs = 3000;

    explicit EventLoopGap(int tickMs = 10, Qt::TimerType type = Qt::CoarseTimer)
    {
        m_clock.start();
        m_timer.setTimerType(type);
        m_timer.setInterval(tickMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }

    // The longest gap so far, up to now.
    qint64 longestMs() { return longestNs() / 1000000; }
    qint64 longestNs()
    {
        tick();
        return m_longestNs;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longestNs = std::max(m_longestNs, now - m_lastNs);
        m_lastNs = now;
    }

    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
};
