#pragma once
// The denoiser dialog (template 200): the noise print chosen from the
// library or captured under the start marker, the noise level and the
// reduction, the smoothing of the noise estimate, FFT size and window mode,
// the quick settings (kind of material and strength), listening and preview,
// and the denoiser's spectrum view. Every engine has one; the engine host
// runs it modally, and the denoiser face calls its noise print operations
// also while it is not shown. It edits the engine's settings in place.
//
// Control ids are the object names of the widgets.
//
// Thread: the user-interface thread.

#include "Dsp/ui/CFFTFILTERSUBCLASSNR.h"
#include "controls/BeautyDialog.h"

#include <QPointer>

#include <cstdint>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QScrollBar;

namespace vistrel {

class CFFTRestorationEngine;
struct ProjektInfo;

constexpr int kDenoiserDialogTemplate = 200;

/// Control ids of the denoiser dialog.
enum DenoiserDialogControl : int {
    kNoisePrintList = 251,
    kCaptureButton = 471,
    kListenButton = 326,
    kNoiseLevelBar = 462,
    kNoiseLevelEdit = 463,
    kWidthBar = 253,
    kWidthEdit = 259,
    kAttackBar = 250,
    kAttackEdit = 256,
    kReleaseBar = 252,
    kReleaseEdit = 258,
    kMixBar = 254,
    kMixEdit = 255,
    kFftSize2048 = 381,
    kFftSize4096 = 382,
    kFftSize8192 = 383,
    kWindowMode8 = 384,
    kWindowMode3 = 385,
    kWindowMode4 = 322,
    kModeChoice1 = 386,
    kModeChoice2 = 320,
    kModeChoice3 = 321,
    kMaterialList = 387,
    kStrengthList = 388,
    kBypassCheck = 500,
    kSubBassCheck = 501,
    kInversionCheck = 502,
    kPreviewButton = 494,
    kAdvancedSettingsButton = 1009,
    kPlayButton = 491,
    kDenoiserView = 507,
    kFrequencyLinear = 486,
    kFrequencyLog = 487,
    kLevelLinear = 488,
    kLevelDb = 489,
    kApplyCurveButton = 362,
    kLimitCurveButton = 373,
    kCurveAsGains = 478,
    kCurveAsTargets = 479,
    kViewScrollBar = 464,
    kViewHorizontalBar = 465,
    kViewSecondBar = 466,
    kZoomOutButton = 467,
    kZoomInButton = 468,
    kZoomMaxButton = 469,
    kZoomAllButton = 470,
    kSavePrivateButton = 189,
};

class CDSP1 final : public CMyBeautyDialog {
public:
    explicit CDSP1(CFFTRestorationEngine& engine, QWidget* parent = nullptr);
    ~CDSP1() override;

    /// The dialog's start: defaults while the engine's defaults flag is set,
    /// the dialog's project from the mixer, the display set up.
    void InitDenoiserDialogState();
    /// The noise print list at start (the stored "NoisePrintName").
    void SelectStartupNoisePrint();
    /// Lists the library into the list; 1 when a "Default" file was met.
    int FillNoisePrintList();
    /// A choice in the list (library print or the captured one).
    void OnNoisePrintSelected();
    /// The library print the list names, opened read-only; its ".nsa"
    /// settings go into the denoiser. Null when none.
    ProjektInfo* LoadNoisePrintSample();
    /// The current noise print analysed into the denoiser's prints.
    void AnalyseNoisePrintProject();
    /// Quick settings: the cell of the two lists, then the print again.
    void ApplyQuickSetting();
    void LoadNoiseSampleByName();
    /// The noise print under the start marker of the dialog's project, kept
    /// as "NoiseSample.wav" in the library folder and listed as "NoisePrint".
    void CaptureNoisePrintFromSelection();
    /// Plays the chosen noise print (again: stops it).
    void ListenToNoisePrint();
    /// Saves the captured print under a name the user chooses (proposed
    /// "PrivateNoisePrintSample.hdp"), then lists the library again.
    void SavePrivateNoisePrint();
    /// The zoom buttons: 467 out, 468 in (levels 0 .. 10), 470 "All" and
    /// 469 "Max" (level 0 or 10; pressed again: the level before).
    void OnZoomButton(int id);
    /// The controls from the settings.
    void RefreshControls();
    /// The dialog's test whether the print must be analysed again.
    void UpdateAnalysisChangedFlag();
    /// Repaints the spectrum view.
    void RepaintView();

    ProjektInfo* CurrentNoisePrint() const { return m_current; }
    ProjektInfo* Projekt() const { return m_project; }
    QComboBox* NoisePrintList() const { return m_list; }

    void accept() override;
    void reject() override;

private:
    QScrollBar* Bar(int id, int maximum, QLineEdit** edit, int editId);
    void OnBarMoved(int id, int value);
    void OnViewBarMoved(int id, int value);
    /// Repaints the view when analysis is enabled and what it shows changed.
    void RepaintViewIfChanged();
    void OnEditChanged(int id, const QString& text);
    void SetWindowMode(int32_t mode);
    void SetFftSizeChoice(int choice);
    void SetModeChoice(int choice);
    void AddNoisePrintName(const std::string& name);
    void SelectNoisePrintName(const std::string& name);
    void FreeCapturedNoisePrint();
    std::string SelectedName() const;

    /// Opens the Advanced Settings beside the dialog; OK waits until they
    /// are closed.
    void OpenAdvancedSettings();

    CFFTRestorationEngine& m_engine;
    DenoiserAdvancedValues m_advanced;
    QPointer<CFFTFILTERSUBCLASSNR> m_advancedDialog;
    QWidget* m_ok = nullptr;
    ProjektInfo* m_project = nullptr;
    ProjektInfo* m_current = nullptr;
    ProjektInfo* m_captured = nullptr;
    ProjektInfo* m_library = nullptr;
    int m_savedIndex = 0;
    bool m_refreshing = false;
    QWidget* m_view = nullptr;
    QComboBox* m_list = nullptr;
    QComboBox* m_material = nullptr;
    QComboBox* m_strength = nullptr;
    QScrollBar* m_level = nullptr;
    QScrollBar* m_width = nullptr;
    QScrollBar* m_attack = nullptr;
    QScrollBar* m_release = nullptr;
    QScrollBar* m_mix = nullptr;
    QLineEdit* m_levelEdit = nullptr;
    QLineEdit* m_widthEdit = nullptr;
    QLineEdit* m_attackEdit = nullptr;
    QLineEdit* m_releaseEdit = nullptr;
    QLineEdit* m_mixEdit = nullptr;
    QScrollBar* m_viewScroll = nullptr;
    QScrollBar* m_viewSecond = nullptr;
    QScrollBar* m_viewHorizontal = nullptr;
    QRadioButton* m_fft[3] = {};
    QRadioButton* m_window[3] = {};
    QRadioButton* m_mode[3] = {};
    QRadioButton* m_frequency[2] = {};
    QRadioButton* m_levelScale[2] = {};
    QRadioButton* m_apply[2] = {};
    QCheckBox* m_bypass = nullptr;
    QCheckBox* m_subBass = nullptr;
    QCheckBox* m_inversion = nullptr;
};

/// The engine's denoiser dialog, made on first use.
CDSP1& DenoiserDialogOf(CFFTRestorationEngine& engine);

/// Runs the denoiser dialog of `engine` modally: 1 confirmed, 2 cancelled.
int32_t RunDenoiserDialog(CFFTRestorationEngine& engine);

} // namespace vistrel
