#pragma once
// The user filter dialog (template 822): the user edits the explorer's three
// user file filters in edits 972 (filter 0), 973 (filter 1) and 974
// (filter 2). OK takes the texts exactly as typed; Cancel leaves the list
// as it was. The caller (EditUserFilters, PaneHostCommands.h) replaces
// empty filters by "*.*".
//
// Runs through RunDialog (controls/dialogs/DialogRun.h).
// Thread: the user-interface thread.

#include <QDialog>

#include <array>
#include <string>

class QLineEdit;

namespace vistrel {

constexpr int kUserFiltersTemplate = 822;
enum UserFiltersControl : int { kUserFilter0 = 972, kUserFilter1 = 973, kUserFilter2 = 974 };

class CUserFiltersConfig final : public QDialog {
public:
    /// Edits `filters`, which must outlive the dialog.
    explicit CUserFiltersConfig(std::array<std::string, 3>& filters, QWidget* parent = nullptr);

    QLineEdit* Edit(int id) const;

private:
    void OnOK();

    QLineEdit* m_filterEdit2 = nullptr;
    QLineEdit* m_filterEdit1 = nullptr;
    QLineEdit* m_filterEdit0 = nullptr;
    std::array<std::string, 3>* m_filters;
};

} // namespace vistrel
