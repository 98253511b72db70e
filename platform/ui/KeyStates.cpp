#include "platform/ui/KeyTracker.h"

#include <array>
#include <atomic>

namespace ui {

namespace {

    std::array<std::atomic<bool>, 256> s_down {};
    std::array<std::atomic<bool>, 256> s_pressed {};
    std::atomic<bool (*)()> s_foreground { nullptr };

} // namespace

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

void SetKeyState(int32_t virtualKey, bool down)
{
    if (virtualKey >= 0 && virtualKey < int32_t(s_down.size())) {
        s_down[size_t(virtualKey)] = down;
        if (down)
            s_pressed[size_t(virtualKey)] = true;
    }
}

void MarkKeyPressed(int32_t virtualKey)
{
    if (virtualKey >= 0 && virtualKey < int32_t(s_down.size()))
        s_pressed[size_t(virtualKey)] = true;
}

void SetKeyDownForTests(int32_t virtualKey, bool down) { SetKeyState(virtualKey, down); }

void ReleaseAllKeys()
{
    for (auto& key : s_down)
        key = false;
    for (auto& key : s_pressed)
        key = false;
}

void SetForegroundQuery(bool (*query)()) { s_foreground = query; }

bool OwnWindowInForeground()
{
    bool (*query)() = s_foreground;
    return !query || query();
}

} // namespace ui
