/*
 * Catches the application's UpdateRequest events for widgets: each is swallowed and its widget
 * noted once, then Tick or the destructor posts a fresh request in its place. The requests Tick
 * has posted are remembered by address, so that the filter lets them through.
 */
#include "media/export/ExportRepaintThrottle.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

namespace vistrel {

ExportRepaintThrottle::ExportRepaintThrottle()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        m_installed = true;
    }
}

ExportRepaintThrottle::~ExportRepaintThrottle()
{
    // Unhooked and unflagged before PassOn, so that the requests it posts here are neither caught
    // again nor entered in m_passing.
    if (m_installed)
        QCoreApplication::instance()->removeEventFilter(this);
    m_installed = false;
    PassOn();
}

void ExportRepaintThrottle::Tick()
{
    // The program's clock; one set back does not hold the repaints.
    int64_t const now = ClockMillisecondsSince1970();
    // With the last pass at 1000, a tick at 1099 still waits and one at 1100 passes.
    if (m_held.empty() || (now >= m_lastPassed && now - m_lastPassed < kInterval.count()))
        return;
    PassOn();
    m_lastPassed = now;
}

void ExportRepaintThrottle::PassOn()
{
    std::vector<QPointer<QWidget>> held;
    held.swap(m_held);
    for (const QPointer<QWidget>& widget : held) {
        if (!widget)
            continue;
        auto* request = new QEvent(QEvent::UpdateRequest);
        if (m_installed)
            m_passing.insert(request);
        QCoreApplication::postEvent(widget.data(), request, Qt::LowEventPriority);
    }
}

bool ExportRepaintThrottle::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::UpdateRequest || !watched->isWidgetType())
        return false;
    if (m_passing.erase(event))
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (std::none_of(m_held.begin(), m_held.end(), [&](const QPointer<QWidget>& w) { return w == widget; }))
        m_held.emplace_back(widget);
    return true;
}

} // namespace vistrel
