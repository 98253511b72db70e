#pragma once
// The four pages of the picture restoration dialog: brightness and
// contrast, colours, sharpness and de-interlacing. A page only builds and
// holds its controls (found by their control ids as object names); the
// dialog frame (VideoCleaningDlg.h) connects them and drives them.
//
// Thread: the user-interface thread.

#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QVBoxLayout;
class QLineEdit;
class QPushButton;
class QSlider;

namespace vistrel {

class CFarbTafelCtrl;

/// The controls of one restoration effect on its page.
struct RestorationControls {
    int effect = 0; ///< 19 stands for the sharpness control (19 or 26)
    QSlider* fader = nullptr;
    QLineEdit* number = nullptr;
    QCheckBox* on = nullptr;
    QComboBox* preset = nullptr; ///< may be shared with other effects of the page
    int presetBox = 0;
    int storedNumber = 0; ///< the number box's value as last taken
};

/// A page: its template id and its effect rows.
class CRestorationPage : public QWidget {
public:
    CRestorationPage(int templateId, QWidget* parent);
    int TemplateId() const { return m_templateId; }
    std::vector<RestorationControls>& Rows() { return m_rows; }
    RestorationControls* Row(int effect);
    QPushButton* Button(int id) const;
    QCheckBox* Check(int id) const;

protected:
    /// A row: label, "On" box, fader (0..100) and number box, and, when
    /// `presetBox` is not 0 and the box does not exist yet, a "Preset:" line
    /// under the fader with its drop-down list.
    void AddRow(QGridLayout* grid, int row, const char* label, int effect, int faderId, int numberId,
        int onId, int presetBox, bool presetLine, bool digitsOnly = true);
    /// The bottom row: "Automatic adjustment" (when `autoId`) and "Reset".
    void AddBottomRow(QVBoxLayout* column, int autoId, int resetId);

private:
    int m_templateId;
    std::vector<RestorationControls> m_rows;
};

/// Brightness, selective brightness and contrast (template 979).
class CVCBrightnessContrast : public CRestorationPage {
public:
    explicit CVCBrightnessContrast(QWidget* parent);
};

/// Tint, saturation, red, green and blue (template 980). The colour table
/// is the colour chart (controls/FarbTafelCtrl.h) over the picture
/// "bitmaps\\FarbTafel.bmp", both coordinates -255..255 starting at 0: the
/// first is its y (upward), the second its x.
class CVCColors : public CRestorationPage {
public:
    explicit CVCColors(QWidget* parent);
    CFarbTafelCtrl* Table() const { return m_table; }
    /// Sets the table's point without telling anyone.
    void SetTintPoint(int first, int second);
    /// Told when the user moves the table's point (first, second).
    std::function<void(int, int)> onTintMoved;

protected:
    bool event(QEvent* event) override;

private:
    CFarbTafelCtrl* m_table;
};

/// Sharpness and its fine tuning (template 978).
class CVCSharpness : public CRestorationPage {
public:
    explicit CVCSharpness(QWidget* parent);
};

/// The de-interlace options (template 24135).
class CVCInterlace : public CRestorationPage {
public:
    explicit CVCInterlace(QWidget* parent);
};

/// Control ids of the pages.
constexpr int kBrightnessFader = 1403, kSelectiveFader = 1236, kContrastFader = 1405;
constexpr int kSaturationFader = 1404, kRedFader = 1406, kGreenFader = 1407, kBlueFader = 1408;
constexpr int kSharpnessFader = 1189, kFineTuningFader = 1188;
constexpr int kSelectiveNumber = 1238;
constexpr int kBrightnessAuto = 113, kBrightnessReset = 320;
constexpr int kColoursAuto = 1185, kColoursReset = 1184, kTintOn = 1091, kColourTable = 1248;
constexpr int kSharpnessReset = 1193, kSharpnessOn = 1191;
constexpr int kInterpolation = 1240, kAntiFlicker = 1385;

} // namespace vistrel
