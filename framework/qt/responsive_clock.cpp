/*
 * Keeps windows alive while a long job runs in their thread: asking for the time or sleeping also
 * handles events, except the user's input. That input stays queued until DiscardHeldUserInput
 * throws it away, which belongs after the job and before normal event handling resumes. The flag
 * m_processing stops a handler that uses the same clock from processing events again inside the
 * first round.
 */
#include "framework/qt/responsive_clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <thread>

namespace {

// Shared by all clocks: set whenever events are processed without input, cleared only by
// DiscardHeldUserInput. It means that input may be waiting, not that some is.
bool g_inputHeld = false;

// A steady clock does not jump when the system time is changed, so differences stay valid.
std::uint64_t SteadyMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::ContextMenu:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

// Eats the user's input that the window system delivers while installed.
class HeldInputEater : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Only events from the window system count; input or close events that the program sends
        // itself pass through. Returning true stops the event.
        return event->spontaneous() && IsUserInput(event->type());
    }
};

}  // namespace

std::uint64_t ResponsiveClock::NowMs() {
    std::uint64_t now = SteadyMs();
    if (now - m_lastEventsMs >= kPollEventsEveryMs) {
        // Noted before the events are handled, so their duration counts towards the next interval.
        // The returned time is also the one from before.
        m_lastEventsMs = now;
        ProcessEventsWithoutInput();
    }
    return now;
}

void ResponsiveClock::SleepMs(unsigned ms) {
    // Without an application, or inside a handler already being run, the thread simply sleeps.
    if (!QCoreApplication::instance() || m_processing) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    m_processing = true;
    g_inputHeld = true;
    QEventLoop loop;
    // Qt's default coarse timer may be off by about 5 percent, hence the precise one.
    QTimer::singleShot(std::chrono::milliseconds(ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_processing = false;
    // The loop has just handled events, so NowMs can wait a full interval before doing it again.
    m_lastEventsMs = SteadyMs();
}

void ResponsiveClock::ProcessEventsWithoutInput() {
    if (!QCoreApplication::instance() || m_processing) {
        return;
    }
    m_processing = true;
    g_inputHeld = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_processing = false;
}

bool IsUserInputHeld() {
    return g_inputHeld;
}

void DiscardHeldUserInput() {
    if (!g_inputHeld || !QCoreApplication::instance()) {
        return;
    }
    // Cleared first, so that a handler which processes events during the call below can set it
    // again.
    g_inputHeld = false;
    HeldInputEater eater;
    // A filter on the application object sees events before their receivers do, whichever window
    // they are meant for.
    QCoreApplication::instance()->installEventFilter(&eater);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::instance()->removeEventFilter(&eater);
}
