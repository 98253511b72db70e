#pragma once
// The real-time FFT filter dialog ("Realtime-FFT-Filter", template 945) and,
// with template 944, the dehisser editor: the engine's spectrum display with
// the filter curve drawn by mouse, the filter volume fader and OFF switch
// (or the dehisser's strength and mix), the presets of "fx-preset", Test to
// preview the mixer's project, RESET, OK and Cancel. Every change goes at
// once into the edited face through the engine's parameter store, so a
// running playback follows the dialog; keeping or discarding is the
// caller's (it edits a copy).
//
// Control ids are the object names of the widgets.
//
// Thread: the user-interface thread.

#include "controls/BeautyDialog.h"

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace vistrel {

class CFFTRestorationEngine;
class FilterSpectrumView;
class QV_Fader;
struct ProjektInfo;

constexpr int kFilterDialogTemplate = 945;
constexpr int kDehisserDialogTemplate = 944;

/// Control ids of the two layouts.
enum FilterDialogControl : int {
    kFilterDisplayArea = 338,
    kFilterPresetList = 981,
    kFilterVolumeFrame = 815,
    kFilterVolumeText = 503,
    kFilterVolumeFader = 767,
    kFilterOffButton = 501,
    kFilterResetButton = 352,
    kFilterTestButton = 195,
    kFilterHelpButton = 57670,
    kDehisserStrengthFader = 984,
    kDehisserStrengthEdit = 467,
    kDehisserMixFader = 985,
    kDehisserMixEdit = 498,
    kDehisserBypassCheck = 500,
    kDehisserInversionCheck = 502,
};

class CDSP9 final : public CMyBeautyDialog {
public:
    /// The dialog of template `templateId` (945 filter, 944 dehisser) on
    /// `engine`, whose control state already says which face is edited.
    /// Runs the dialog's initialisation: display settings from the face,
    /// real-time start values, the display set up, the preset list filled.
    CDSP9(int templateId, CFFTRestorationEngine& engine, QWidget* parent = nullptr);
    ~CDSP9() override;

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

    FilterSpectrumView* View() { return m_view; }
    ProjektInfo* Projekt() const { return m_project; }
    /// The list of presets and the loading of the selected one.
    void RefreshPresetList();
    void LoadSelectedPreset();
    /// RESET.
    void OnReset();

    void accept() override;
    void reject() override;

private:
    QWidget* BuildFilterLayout();
    QWidget* BuildDehisserLayout();
    void OnVolumeFader();
    void SyncEditorControls();
    void ClearPresetChoice();
    bool DisplayReady() const;

    CFFTRestorationEngine& m_engine;
    bool m_filter;
    ProjektInfo* m_project = nullptr;
    FilterSpectrumView* m_view = nullptr;
    QComboBox* m_presets = nullptr;
    QV_Fader* m_volume = nullptr;
    QPushButton* m_off = nullptr;
    QV_Fader* m_strength = nullptr;
    QV_Fader* m_mix = nullptr;
    QLineEdit* m_strengthEdit = nullptr;
    QLineEdit* m_mixEdit = nullptr;
    QCheckBox* m_bypass = nullptr;
    QCheckBox* m_inversion = nullptr;
};

/// Runs the editor of the engine's FFT filter face (945) or dehisser face
/// (944) modally: 1 when it was confirmed, 2 when it was cancelled.
int32_t RunRealtimeFilterDialog(CFFTRestorationEngine& engine, int templateId);

} // namespace vistrel
