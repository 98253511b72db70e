#pragma once
// "Choose a capture device" (template 898): what the user wants to record,
// DV from a camcorder, video, or audio, each a large button with the
// typical sources below it. Choosing one ends the dialog, keeps the choice
// in the program's ini file ("RecMode" in section "AudioVideo Record") and
// sends the matching capture command. There is no video or DV capture in
// this program: those two buttons show disabled with a tool tip that says
// so.
//
// Thread: the user-interface thread.

#include "controls/BeautyDialog.h"

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

constexpr int kRecordDecisionTemplate = 898;

/// Choices of the dialog.
constexpr int32_t kCaptureVideo = 1;
constexpr int32_t kCaptureDv = 2;
constexpr int32_t kCaptureOtherVideo = 4;
constexpr int32_t kCaptureAudio = 8;

enum RecordDecisionControl : int {
    kDecisionDv = 1004,
    kDecisionVideo = 1003,
    kDecisionAudio = 1006,
    kDecisionDvCaption = 1008,
    kDecisionVideoCaption = 1007,
    kDecisionAudioCaption = 1013,
    kDecisionDvText = 1047,
    kDecisionVideoText = 1046,
    kDecisionAudioText = 1045,
};

class CRecordDecisionDlg final : public CMyBeautyDialog {
public:
    explicit CRecordDecisionDlg(QWidget* parent);
    QWidget* Control(int id) const;
    int32_t Choice() const { return m_choice; }
    void accept() override;

private:
    void Choose(int32_t choice);
    int32_t m_choice = kCaptureVideo;
};

/// The capture command of a choice (33697, 33575, 33533, 33315), 0 for none.
int32_t CaptureCommandOf(int32_t choice);
/// The command "Records new audio / video material": runs the dialog and on
/// OK sends the chosen capture command to the main window.
void ChooseCaptureSource(ProjektInfo* project);

} // namespace vistrel
