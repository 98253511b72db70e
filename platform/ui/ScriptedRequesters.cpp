/*
 * Each request method builds a ShownRequest, takes the front entry of its own queue if there is
 * one, appends the record to m_shown and returns the answer at once. The four queues are
 * independent, so an answer queued for a message box is never used up by a question or a dialog.
 * Nested objects must be destroyed in the reverse order of their construction, because each one
 * restores the backend it found installed.
 */
#include "platform/ui/ScriptedRequesters.h"

#include "platform/ui/RequesterRules.h"

namespace ui {

ScriptedRequesters::ScriptedRequesters(Unanswered unanswered)
    : m_previous(InstalledRequesterBackend())
    , m_unanswered(unanswered)
{
    // m_previous took the old backend in the initialiser list; read after this call, it would no
    // longer be the old one.
    SetRequesterBackend(this);
}

ScriptedRequesters::~ScriptedRequesters()
{
    SetRequesterBackend(m_previous);
    // Starts at the first record not yet read: with five requests and the last reading after
    // three, only indices 3 and 4 are checked. rfind with position 0 tests whether the text starts
    // with the prefix.
    for (size_t i = m_read; i < m_shown.size(); ++i)
        if (m_shown[i].kind == RequestKind::MessageBox && m_shown[i].text.rfind(kInternalErrorPrefix, 0) == 0)
            ReportUnseenError(m_shown[i].text);
}

void ScriptedRequesters::QueueBoxAnswer(int result) { m_boxAnswers.push_back(result); }

void ScriptedRequesters::QueueChoiceAnswer(int buttonIndex) { m_choiceAnswers.push_back(buttonIndex); }

void ScriptedRequesters::QueueFileDialogAnswer(FileDialogAnswer answer)
{
    m_fileAnswers.push_back(std::move(answer));
}

void ScriptedRequesters::QueueColorDialogAnswer(ColorDialogAnswer answer) { m_colorAnswers.push_back(answer); }

size_t ScriptedRequesters::PendingAnswers() const
{
    return m_boxAnswers.size() + m_choiceAnswers.size() + m_fileAnswers.size() + m_colorAnswers.size();
}

int ScriptedRequesters::MessageBox(
    const std::string& text, const std::string& caption, win::UINT type, int helpId)
{
    int answer = BoxDefaultId(type);
    if (!m_boxAnswers.empty()) {
        answer = m_boxAnswers.front();
        m_boxAnswers.pop_front();
    }
    ShownRequest shown;
    shown.kind = RequestKind::MessageBox;
    shown.text = text;
    shown.caption = caption;
    shown.type = type;
    shown.helpId = helpId;
    shown.answer = answer;
    m_shown.push_back(std::move(shown));
    return answer;
}

int ScriptedRequesters::Choice(const std::string& text, const std::string& caption,
    const std::vector<std::string>& buttons, int defaultButton)
{
    // With three buttons, defaults 0 to 2 are valid; 3 or -1 gives the answer -1, as closing does.
    bool const defaultValid = defaultButton >= 0 && size_t(defaultButton) < buttons.size();
    int answer = defaultValid && m_unanswered == Unanswered::Default ? defaultButton : -1;
    if (!m_choiceAnswers.empty()) {
        answer = m_choiceAnswers.front();
        m_choiceAnswers.pop_front();
    }
    ShownRequest shown;
    shown.kind = RequestKind::Choice;
    shown.text = text;
    shown.caption = caption;
    shown.buttons = buttons;
    shown.defaultButton = defaultButton;
    shown.answer = answer;
    m_shown.push_back(std::move(shown));
    return answer;
}

bool ScriptedRequesters::FileDialog(FileDialogRequest& request)
{
    ShownRequest shown;
    shown.kind = RequestKind::FileDialog;
    shown.text = request.title;
    shown.fileDialog = request;
    // The record is copied before the answer changes the request, and holds no paths left over
    // from the caller.
    shown.fileDialog.chosenPaths.clear();

    // Cleared before the outcome is known, so a cancelled dialog leaves no old paths behind.
    request.chosenPaths.clear();
    bool confirmed = false;
    if (!m_fileAnswers.empty()) {
        FileDialogAnswer answer = std::move(m_fileAnswers.front());
        m_fileAnswers.pop_front();
        // A confirmed dialog always names at least one file, as a real one does.
        confirmed = answer.confirmed && !answer.paths.empty();
        if (confirmed) {
            request.chosenPaths = std::move(answer.paths);
            if (answer.filterIndex > 0)
                request.filterIndex = answer.filterIndex;
        }
    }
    shown.answer = confirmed ? 1 : 0;
    m_shown.push_back(std::move(shown));
    return confirmed;
}

bool ScriptedRequesters::ColorDialog(win::COLORREF& colour)
{
    ShownRequest shown;
    shown.kind = RequestKind::ColorDialog;
    shown.colour = colour;
    bool confirmed = false;
    if (!m_colorAnswers.empty()) {
        ColorDialogAnswer const answer = m_colorAnswers.front();
        m_colorAnswers.pop_front();
        confirmed = answer.confirmed;
        // Keeps the low 24 bits, so 0xFF123456 becomes 0x123456; a cancelled dialog leaves the
        // caller's colour as it was.
        if (confirmed)
            colour = answer.colour & 0xFFFFFF;
    }
    shown.answer = confirmed ? 1 : 0;
    m_shown.push_back(std::move(shown));
    return confirmed;
}

} // namespace ui
