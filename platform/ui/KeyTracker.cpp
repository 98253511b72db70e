#include "platform/ui/KeyTracker.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <array>
#include <atomic>

namespace ui {

namespace {

    std::array<std::atomic<bool>, 256> s_down {};
    std::array<std::atomic<bool>, 256> s_pressed {};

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
                if (vk >= 0 && !key->isAutoRepeat()) {
                    s_down[size_t(vk)] = event->type() == QEvent::KeyPress;
                    if (event->type() == QEvent::KeyPress)
                        s_pressed[size_t(vk)] = true;
                }
                break;
            }
            case QEvent::MouseButtonPress:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
                    s_pressed[VK_RBUTTON] = true;
                break;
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

bool KeyPressedSinceLastPoll(int32_t virtualKey)
{
    if (virtualKey < 0 || virtualKey >= int32_t(s_down.size()))
        return false;
    bool const pressed = s_pressed[size_t(virtualKey)].exchange(false);
    return pressed || s_down[size_t(virtualKey)];
}

void SetKeyDownForTests(int32_t virtualKey, bool down)
{
    if (virtualKey >= 0 && virtualKey < int32_t(s_down.size())) {
        s_down[size_t(virtualKey)] = down;
        if (down)
            s_pressed[size_t(virtualKey)] = true;
    }
}

void ReleaseAllKeys()
{
    for (auto& key : s_down)
        key = false;
    for (auto& key : s_pressed)
        key = false;
}

} // namespace ui
