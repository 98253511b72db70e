#pragma once
// The wait cursor shown while a long operation runs: set on construction,
// the previous cursor back on destruction. Without a GUI application (tools,
// tests without one) it does nothing.
// Thread: the user-interface thread.

namespace ui {

class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_shown = false;
};

} // namespace ui
