#pragma once
// "Slideshow properties": the name, folder, track count and volume choice
// of a slideshow, the two defaults of new slideshows, and buttons that open
// the program-wide settings. A slideshow holds 4 or 8 tracks, so only those
// two counts are offered.
//
// Thread: the user-interface thread.

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

namespace vistrel {

struct ProjektInfo;

class CArrangementProperties : public QDialog {
public:
    CArrangementProperties(QWidget* parent, const std::string& name, const std::string& path);

    int TrackChoice = -1;   ///< index of 4, 8, 16, 32, 48, 64, 96 tracks; -1 none
    int VolumeChoice = -1;  ///< 0 dB, -6 dB, -12 dB
    int RateChoice = -1;    ///< 1: 22 kHz output (hidden)
    int ChannelChoice = -1; ///< 1: mono output (hidden)
    std::string SlideshowName;
    std::string SlideshowPath;
    bool UseForNew = false;
    bool AutoSave = false;
    ProjektInfo* Project = nullptr; ///< the active slideshow, or null

    /// Sends a command to the slideshow's view window (322 "Playback
    /// parameters", 323 "CD ROM configuration"); the shell installs it.
    using ViewCommandSender = std::function<void(ProjektInfo*, uint32_t)>;
    static void SetViewCommandSender(ViewCommandSender sender);

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;

private:
    void ShowMembers();
    void OnGridSettings();
    bool m_shown = false;
};

/// The track count of each track choice.
constexpr int32_t kTrackChoiceCounts[] = { 4, 8, 16, 32, 48, 64, 96 };

/// Runs the dialog for `project` and, on OK, applies it: folder, name,
/// volume choice, the new-slideshow defaults, full-rate stereo output and
/// the track count (tracks appended, or the last ones deleted with their
/// objects).
void EditSlideshowProperties(ProjektInfo* project);

} // namespace vistrel
