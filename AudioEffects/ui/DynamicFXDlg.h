#pragma once
// The window of the Dynamic Effects Editor (dialog 843): the effect-class
// tree, the curves of the shown class and the curves switched on (both with
// check boxes), the curve slider with its standard and drawing modes and
// the three envelope buttons. See DynamicFxEditor.h for how it is opened.
//
// Thread: the user-interface thread.

#include <QDialog>

#include <cstdint>
#include <vector>

class QLabel;
class QPushButton;
class QRadioButton;

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
class CRFXActiveListCtrl;
class CRFXListCtrl;
class CRFXSliderCtrl;
class CRFXTreeCtrl;

constexpr int kDynamicFxTemplate = 843;
constexpr int kDynamicFxAvailableList = 112;
constexpr int kDynamicFxInvertButton = 320;
constexpr int kDynamicFxSlider = 513;
constexpr int kDynamicFxTree = 819;
constexpr int kDynamicFxActiveList = 820;
constexpr int kDynamicFxDeleteButton = 821;
constexpr int kDynamicFxRhythmicButton = 822;
constexpr int kDynamicFxDrawingMode = 824;
constexpr int kDynamicFxStandardMode = 825;
constexpr int kDynamicFxTitle = 828;

class CDynamicFXDlg final : public QDialog {
public:
    CDynamicFXDlg(ProjektInfo* project, PlayListEntry* object, QWidget* owner);
    ~CDynamicFXDlg() override;

    ProjektInfo* Projekt() const { return m_project; }
    PlayListEntry* Object() const { return m_object; }
    /// Forgets the object and the project (they are going away).
    void Forget();

    /// 0 standard mode, 1 drawing mode; sets the radio buttons.
    int32_t DrawingFlag() const { return m_drawing; }
    void SetDrawingMode(int32_t flag);

    /// Makes `key` (-1: none) the object's active curve and shows its value.
    void SelectCurve(int32_t key);
    /// The slider shows the active curve's value at the start marker.
    void ShowSelectedValue();
    /// The active curve's key, -1 when none (or no object).
    int32_t ActiveKey() const;

    /// The first selected point of the active curve takes the slider's value.
    void ApplySliderValue();
    /// Selects the point of the active curve at the start marker, made when
    /// there is none within 100 samples.
    void SelectPointAtStart();
    /// The project's frame at its start cursor is rendered again.
    void RenderFrame();
    /// The object is marked changed and an undo copy of the project taken.
    void TakeUndoStep();

    CRFXTreeCtrl* Tree() const { return m_tree; }
    CRFXListCtrl* AvailableList() const { return m_available; }
    CRFXActiveListCtrl* ActiveList() const { return m_active; }
    CRFXSliderCtrl* Slider() const { return m_slider; }

    /// The gesture of the drawing mode: slider positions and their times.
    std::vector<int32_t> gesturePositions;
    std::vector<int64_t> gestureTimes;

    /// Escape closes the window as its close button does.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RhythmicEnvelope();
    void InvertEnvelope();
    void DeleteEnvelope();

    ProjektInfo* m_project;
    PlayListEntry* m_object;
    int32_t m_drawing = 0;
    QLabel* m_title = nullptr;
    CRFXTreeCtrl* m_tree = nullptr;
    CRFXListCtrl* m_available = nullptr;
    CRFXActiveListCtrl* m_active = nullptr;
    CRFXSliderCtrl* m_slider = nullptr;
    QRadioButton* m_standard = nullptr;
    QRadioButton* m_drawingButton = nullptr;
};

} // namespace vistrel
