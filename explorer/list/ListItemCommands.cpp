// The file list's commands on the focused file (edit it in the editor, open
// it with a program the user picks) and the selection operations other
// explorer parts call (select or deselect by a name pattern, select by the
// beginning of a name, all, none, inverted).

#include "explorer/list/AppListView.h"

#include "explorer/FileOperations.h"
#include "explorer/FolderListing.h"
#include "explorer/ItemKinds.h"
#include "explorer/list/FileListModel.h"
#include "platform/desktop/ProgramLauncher.h"
#include "platform/ui/Requesters.h"

#include <QAbstractItemView>
#include <QDir>
#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QString>

#include <filesystem>

#include <unistd.h>

namespace vistrel {

namespace {

    // Compares the text literally; these four patterns stand for every row. As real wildcards they
    // would demand a dot, so "*.*" would miss a name such as "README" and "?.?" would find only
    // names like "a.b". A lone "*" is not in the set and goes through RowsMatching.
    bool IsAllPattern(const std::string& pattern)
    {
        return pattern == "*.*" || pattern == "?.?" || pattern == "?.*" || pattern == "*.?";
    }

} // namespace

// An empty result means there is no file to act on: no item at the focused row, a row that is no
// file, or a list showing a remote folder or a special root. Both callers return false on it.
std::string CAppListView::FocusedLocalFile() const
{
    int const row = FocusedRow();
    const ListedItem* item = m_model->Item(m_model->index(row, 0));
    if (!item || !IsFileKind(item->Kind()) || CurrentFolder().IsRemote() || CurrentFolder().IsSpecialRoot())
        return {};
    return item->GetPath();
}

bool CAppListView::EditFocusedFile()
{
    std::string const path = FocusedLocalFile();
    if (path.empty())
        return false;
    // The editor in the program's current folder, else the desktop's
    // program for the file; the file's path is one argument either way.
    std::string const editor = QDir::currentPath().toStdString() + "/Editor";
    // A failed start falls through to the desktop as well, not just a missing or non-executable
    // editor.
    if (access(editor.c_str(), X_OK) == 0 && StartProgram(editor, { path }))
        return true;
    return OpenWithDesktop(path);
}

bool CAppListView::OpenFocusedFileWith()
{
    std::string const path = FocusedLocalFile();
    if (path.empty())
        return false;
    ui::FileDialogRequest request;
    request.title = "Open with";
    request.folder = "/usr/bin";
    request.filter = "Programs|*||";
    request.open = true;
    request.flags = ui::OFN_FILEMUSTEXIST;
    if (!ui::ShowFileDialog(request) || request.chosenPaths.empty())
        return false;
    std::string const& program = request.chosenPaths.front();
    // The dialog's flag asks only that the file exists, so the right to execute it is tested here,
    // before the start.
    if (access(program.c_str(), X_OK) != 0) {
        ui::ShowMessageBox("'" + program + "' is not a program.", "", ui::MB_OK | ui::MB_ICONSTOP);
        return false;
    }
    return StartProgram(program, { path });
}

// Changes only the given rows. The flags hold no Clear, so the rest of the selection stays, and
// Rows widens each column 0 index to its whole row.
void CAppListView::SetRowsSelected(const std::vector<int>& rows, bool selected)
{
    QItemSelectionModel* selection = ActiveView()->selectionModel();
    QItemSelectionModel::SelectionFlags const how
        = (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows;
    for (int row : rows)
        selection->select(m_model->index(row, 0), how);
}

void CAppListView::SelectAll()
{
    ActiveView()->selectionModel()->select(
        QItemSelection(m_model->index(0, 0), m_model->index(m_model->rowCount() - 1, 0)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Clears the selection but keeps the current index, which the selection model's clear() would
// reset too.
void CAppListView::DeselectAll() { ActiveView()->selectionModel()->clearSelection(); }

// Toggle flips each row of the full range: with rows 1 and 3 of five selected, rows 0, 2 and 4 are
// selected afterwards.
void CAppListView::InvertSelection()
{
    if (m_model->rowCount() == 0)
        return;
    ActiveView()->selectionModel()->select(
        QItemSelection(m_model->index(0, 0), m_model->index(m_model->rowCount() - 1, 0)),
        QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

// Works in two steps: the pattern is matched against the names on disk, then rows are looked up by
// those names, ignoring case. A row counts when its displayed text or its item's label equals a
// name. The rows come back in list order.
std::vector<int> CAppListView::RowsMatching(const std::string& pattern) const
{
    // The names the pattern finds in the folder, each row once.
    QRegularExpression const wildcard(QRegularExpression::wildcardToRegularExpression(
                                          QString::fromStdString(pattern), QRegularExpression::UnanchoredWildcardConversion),
        QRegularExpression::CaseInsensitiveOption);
    // The conversion above leaves the expression unanchored, so "*.wav" would also be found inside
    // "kick.wav.bak". Anchoring makes the whole name match.
    QRegularExpression const anchored(QRegularExpression::anchoredPattern(wildcard.pattern()),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<std::string> names;
    std::error_code error;
    // The error code keeps an unreadable folder from throwing: it yields no names and so no rows.
    // If reading fails midway, the names found so far are used. Subfolders are matched like files.
    for (std::filesystem::directory_iterator it(CurrentFolder().Path(), error), end; !error && it != end;
         it.increment(error)) {
        std::string const name = it->path().filename().string();
        if (anchored.match(QString::fromStdString(name)).hasMatch())
            names.push_back(name);
    }
    std::vector<int> rows;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QString const label = m_model->data(m_model->index(row, 0), Qt::DisplayRole).toString();
        const ListedItem* item = m_model->Item(m_model->index(row, 0));
        for (const std::string& name : names)
            if (label.compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0
                || (item && QString::fromStdString(item->Label()).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)) {
                rows.push_back(row);
                break;
            }
    }
    return rows;
}

// Adds the matches to the selection that is already there. Only the focused row is deselected
// first, so it stays selected only if it matches the pattern itself.
void CAppListView::SelectMatching(const std::string& pattern)
{
    if (pattern.empty() || CurrentFolder().IsSpecialRoot())
        return;
    if (IsAllPattern(pattern)) {
        SelectAll();
        return;
    }
    int const focused = FocusedRow();
    if (focused >= 0)
        SetRowsSelected({ focused }, false);
    SetRowsSelected(RowsMatching(pattern), true);
}

void CAppListView::DeselectMatching(const std::string& pattern)
{
    if (pattern.empty() || CurrentFolder().IsSpecialRoot())
        return;
    if (IsAllPattern(pattern)) {
        DeselectAll();
        return;
    }
    SetRowsSelected(RowsMatching(pattern), false);
}

// Takes the first row in list order whose displayed text equals the text or begins with it,
// ignoring case: "ki" stops at "Kick.wav" if that comes before "kit". An empty text matches the
// first row. Without a match nothing changes.
void CAppListView::SelectByPrefix(const std::string& text)
{
    QString const wanted = QString::fromStdString(text);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QString const label = m_model->data(m_model->index(row, 0), Qt::DisplayRole).toString();
        if (label.compare(wanted, Qt::CaseInsensitive) != 0
            && !(label.size() > wanted.size() && label.startsWith(wanted, Qt::CaseInsensitive)))
            continue;
        // The selection below is made without Clear, so the old focused row has to be deselected
        // by hand; other selected rows stay. It comes first because the found row may be the
        // focused one, which must end up selected.
        int const focused = FocusedRow();
        if (focused >= 0)
            SetRowsSelected({ focused }, false);
        QModelIndex const at = m_model->index(row, 0);
        ActiveView()->selectionModel()->setCurrentIndex(at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ActiveView()->scrollTo(at);
        return;
    }
}

} // namespace vistrel
