#include "platform/ui/KeyTracker.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace ui {

namespace {

    // The keys the tracker follows.
    int32_t TrackedKeyOf(int qtKey)
    {
        const int32_t vk = VirtualKeyFromQt(qtKey);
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
                    SetKeyState(vk, event->type() == QEvent::KeyPress);
                break;
            }
            case QEvent::MouseButtonPress:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
                    MarkKeyPressed(VK_RBUTTON);
                break;
            case QEvent::ApplicationDeactivate:
                ReleaseAllKeys();
                break;
            case QEvent::WindowActivate:
            case QEvent::WindowDeactivate:
                // A key is let go in the window that has the focus then: a
                // key held while the active window changes (Escape closing
                // a dialog) may be let go where none of ours sees it. It is
                // no longer taken as held; its press stays marked.
                SetKeyState(VK_SPACE, false);
                SetKeyState(VK_ESCAPE, false);
                break;
            default:
                break;
            }
            return QObject::eventFilter(watched, event);
        }
    };

} // namespace

void InstallKeyTracker()
{
    static KeyFilter* s_filter = nullptr;
    if (s_filter || !qApp)
        return;
    s_filter = new KeyFilter(qApp);
    qApp->installEventFilter(s_filter);
    SetForegroundQuery([] {
        return QApplication::activeWindow() != nullptr || QGuiApplication::platformName() == "offscreen";
    });
}

} // namespace ui
