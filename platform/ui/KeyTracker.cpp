#include "platform/ui/KeyTracker.h"

#include <QApplication>
#include <QKeyEvent>

#include <array>
#include <atomic>

namespace ui {

namespace {

    std::array<std::atomic<bool>, 256> s_down {};

    // The keys the tracker follows.
    int32_t TrackedKeyOf(int qtKey)
    {
        const int32_t vk = VirtualKeyOf(qtKey);
        return vk == VK_SPACE || vk == VK_ESCAPE ? vk : -1;
    }

    class KeyFilter : public QObject {
    public:
        using QObject::QObject;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                auto* key = static_cast<QKeyEvent*>(event);
                int32_t const vk = TrackedKeyOf(key->key());
                if (vk >= 0 && !key->isAutoRepeat())
                    s_down[size_t(vk)] = event->type() == QEvent::KeyPress;
                break;
            }
            case QEvent::ApplicationDeactivate:
                ReleaseAllKeys();
                break;
            default:
                break;
            }
            return QObject::eventFilter(watched, event);
        }
    };

} // namespace

int32_t VirtualKeyOf(int qtKey, bool keypad)
{
    if (keypad && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return VK_NUMPAD0 + (qtKey - Qt::Key_0);
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return VK_F1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    default:
        return -1;
    }
}

void InstallKeyTracker()
{
    static KeyFilter* s_filter = nullptr;
    if (s_filter || !qApp)
        return;
    s_filter = new KeyFilter(qApp);
    qApp->installEventFilter(s_filter);
}

bool IsKeyDown(int32_t virtualKey)
{
    if (virtualKey < 0 || virtualKey >= int32_t(s_down.size()))
        return false;
    return s_down[size_t(virtualKey)];
}

void SetKeyDownForTests(int32_t virtualKey, bool down)
{
    if (virtualKey >= 0 && virtualKey < int32_t(s_down.size()))
        s_down[size_t(virtualKey)] = down;
}

void ReleaseAllKeys()
{
    for (auto& key : s_down)
        key = false;
}

} // namespace ui
