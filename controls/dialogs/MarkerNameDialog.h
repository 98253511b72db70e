#pragma once
// The marker-name dialog, which the program installs at start-up as the
// answer to the marker-name question (editing/MarkerNameQuestion.h).
//
// Thread: the user-interface thread.

#include <QDialog>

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
    /// The initial text and the caption themselves (an empty caption keeps
    /// "Edit marker name").
    CCursorName(QWidget* parent, const std::string& text, const std::string& caption);
    /// The text of the edit field (after OK: the typed name).
    std::string Name() const;
    void SetName(const std::string& name);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_edit = nullptr;
};

/// Installs the dialog as the marker-name asker (`install` false takes it
/// away again). It shows when someone can answer (ui::CanAskUser) and is
/// cancelled otherwise.
void InstallMarkerNameDialog(bool install);

} // namespace vistrel
