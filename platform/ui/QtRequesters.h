#pragma once
// The requester backend of the running program: modal Qt dialogs parented to
// the active window. Called from any thread but the user-interface thread it
// refuses (answers 0, -1 or false and writes the text to standard error)
// instead of touching widgets.

#include "platform/ui/Requesters.h"

namespace ui {

class QtRequesters final : public RequesterBackend {
public:
    int MessageBox(const std::string& text, const std::string& caption, win::UINT type, int helpId) override;
    int Choice(const std::string& text, const std::string& caption, const std::vector<std::string>& buttons,
        int defaultButton) override;
    bool FileDialog(FileDialogRequest& request) override;
    bool ColorDialog(win::COLORREF& colour) override;
};

} // namespace ui
