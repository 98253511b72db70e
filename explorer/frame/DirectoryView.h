#pragma once
// The bookmark bar: a column of buttons on the left of the file manager,
// each standing for a folder (the project folder, the borders folder, then
// the links the user made, kept in the frame's ini section as "PathName_%d"
// and "BtnText_%d"). Pressing a button makes its folder the bar's current
// location; the pane host then lists it in the file list.
//
// Thread: the user-interface thread.

#include <QWidget>

#include <string>
#include <vector>

namespace vistrel {

/// One button of the bar.
struct ButtonInfo {
    std::string path;
    std::string text;
    int commandId = 33230;
    int kind = 0;  ///< 0 standard folder, 2 user link
};

class CDirectoryView : public QWidget {
    Q_OBJECT
public:
    CDirectoryView(const std::string& section, float scaleX, float scaleY, QWidget* parent = nullptr);
    /// Writes the user links back to the ini section.
    ~CDirectoryView() override;

    const std::vector<ButtonInfo>& Buttons() const { return m_buttons; }
    int CurrentButton() const { return m_currentButton; }
    /// The folder of the selected button; empty when none is selected.
    std::string GetCurrentButtonLocation() const;
    /// Selects the button whose folder is `path` (none when no button has it).
    void SelectButtonByPath(const std::string& path);
    /// Presses button `index` (as a click does).
    void PressButton(int index);
    /// Appends a user link to `path`, captioned with its last component,
    /// and selects it (without choosing its folder).
    void AddUserButton(const std::string& path);
    /// Removes button `index`; no button is selected afterwards.
    void DeleteButton(int index);
    /// Writes the user links in display order as "PathName_%d" and
    /// "BtnText_%d" from 0 and removes the keys of links beyond them.
    void SaveUserButtons();

signals:
    /// A button was pressed: its folder is the bar's location now.
    void LocationChosen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRect ButtonRect(int index) const;

    std::string m_section;
    std::vector<ButtonInfo> m_buttons;
    int m_currentButton = -1;
    int m_topOffset = 10;
    int m_buttonSpacing = 3;
    int m_buttonHeight = 24;
    float m_scaleY = 1.0f;
};

} // namespace vistrel
