#pragma once
// How long the user-interface thread goes without processing events: a
// 1 ms timer notes the gaps between its calls from Start until Stop.

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

class EventGapMeter {
public:
    EventGapMeter() {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { Note(); });
    }
    void Start() {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_tick.start();
    }
    void Stop() {
        m_tick.stop();
        Note();
    }
    qint64 LongestGapMs() const { return m_longest; }
    // Since Start.
    qint64 ElapsedMs() const { return m_clock.elapsed(); }

private:
    void Note() {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QElapsedTimer m_clock;
    QTimer m_tick;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
