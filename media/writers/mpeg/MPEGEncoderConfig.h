#pragma once
// The MPEG encoder settings dialog: the bit rate and the conversion speed
// of an MPEG export, each on a skinned fader and in an edit field kept in
// step, within the ranges the MPEG writer puts into the settings record.
// "Advanced..." opens the encoder's own parameters through the writer.
//
// Runs through RunDialog (DialogRun.h). Thread: the user-interface thread.

#include "controls/BeautyDialog.h"
#include "controls/QV_Fader.h"
#include "controls/SkinPicture.h"
#include "media/writers/mpeg/GoMotionExport.h"

#include <memory>

class QLineEdit;

namespace vistrel {

constexpr int kMpegEncoderConfigTemplate = 1001;

/// Control ids (object names of the widgets).
enum MpegEncoderConfigControl : int {
    kMpegAdvanced = 113,
    kQualityFader = 1227, kQualityEdit = 1228,
    kBitRateFader = 1229, kBitRateEdit = 1230,
};

class CMPEGEncoderConfig final : public CMyBeautyDialog {
public:
    CMPEGEncoderConfig(MpegEncoderSettings* settings, QWidget* parent);
    ~CMPEGEncoderConfig() override;

    QLineEdit* Edit(int id) const;
    /// The fader of that id, or null when the skin has no thumb picture.
    QV_Fader* Fader(int id) const;
    const MpegEncoderSettings& Record() const { return *m_settings; }

    void accept() override;
    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

private:
    void BuildFaders();
    void RefreshEdits();
    void MoveFaders();
    /// Reads both edits with their range checks; false (the message shown)
    /// when one is out of range.
    bool Commit();
    void OnAdvanced();

    MpegEncoderSettings* m_settings;
    std::unique_ptr<SkinPicture> m_thumb;
    QV_Fader* m_bitRateFader = nullptr;
    QV_Fader* m_qualityFader = nullptr;
    bool m_committing = false;
};

} // namespace vistrel
