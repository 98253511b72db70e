#pragma once
// While an export runs, the program's windows are repainted a few times a
// second instead of after every frame: the loop lets events through after
// each frame (so that Escape and Cancel are seen at once), and every frame
// moves the position display, which would otherwise repaint the window for
// every frame written.
//
// A repaint request for a window is held back and passed on at the next
// Tick at least `kInterval` of the program's clock after the last one passed
// on (or once the clock went back); whatever is held
// when the throttle ends is passed on then, so every window shows its last
// state.
//
// Thread: the user-interface thread.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <unordered_set>
#include <vector>

class QEvent;

namespace vistrel {

class ExportRepaintThrottle final : public QObject {
public:
    static constexpr std::chrono::milliseconds kInterval { 100 };

    ExportRepaintThrottle();
    ~ExportRepaintThrottle() override;
    ExportRepaintThrottle(const ExportRepaintThrottle&) = delete;
    ExportRepaintThrottle& operator=(const ExportRepaintThrottle&) = delete;

    /// Called between frames, before the events are let through: passes on
    /// the held repaints once `kInterval` has gone by since the last time.
    void Tick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PassOn();

    std::vector<QPointer<QWidget>> m_held;
    std::unordered_set<const QEvent*> m_passing; ///< requests this throttle posted itself
    int64_t m_lastPassed = 0; ///< ClockMillisecondsSince1970
    bool m_installed = false;
};

} // namespace vistrel
