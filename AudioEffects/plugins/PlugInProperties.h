#pragma once
// The property window of one plug-in in a graph ("Plug In Properties"): a
// generated page with a slider for every control input port (a check box
// for an on/off port) over the port's range, and the plug-in's presets in
// the combo box above it; choosing one moves the controls to its values.
// The plug-ins' own editor windows are not shown. Its placement is
// remembered in the node when it closes and saved with the graph. It opens
// active, with the keyboard; Escape closes it. Opened from a mixer slot it
// belongs to the mixer and opens beside it.
//
// Thread: the user-interface thread.

#include "AudioEffects/plugins/GraphTypes.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QKeyEvent;
class QPoint;
class QRect;
class QSize;
class QSlider;

namespace vistrel {

struct FilterGraph;
struct PInNode;

class PlugInPropertiesDialog final : public QDialog {
public:
    explicit PlugInPropertiesDialog(PInNode* node, QWidget* owner = nullptr);
    ~PlugInPropertiesDialog() override;

    QComboBox* PresetBox() const { return m_presets; }
    /// The value the page shows for control `control`.
    float ShownValue(size_t control) const;
    /// The slider or check box of control `control`.
    QWidget* ControlWidget(size_t control) const;
    /// Chooses preset `index` of the combo box, as the user does.
    void ChoosePreset(int index);
    /// Reads the controls' values from the plug-in anew.
    void ShowValues();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Row {
        QSlider* slider = nullptr;
        QCheckBox* check = nullptr;
        QLabel* value = nullptr;
    };
    float SliderToValue(size_t control, int position) const;
    int ValueToSlider(size_t control, float value) const;
    void Changed(size_t control);

    PInNode* m_node;
    QComboBox* m_presets = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    std::vector<Row> m_rows;
    std::vector<std::string> m_presetUris;
    bool m_updating = false;
};

/// Opens the property window of the plug-in at `position` of `graph` (or
/// brings the open one to the front) and makes it the active window. With
/// `owner` (the mixer whose slot holds the plug-in) the window belongs to
/// the owner (it closes with it) and, without a remembered placement, opens
/// beside it on the owner's screen; without, at the top left of the screen.
/// 1 when the graph has no such plug-in.
int OpenPlugInPropertiesBeside(FilterGraph* graph, int position, QWidget* owner);
/// Where a window of `size` (its frame) opens beside `owner` (frame
/// rectangle) on the screen area `screen`, 8 pixels apart: right of it,
/// else left of it, else above, else below it, whichever first lies whole
/// on the screen (top-aligned beside, left-aligned above and below); where
/// none does, the one of them that shows most, moved onto the screen.
QPoint PlaceBeside(const QRect& owner, const QSize& size, const QRect& screen);
/// Closes the node's property window (remembering its placement).
void ClosePlugInProperties(PInNode* node);
/// The placement of the node's open property window; false when it is closed.
bool PlugInPropertiesPlacement(const PInNode* node, WindowPlacement& placement);
/// Lets the graphs reach the editor and the property windows (GraphWindows.h):
/// called by the program at start-up and by each window as it opens.
void InstallPlugInWindows();

} // namespace vistrel
