#pragma once
// The spectral editor's dialog: "Drawable filter" (template 2116), a
// freehand filter curve drawn over the analysed spectrum of the selected
// object, static or sweeping from a start to an end curve; and "Vocoder"
// (template 2119), a carrier (an object of the "vocoder" folder or an open
// wave project, with noise and pulses) that takes on the spectral envelope
// of the selected object. The dialog sets the editor's settings and curves,
// starts analyses and previews and hosts the filter graph; the document
// applies the result after OK.
//
// Thread: the user-interface thread.

#include <memory>
#include <string>

#include "controls/BeautyDialog.h"

class QComboBox;
class QRadioButton;
class QCheckBox;
class QPushButton;
class QScrollBar;

namespace vistrel {

struct ProjektInfo;
class SpectralFilterGraph;
class TU_Fader;
class CFFTFILTERSUBCLASS_TU;

constexpr int kDrawableFilterTemplate = 2116;
constexpr int kVocoderTemplate = 2119;

/// Controls of the dialog (the object names are these ids).
constexpr int kSpecTest = 195;
constexpr int kSpecHelp = 57670;
constexpr int kSpecPlayOriginal = 351;
constexpr int kSpecCarrierPlay = 354;
constexpr int kSpecReset = 352;
constexpr int kSpecAvoidClipping = 373;
constexpr int kSpecAnalyseToFilter = 353;
constexpr int kSpecInvert = 374;
constexpr int kSpecAnalyseAll = 362;
constexpr int kSpecStatic = 369;
constexpr int kSpecDynamicStart = 370;
constexpr int kSpecDynamicEnd = 371;
constexpr int kSpecStartCurve = 580;
constexpr int kSpecEndCurve = 114;
constexpr int kSpecSweep = 581;
constexpr int kSpecEditAnalyse = 343;
constexpr int kSpecEditFilter = 344;
constexpr int kSpecEditDirect = 345;
constexpr int kSpecDrawLines = 315;
constexpr int kSpecDrawBars = 316;
constexpr int kSpecLevelLinear = 311;
constexpr int kSpecLevelDb = 309;
constexpr int kSpecFreqLinear = 312;
constexpr int kSpecFreqLog = 313;
constexpr int kSpecLabelsHz = 324;
constexpr int kSpecLabelsNotes = 325;
constexpr int kSpecZoomIn = 333;
constexpr int kSpecZoomOut = 334;
constexpr int kSpecZoomAll = 349;
constexpr int kSpecZoomMax = 348;
constexpr int kSpecSettings = 1009;
constexpr int kSpecLoad = 190;
constexpr int kSpecSave = 191;
constexpr int kSpecGraph = 507;
constexpr int kSpecGraphLabel = 587;
constexpr int kSpecCarrierList = 251;
constexpr int kSpecScrollX = 323;
constexpr int kSpecZoomY = 338;
constexpr int kSpecZoomYFilter = 339;
constexpr int kSpecVolume = 705;
constexpr int kSpecSmoothing = 700;
constexpr int kSpecNoise = 701;
constexpr int kSpecPulses = 702;
constexpr int kSpecPitch = 703;
constexpr int kSpecSample = 704;

class CDSP6_TU final : public CMyBeautyDialog {
public:
    /// `kind` 1 drawable filter, 4 vocoder; `project` the edited slideshow
    /// (or a wave project).
    CDSP6_TU(ProjektInfo* project, int kind, QWidget* parent);
    ~CDSP6_TU() override;

    QWidget* Control(int id) const;
    SpectralFilterGraph* Graph() const { return m_graph; }
    TU_Fader* Fader(int id) const;
    /// The text beside a fader (its value as the user reads it).
    QString FaderText(int id) const;
    CFFTFILTERSUBCLASS_TU* AdvancedSettings() const { return m_advanced; }

    /// Sends a command as a click on control `id`.
    void Command(int id);

    /// The Advanced Settings dialog's callbacks.
    void AdvancedSettingsClosed();
    void RepaintGraphIfChanged();
    void ReanalyseIfChanged();

    /// The carrier list: "vocoder/*.wav" (the folder is made when missing)
    /// and the open wave projects.
    void FillCarrierList();
    /// Takes the carrier chosen in the list; false when there is none.
    bool SelectCarrier();

    void accept() override;
    void reject() override;
    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void BuildDrawableFilter();
    void BuildVocoder();
    QWidget* AddSkinButton(int id, const QString& caption);
    TU_Fader* AddFader(int id, int maximum, int value, const QString& caption, QWidget* parent);
    void InitialiseEditor();
    void OnFader(int id, int value);
    void OnCommand(int id);
    void ShowControls();
    void UpdateFaderTexts();
    void Repaint();
    void ApplyZoomStep(int step);
    void ResetVolumeAndCurve();
    bool StopPreview();

    ProjektInfo* m_project;
    int m_kind;
    SpectralFilterGraph* m_graph = nullptr;
    CFFTFILTERSUBCLASS_TU* m_advanced = nullptr;
    QComboBox* m_carriers = nullptr;
    QScrollBar* m_scrollX = nullptr;
    QScrollBar* m_zoomY = nullptr;
    QScrollBar* m_zoomYFilter = nullptr;
    bool m_sweep = false;
    bool m_notesChosen = false;
    int m_zoomStep = 0;
    int m_savedZoomStep = 0;
    bool m_zoomSaved = false;
    bool m_initialised = false;
};

/// The document's entries: run the dialog modally on `project`; true when
/// it ended with OK.
bool OpenDrawableFilterDialog(ProjektInfo* project);
bool OpenVocoderDialog(ProjektInfo* project);

/// Opens a carrier file: a WAVE file is imported as a wave project, an HD
/// project file opened; any other file shows "Bad file format!" and gives
/// null. The import folder settings stay as they were.
ProjektInfo* OpenCarrierFile(const std::string& path);

} // namespace vistrel
