#pragma once
// The dialog that switches import modules on and off while the program runs:
// one line per registry module, in list order, ticked while the module is
// in use. OK writes every line's state into the module's flags; Cancel
// changes nothing. The flags are kept nowhere else, so every start begins
// with all modules in use.
// Thread: the user-interface thread.

#include "controls/BeautyDialog.h"

class QListWidget;
class QPushButton;

namespace vistrel {

class CFileImportController;

/// The dialog's template id and the id of its check list.
constexpr int kImportModuleEditorTemplate = 1011;
constexpr int kImportModuleList = 112;

class CImportModuleEditor final : public CMyBeautyDialog {
public:
    /// Fills the check list from `controller` (may be null: an empty list).
    CImportModuleEditor(CFileImportController* controller, QWidget* parent);
    ~CImportModuleEditor() override;

    QListWidget* ModuleList() const { return m_list; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

private:
    void FillList();
    void OnOK();

    CFileImportController* m_controller;
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

/// Runs the editor modally over the registry's instance; the dialog's
/// result (1 after OK, 0 after Cancel).
int ShowImportModuleEditor(QWidget* parent);

} // namespace vistrel
