#pragma once
// "Audio and Video Options": the option bits of Flags and Flags2 and the
// decoder precisions of the arranger and of rendering.
//
// Thread: the user-interface thread.

#include <QDialog>

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

/// One check box of the dialog: the flag word (1 Flags, 2 Flags2), the bit,
/// and whether the box shows the bit set (true) or clear (false).
struct OptionBit {
    int control;
    int word;
    int32_t bit;
    bool checkedWhenSet;
};
/// Every check box bound to one bit (300 and the two radios 645, 646 are
/// written by their own rule).
const OptionBit* OptionBits(int& count);

class COptionsDialog : public QDialog {
public:
    explicit COptionsDialog(QWidget* parent);

    /// Reads `Flags`, `Flags2` and the precisions into the controls.
    void ReadSettings();
    /// Writes the controls back; true when the arranger precision changed.
    bool WriteSettings();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnBeatMarkers();
    void OnAdjust();
};

/// Runs the dialog; on OK writes the settings back, redraws every project
/// and, when the arranger's decoder precision changed, reopens the video
/// streams of `project` (may be null) with it.
void EditAudioVideoOptions(ProjektInfo* project);

} // namespace vistrel
