/*
 * Runs the job on a worker thread while the calling thread pumps events until an atomic flag
 * reports the end. Meanwhile an event filter on the application swallows input and turns Escape
 * into the shared stop flag. Nothing interrupts the job by force, so it has to poll that flag
 * itself.
 */
#include "explorer/EscapableJob.h"

#include "platform/ui/EventPump.h"
#include "platform/ui/KeyTracker.h"
#include "platform/ui/WaitCursor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <thread>

namespace vistrel {

namespace {

    // Holds back the user's input while the job runs; Escape asks it to stop.
    class JobInputGate final : public QObject {
    public:
        explicit JobInputGate(std::atomic<bool>& stop) : m_stop(stop) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            switch (event->type()) {
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                    m_stop = true;
                return true;
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::Close:
            case QEvent::ContextMenu:
                return true;
            default:
                return false;
            }
        }

    private:
        std::atomic<bool>& m_stop;
    };

} // namespace

bool RunEscapableJob(const std::function<void()>& job, std::atomic<bool>& stop)
{
    QCoreApplication* application = QCoreApplication::instance();
    // Only the application's own thread can pump its events and filter them, so on another thread
    // the job runs in place.
    if (!application || QThread::currentThread() != application->thread()) {
        job();
        return !stop;
    }
    ui::WaitCursor cursor;
    JobInputGate gate(stop);
    application->installEventFilter(&gate);
    // A few times a second the wait looks whether the session ends.
    QTimer look;
    // Nothing is connected to the timer: its event alone ends a wait, so the session check comes
    // round about every 100 ms.
    look.setInterval(100);
    look.start();
    std::atomic<bool> done { false };
    std::thread worker([&] {
        job();
        // Set before the wake-up is posted; in the reverse order the loop could use up the
        // wake-up, still see false and wait again.
        done = true;
        // Wakes the wait.
        QMetaObject::invokeMethod(application, [] {}, Qt::QueuedConnection);
    });
    while (!done) {
        if (ui::SessionEnding())
            stop = true;
        ui::PumpEvents(QEventLoop::WaitForMoreEvents);
    }
    // The worker uses this function's locals by reference, so it has to end before they go away.
    worker.join();
    look.stop();
    application->removeEventFilter(&gate);
    // The flag is not cleared on entry, so one that was already set also gives false.
    return !stop;
}

} // namespace vistrel
