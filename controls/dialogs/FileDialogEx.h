#pragma once
// The open and save dialog with a description line: below the file type a
// label (1281) and an edit (1282) that shows the description ("ISBJ" text
// chunk) of the project file whose name is typed, and in a save dialog
// takes the description to store. Saving with an empty description asks
// first. The folder, file name and description buffers of the caller are
// updated on OK only; a cancelled dialog changes none of them, except that
// the folder loses its closing separator before the dialog opens.
//
// RunFileDialogEx runs the dialog through the runner a test installed, else
// modally when someone can answer, else through the requester backend's
// file dialog (the description then stays as it was).
//
// Thread: the user-interface thread.

#include <QFileDialog>

#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;

namespace vistrel {

/// The extra dialog flag that asks for the description line.
constexpr uint32_t kFileDialogDescription = 0x1000000;

class CRudFileDialogEx : public QFileDialog {
public:
    /// `filter` in the form "Description|*.ext|...||".
    CRudFileDialogEx(bool open, const std::string& fileName, uint32_t flags, const std::string& filter,
        QWidget* parent);

    bool IsOpenDialog() const { return m_open; }
    uint32_t Flags() const { return m_flags; }
    void SetFlags(uint32_t flags);
    /// 1-based; 0 and 1 both mean the first type.
    int FilterIndex() const;
    void SetFilterIndex(int index);

    std::string descriptionText; ///< shown in a save dialog; the edit's text after closing
    std::string labelText;

    /// Builds the description line (OnInitDialog); tests call it before
    /// showing the dialog, running it calls it.
    void Prepare();
    bool HasExtraControls() const;
    /// Proposes the initial file name; after the start folder is set.
    void SelectInitialName();

    /// The path the dialog would give now: the typed name in the current
    /// folder, or the typed path; empty when nothing is typed.
    std::string GetPathName() const;
    /// The extension of the chosen file type's first pattern ("." and the
    /// pattern after "*."): "*.*" gives "." and the default extension.
    /// `buffer` is left unchanged when the pattern has nothing after "*.".
    void GetFilterExtension(std::string& buffer) const;

    void OnHostFileNameChange();
    void OnHostDestroy();
    /// Whether the typed name may close the dialog: in a save dialog with the
    /// description line an empty description is asked about (question 58).
    bool OnFileNameOK();

    QLineEdit* DescriptionEdit() const { return m_edit; }
    QLineEdit* FileNameEdit() const;

    using Runner = std::function<int(CRudFileDialogEx&)>;
    static void SetRunner(Runner runner);

    void accept() override;

protected:
    void done(int result) override;

private:
    bool m_open;
    uint32_t m_flags = 0;
    std::string m_filter;
    std::string m_defaultExtension;
    std::string m_initialName;
    bool m_prepared = false;
    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
};

/// Runs the dialog: `out` gets the chosen path (empty otherwise); `folder`
/// (a closing '/' removed from the caller's text first) is the start folder
/// and gets the chosen file's folder with a closing '/'; `fileName` is the
/// proposed name and gets the chosen name; `description`, when given, is
/// shown and gets the typed description. Open dialogs and dialogs with a
/// description get the description line. True on OK.
bool RunFileDialogEx(std::string& out, long titleId, std::string* folder, std::string* fileName, const char* filter,
    bool open, uint32_t extraFlags, std::string* description);

/// RunFileDialogEx with the filter text of string `filterId`; an open
/// dialog for the title ids 0, 47, 197, 304, 1852 to 1855, 1866, 1868, 1870
/// and 1935, a save dialog for all others.
bool AskFileName(std::string& out, long titleId, std::string& folder, std::string& fileName, long filterId,
    uint32_t extraFlags, std::string* description);

/// The type index confirmed last in a description dialog (0 at start).
int LastDescriptionFilterIndex();

} // namespace vistrel
