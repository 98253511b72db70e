#include "shell/mainframe/ProcessEventGate.h"

#include "platform/ui/EventPump.h"
#include "platform/ui/KeyTracker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

#include <memory>

namespace vistrel {

namespace {

    constexpr qint64 kPumpIntervalMs = 50;

    class InputGate final : public QObject {
    public:
        bool eventFilter(QObject*, QEvent* event) override
        {
            switch (event->type()) {
            case QEvent::KeyPress:
                // Escape stops the process; the key goes no further.
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                    ui::MarkKeyPressed(ui::VK_ESCAPE);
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
    };

    struct GateState {
        std::unique_ptr<InputGate> gate;
        QElapsedTimer sincePump;
    };

    GateState& Gate()
    {
        static GateState state;
        return state;
    }

} // namespace

void BeginProcessEventGate()
{
    GateState& state = Gate();
    if (state.gate || !QCoreApplication::instance())
        return;
    state.gate = std::make_unique<InputGate>();
    QCoreApplication::instance()->installEventFilter(state.gate.get());
    state.sincePump.start();
}

void LetEventsThroughGate()
{
    GateState& state = Gate();
    if (!state.gate || state.sincePump.elapsed() < kPumpIntervalMs)
        return;
    ui::PumpEvents();
    state.sincePump.restart();
}

void EndProcessEventGate()
{
    GateState& state = Gate();
    if (!state.gate)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(state.gate.get());
    state.gate.reset();
}

} // namespace vistrel
