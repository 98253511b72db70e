#pragma once
// The help-text base of the notifying controls (fader, picture button, text
// static): a help target window and a help text that the control shows in
// that window whenever the mouse moves over it. A plain data base; owners
// fill the two fields directly.
//
// Thread: the user-interface thread.

#include <QPointer>
#include <QWidget>

#include <string>

namespace vistrel {

class CNotifyCtrl {
public:
    /// The window whose text shows the help; none after construction.
    QPointer<QWidget> m_helpTarget;
    /// UTF-8; empty after construction.
    std::string m_helpText;

    /// Sets the help target's window text to the help text (WM_SETTEXT for a
    /// message window of ours, the window title otherwise); nothing without a
    /// target or once the target is gone.
    void ShowHelp() const;
};

}  // namespace vistrel
