#pragma once
// The file manager's path display as a field the user can type into: it
// shows the folder of the file list; a click puts the cursor into it, the
// keys go to the text (not to the program's one-key shortcuts), Enter shows
// the typed folder in the file list and Escape gives the shown folder back.
//
// Thread: the user-interface thread.

#include <QLineEdit>

#include <functional>
#include <string>

namespace vistrel {

class CPathBarEdit final : public QLineEdit {
    Q_OBJECT
public:
    /// `showFolder` shows a folder in the file list.
    CPathBarEdit(QWidget* parent, std::function<void(const std::string&)> showFolder);

    /// The folder the file list shows; the text follows it unless the user
    /// is typing.
    void SetShownFolder(const std::string& path);
    /// The text colour on the top bar.
    void SetTextColour(const QColor& colour);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void GoToTypedFolder();

    std::function<void(const std::string&)> m_showFolder;
    std::string m_shown;
};

} // namespace vistrel
