#pragma once
// The video export settings dialog shared by the writers. Every template
// edits the program's one VideoExportSettings block: the output size (fixed
// choices, the video monitor's size or a user size, stored as multiples of
// 4), the frame rate, the frame type and which frames are recalculated.
// Template 413 (AVI) adds the compressor list, the key-frame interval, the
// quality and the command run after the export; template 2147 (own format)
// adds the quality and the sound format chosen through the wave writer;
// templates 5463 (bitmap series) and 5465 (MPEG) have the common part only.
//
// Dialogs run through RunDialog (DialogRun.h), so tests drive them without
// blocking. Thread: the user-interface thread.

#include "controls/BeautyDialog.h"
#include "media/interfaces/ExportInterfaces.h"
#include "media/writers/AviCompressors.h"

#include <vector>

class QLineEdit;
class QGridLayout;
class QSlider;
class QVBoxLayout;

namespace vistrel {

struct ProjektInfo;

constexpr int kAviExportTemplate = 413;
constexpr int kOwnFormatExportTemplate = 2147;
constexpr int kBitmapSeriesExportTemplate = 5463;
constexpr int kMpegExportTemplate = 5465;

/// The control ids of the dialog (object names of its widgets).
enum AviExportControl : int {
    kCompressorList = 112,
    kSize160 = 441, kSize320 = 442, kSize640 = 443, kSize768 = 444, kSizeMonitor = 445, kSizeUser = 446,
    kMonitorSizeLabel = 447, kUserWidth = 448, kUserHeight = 449,
    kRate15 = 450, kRate24 = 451, kRate25 = 452, kRate2997 = 453, kRateUser = 454, kUserRate = 455,
    kRecalcAll = 456, kRecalcModified = 457, kPreviewModified = 458,
    kFrames = 459, kFieldA = 460, kFieldB = 461,
    kCommandSwitch = 473, kCommandLine = 474, kCommandBrowse = 475,
    kQualityText = 934, kQualitySlider = 935, kKeyFrameEdit = 936,
    kCompressorInfo = 937, kCompressorConfigure = 938,
    kNoAudioAvi = 1002, kNoAudioOwnFormat = 1008,
    kAudioDescription = 1013, kChooseAudioEncoder = 1025,
};

class CAviExportDlg final : public CMyBeautyDialog {
public:
    /// `project` presets the frame type from its flags and is searched for a
    /// video source when the dialog shows; `audioWriter` (template 2147) is
    /// configured by "Choose audio encoder...".
    CAviExportDlg(int templateId, ProjektInfo* project, IOVVideoExport* audioWriter, QWidget* parent);
    ~CAviExportDlg() override;

    QWidget* Control(int id) const;
    QLineEdit* Edit(int id) const;

    /// After OK with template 413: the chosen compressor, now the caller's.
    AviCompressor* TakeCompressor();
    bool NoAudio() const { return m_noAudio; }

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildCommonPart(QGridLayout* grid);
    void BuildAviPart(QVBoxLayout* column);
    void BuildOwnFormatPart(QVBoxLayout* column);
    void BuildQuality(QVBoxLayout* column);
    void OnSetup();
    void OnShowWindow();
    void SetSizeChoice(int choice);
    void SetRateChoice(int choice);
    void UpdateCompressorControls();
    void ChooseCommand();
    void ChooseAudioEncoder();
    /// Closes every listed compressor but `keep`; saves the profile values.
    void FinishCompressors(AviCompressor* keep);

    int m_templateId;
    ProjektInfo* m_project;
    IOVVideoExport* m_audioWriter;
    int m_frameType = 0;
    int m_sizeChoice = 0;
    int m_rateChoice = 0;
    bool m_noAudio = false;
    bool m_shown = false;
    std::vector<AviCompressor*> m_compressors;
    AviCompressor* m_result = nullptr;
    QSlider* m_quality = nullptr;
};

/// The project's first video source: its frame rectangle and rate, and the
/// frame type of the project's flags (0x10000: 1, 0x20000: 2, else 0).
/// False (rectangle and rate untouched) without a video source.
bool GetSourceVideoInfo(const ProjektInfo* project, win::RECT* rect, double* framesPerSecond, int32_t* frameType);

/// Template 413: the chosen compressor after OK (the caller's to close),
/// else null. `project` is a ProjektInfo (may be null).
AviCompressor* ShowAviExportSettings(void* project);
/// Template 2147: 1 after OK, 0 otherwise; `noAudio` gets the dialog's
/// "No audio track" choice.
int ShowOwnFormatExportSettings(ProjektInfo* project, IOVVideoExport* audioWriter, bool* noAudio);
/// Templates 5463 and 5465: 1 after OK, 0 otherwise.
int ShowBitmapSeriesSettings(ProjektInfo* project);
int ShowMpegExportSettings(ProjektInfo* project);

/// Registers the bitmap-series writer's settings dialog and forgets the
/// choices of an earlier run's exports (at start-up).
void RegisterExportSettingsDialogs();

} // namespace vistrel
