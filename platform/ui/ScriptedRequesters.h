#pragma once
// The requester backend of tests: answers at once from scripted queues and
// records every request, so that a test can assert the texts the user would
// have read. Never blocks and never opens a window.
//
// Installs itself on construction and puts the previously installed backend
// back on destruction, so instances nest like scopes.
// Thread: the thread of the test.

#include "platform/ui/Requesters.h"

#include <deque>
#include <string>
#include <vector>

namespace ui {

enum class RequestKind { MessageBox, Choice, FileDialog, ColorDialog };

/// One request as the code under test made it.
struct ShownRequest {
    RequestKind kind = RequestKind::MessageBox;
    std::string text; ///< box or question text; the title of a file dialog
    std::string caption;
    win::UINT type = 0; ///< box type (message boxes)
    int helpId = 0; ///< help context (message boxes)
    std::vector<std::string> buttons; ///< captions (questions)
    int defaultButton = 0; ///< 0-based (questions)
    FileDialogRequest fileDialog; ///< as requested, before any answer (file dialogs)
    win::COLORREF colour = 0; ///< the colour the dialog opened on (colour dialogs)
    int answer = 0; ///< what the backend answered: the box result, the button index, or 1/0 for a dialog
};

/// A scripted file dialog answer.
struct FileDialogAnswer {
    bool confirmed = true;
    std::vector<std::string> paths;
    int filterIndex = 0; ///< the type the user chose, 1-based; 0 keeps the request's
};

/// A scripted colour dialog answer.
struct ColorDialogAnswer {
    bool confirmed = true;
    win::COLORREF colour = 0;
};

/// What a question answers when no answer is queued for it.
enum class Unanswered {
    Default, ///< its default button, as a user pressing Enter
    Closed, ///< closed without a choice (-1): a run with no user to answer, such as a fuzz run
};

class ScriptedRequesters final : public RequesterBackend {
public:
    explicit ScriptedRequesters(Unanswered unanswered = Unanswered::Default);
    ~ScriptedRequesters() override;
    ScriptedRequesters(const ScriptedRequesters&) = delete;
    ScriptedRequesters& operator=(const ScriptedRequesters&) = delete;

    /// Answers for the next message boxes, in order (IDOK, IDYES, ...). With
    /// none left a box answers its default button.
    void QueueBoxAnswer(int result);
    /// Answers for the next questions: 0-based button indices, -1 for closed
    /// without a choice. With none left a question answers as the
    /// constructor was told: its default, or closed.
    void QueueChoiceAnswer(int buttonIndex);
    /// Answers for the next file dialogs. With none left a dialog is cancelled.
    void QueueFileDialogAnswer(FileDialogAnswer answer);
    /// Answers for the next colour dialogs. With none left a dialog is
    /// cancelled.
    void QueueColorDialogAnswer(ColorDialogAnswer answer);

    /// Every request so far, in the order they were made. Reading them counts
    /// as having looked at them: an internal-error box recorded after the
    /// last reading is reported as unseen when these requesters go
    /// (ReportUnseenError), so that a test cannot pass over one unawares.
    const std::vector<ShownRequest>& Shown() const
    {
        m_read = m_shown.size();
        return m_shown;
    }
    /// Scripted answers not yet used, of all kinds.
    size_t PendingAnswers() const;

    int MessageBox(const std::string& text, const std::string& caption, win::UINT type, int helpId) override;
    int Choice(const std::string& text, const std::string& caption, const std::vector<std::string>& buttons,
        int defaultButton) override;
    bool FileDialog(FileDialogRequest& request) override;
    bool ColorDialog(win::COLORREF& colour) override;

private:
    RequesterBackend* m_previous = nullptr;
    Unanswered m_unanswered = Unanswered::Default;
    std::deque<int> m_boxAnswers;
    std::deque<int> m_choiceAnswers;
    std::deque<FileDialogAnswer> m_fileAnswers;
    std::deque<ColorDialogAnswer> m_colorAnswers;
    std::vector<ShownRequest> m_shown;
    mutable size_t m_read = 0; ///< requests there were at the last reading of Shown()
};

} // namespace ui
