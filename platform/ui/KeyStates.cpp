/*
 * Holds the key states as two tables of atomic flags indexed by virtual key, 0 to 255: one for
 * keys held now, one for presses not yet polled. Setters write them and polls read them without a
 * lock. The session-ending flag is laid over the answers and leaves both tables unchanged.
 */
#include "platform/ui/KeyTracker.h"

#include <array>
#include <atomic>

namespace ui {

namespace {

    std::array<std::atomic<bool>, 256> s_down {};
    std::array<std::atomic<bool>, 256> s_pressed {};
    std::atomic<bool (*)()> s_foreground { nullptr };
    std::atomic<bool> s_sessionEnding { false };

} // namespace

bool IsKeyDown(int32_t virtualKey)
{
    if (virtualKey < 0 || virtualKey >= int32_t(s_down.size()))
        return false;
    if (virtualKey == VK_ESCAPE && s_sessionEnding)
        return true;
    return s_down[size_t(virtualKey)];
}

bool KeyPressedSinceLastPoll(int32_t virtualKey)
{
    if (virtualKey < 0 || virtualKey >= int32_t(s_down.size()))
        return false;
    // The exchange reads and clears the mark in one step, so a press marked by another thread
    // meanwhile is either returned now or kept for the next poll.
    bool const pressed = s_pressed[size_t(virtualKey)].exchange(false);
    return pressed || s_down[size_t(virtualKey)] || (virtualKey == VK_ESCAPE && s_sessionEnding);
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
    return s_sessionEnding || !query || query();
}

void SetSessionEnding(bool ending) { s_sessionEnding = ending; }

bool SessionEnding() { return s_sessionEnding; }

} // namespace ui
