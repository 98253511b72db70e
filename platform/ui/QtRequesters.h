#pragma once
// The requester backend of the running program: modal Qt dialogs parented to
// the active window, which the program installs at start-up when someone can
// answer (CanAskUser). Called from any thread but the user-interface thread it
// refuses (answers 0, -1 or false and writes the text to standard error)
// instead of touching widgets. Each dialog takes the program's look (set by
// the program at start-up) before it shows.

#include "platform/ui/Requesters.h"

#include <functional>

class QWidget;

namespace ui {

/// True when a QApplication runs on a platform with a screen, that is, not
/// the "offscreen" one tests use.
bool CanAskUser();

class QtRequesters final : public RequesterBackend {
public:
    /// The look every box and dialog takes before it shows; empty: Qt's own.
    void SetDialogLook(std::function<void(QWidget&)> look) { m_look = std::move(look); }

    int MessageBox(const std::string& text, const std::string& caption, win::UINT type, int helpId) override;
    int Choice(const std::string& text, const std::string& caption, const std::vector<std::string>& buttons,
        int defaultButton) override;
    bool FileDialog(FileDialogRequest& request) override;
    bool ColorDialog(win::COLORREF& colour) override;

private:
    void ApplyLook(QWidget& dialog) const
    {
        if (m_look)
            m_look(dialog);
    }

    std::function<void(QWidget&)> m_look;
};

} // namespace ui
