#pragma once
// The folder picker: a list of the current folder's folders (and of the
// files of the chosen type), a look-in box, a folder edit with completion of
// folder names (CDirEdit), an OK button that checks the typed folder and
// offers to create a missing one, and optional rows: the file-type box, an
// extra label with an edit whose text is returned, and one or two
// information lines that can show the free space of the current folder's
// file system. Choosing a file never closes the picker.
//
// Control ids (object names): 1281 folder edit, 1282 OK, 2 Cancel, 1283 and
// 1284 the extra label and edit, 1089 and 1090 the information lines, 1091
// the look-in label, 1137 the look-in box, 1136 the file-type box, 1121 the
// list.
//
// DoModal runs the picker: through the runner a test installed, else as a
// modal dialog when someone can answer, else through the requester backend
// as a file dialog whose first chosen path is the folder (the scripted
// backend of tests answers it; the refusing one cancels).
//
// Thread: the user-interface thread.

#include "controls/dialogs/DirDialogRules.h"

#include <QDialog>
#include <QLineEdit>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QGridLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace vistrel {

class CDirDialog;

/// The folder edit: completion, navigation on typed separators, Enter,
/// Tab, Escape.
class CDirEdit : public QLineEdit {
public:
    CDirEdit(CDirDialog& owner, QWidget* parent);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void AfterCharacter(bool complete);
    CDirDialog& m_owner;
};

class CDirDialog : public QDialog {
public:
    /// `filters` in the form "Description|*.ext||" or null; see DirDialogOption.
    CDirDialog(std::string startFolder, const char* filters, uint32_t options, QWidget* parent);
    ~CDirDialog() override;

    void SetOptions(uint32_t options) { m_options = NormalizeDirOptions(options); }
    uint32_t Options() const { return m_options; }
    void SetFilter(const char* filters) { m_filter = DirDialogFilter(filters); }
    const std::string& Filter() const { return m_filter; }

    /// Texts callers set after construction.
    std::string title = "Select Folder";
    std::string okText = "Open";
    std::string lookInText; ///< empty: the look-in label keeps "Look in:"
    std::string infoFormat1;
    std::string infoFormat2;
    std::string extraLabelText;
    std::string extraEditText; ///< shown in the extra edit; its text after the picker closed

    /// Runs the picker; ui::IDOK or ui::IDCANCEL.
    int DoModal();
    /// The steps before the picker is shown (start folder, rows, layout);
    /// DoModal calls it, tests call it and then show the picker.
    void Prepare();

    /// The chosen folder: the first folder selected in the list when OK was
    /// pressed, else the current folder (with a closing '/').
    std::string GetFolderPath() const;
    const std::string& CurrentFolder() const { return m_currentFolder; }

    /// Changes the current folder when `path` (relative to the current
    /// folder) names one, then keeps or puts back the folder edit's text.
    void NavigateTo(const std::string& path);
    /// The OK button: checks the folder edit's text and closes on success.
    void OnSelectFolder();
    /// Enter in the folder edit.
    void OnEnter();
    /// The picker asks whether a chosen file may close it: never.
    bool OnFileNameOK(const std::string& path);

    CDirEdit* FolderEdit() const { return m_folderEdit; }
    QListWidget* List() const { return m_list; }
    void FocusNeighbour(bool forward);

    /// Tests install a runner that drives the prepared picker and answers
    /// with a dialog result; an empty runner removes it.
    using Runner = std::function<int(CDirDialog&)>;
    static void SetRunner(Runner runner);

    void setVisible(bool visible) override;

protected:
    void done(int result) override;

private:
    void BuildControls();
    void PlaceRows();
    void SetCurrentFolder(const std::string& folder);
    void OnFolderChange();
    void FillList();
    void FillLookIn();
    void UpdateFolderInfo();
    void CollectSelectedFolders();
    void DestroyExtraControls();
    void OnItemActivated(QListWidgetItem* item);
    bool CreateAsked(const std::string& text, const std::string& path, bool enter);
    void Complain(const std::string& message);

    std::string m_startFolder;
    std::string m_currentFolder;
    std::string m_filter;
    uint32_t m_options = 0;
    std::vector<std::string> m_selectedFolders; ///< full paths
    bool m_prepared = false;

    QGridLayout* m_grid = nullptr;
    QLabel* m_lookInLabel = nullptr;
    QComboBox* m_lookIn = nullptr;
    QListWidget* m_list = nullptr;
    CDirEdit* m_folderEdit = nullptr;
    QComboBox* m_fileType = nullptr;
    QLabel* m_extraLabel = nullptr;
    QLineEdit* m_extraEdit = nullptr;
    QLabel* m_info1 = nullptr;
    QLabel* m_info2 = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace vistrel
