#pragma once
// The marker-name dialog and the question that shows it: the user types the
// name of a marker. In tests (and wherever no one can answer) the question
// is answered by an installed asker or cancelled, so nothing ever waits.
//
// Thread: the user-interface thread.

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLineEdit;

namespace vistrel {

/// The dialog: caption "Edit marker name", one edit field (control 101) that
/// has the focus when shown, OK (1) and Cancel (2).
class CCursorName : public QDialog {
public:
    /// `textId`: string id of the initial text (0: empty); `captionId`:
    /// string id of a caption (0 keeps "Edit marker name").
    CCursorName(QWidget* parent, long textId, long captionId);
    /// The text of the edit field (after OK: the typed name).
    std::string Name() const;
    void SetName(const std::string& name);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_edit = nullptr;
};

/// Answers a marker-name question: the initial text and the caption in,
/// the typed name out, or nothing for Cancel.
using MarkerNameAsker
    = std::function<std::optional<std::string>(const std::string& text, const std::string& caption)>;

/// Installs the asker used from now on (an empty one restores the default:
/// the dialog when someone can answer, else Cancel).
void SetMarkerNameAsker(MarkerNameAsker asker);

/// Asks for a marker name, starting from the string-table text `textId`
/// under the caption of `captionId` (0: the dialog's own). Nothing on Cancel.
std::optional<std::string> AskMarkerName(long textId, long captionId);

} // namespace vistrel
