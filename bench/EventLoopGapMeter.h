#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

// The longest time the event loop went without running a timer while the meter runs: how
// long the window stood frozen. A precise timer of 1 ms ticks whenever the loop is free, so
// a gap is what one handler (or one pass of posted events) held the loop for.
//
//     EventLoopGapMeter gap;
//     ... run the loop until the work is done ...
//     state.counters["gap_ms"] = gap.longestMs();
class EventLoopGapMeter
{
public:
    EventLoopGapMeter()
    {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }

    // The longest gap so far, up to now, in milliseconds.
    double longestMs()
    {
        tick();
        return double(m_longestNs) / 1e6;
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
