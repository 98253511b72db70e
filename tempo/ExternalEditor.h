#pragma once
// Editing a picture object's file in an outside paint program: the program
// (the setting "ExternalProgramName1" of section "Paths") is started on the
// file with the file as its one argument; the program remembers the file's
// last-write time, and the main window's idle pass watches it: once the
// file has been saved again the picture is read anew and the new picture
// source replaces the old one in every object of every slideshow.
//
// Thread: the user-interface thread.

#include <QDialog>

#include <cstdint>
#include <string>

class QLineEdit;

namespace vistrel {

struct ProjektInfo;

/// The editor path dialog's template.
constexpr int kExternalEditorTemplate = 1696;
/// A launch result from this value on is a success.
constexpr int32_t kLaunchSucceeded = 32;

/// The path dialog (1696 "Edit picture in external paint program"): the
/// program's path in edit 101, "?" (3) picks it with a file dialog.
class CForge final : public QDialog {
public:
    explicit CForge(const std::string& path, QWidget* parent = nullptr);

    std::string Path() const;
    QLineEdit* Edit() const { return m_edit; }
    /// The "?" button: the file dialog for the program, starting at the
    /// current path; the chosen path goes into the edit.
    void Browse();

private:
    QLineEdit* m_edit;
};

/// Runs the path dialog on `path`. 1 on OK (`path` then holds the edit's
/// text), 0 on Cancel. An empty path offers the desktop's opener
/// ("xdg-open").
int32_t ChooseExternalEditor(ProjektInfo* project, std::string& path, int dialogId);

/// Starts `program` on `file`, detached, the file its only argument. The
/// launch result: above 32 when it runs, else the code of its reason (2
/// file not found, 3 path not found, 5 access denied, 8 out of memory, 11
/// not a program the system can run).
int32_t LaunchExternalEditor(const std::string& program, const std::string& file);
/// The text of launch result `code` (below 32).
std::string LaunchErrorText(int32_t code);
/// For a result below 32: a message with the command line and the reason.
void ReportWinExecError(int32_t code, const std::string& commandLine);

/// "Edit picture...": hands the file of the slideshow's first selected
/// object, when that is a picture, to the editor `editorPath`. A failed
/// start shows why and offers the path dialog (OK tries the new path,
/// which `editorPath` then holds); an empty path offers it at once. A
/// started editor marks the picture's source as edited and stores its
/// file's last-write time.
void EditPictureExternally(ProjektInfo* project, std::string& editorPath);

/// One idle pass: a picture source marked as edited whose file is newer
/// than stored gets the new time, and after a short wait (a timer, so that
/// the editor finishes writing) is read anew and replaces the old source
/// in every object. At most one picture per pass.
void PollExternallyEditedPictures();

/// Every object of every slideshow that plays `oldSource` plays
/// `newSource`: the track of the same index, the user counts of both
/// tracks following, the source end the new source's length; the objects
/// are redrawn.
void ReplaceSourceInObjects(ProjektInfo* oldSource, ProjektInfo* newSource);

/// The wait between seeing a newer file and reading it (1000 ms).
void SetExternalReloadDelay(int milliseconds);
/// True while `source` is marked as edited in an outside editor.
bool IsEditedExternally(const ProjektInfo* source);

} // namespace vistrel
