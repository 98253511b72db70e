#pragma once
// Audio CDs through libcdio: the CD drives of the system and disc images
// (".cue" sheets with their BIN files, shown as drives), a disc's track
// list, playing a track on the drive, and reading a track's digital audio
// through cd-paranoia with its read events.
//
// Thread: one thread at a time per disc.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vistrel::cd {

/// Frames (sectors) a second; 2352 bytes of 16-bit stereo at 44100 Hz each.
constexpr int32_t kFramesPerSecond = 75;
constexpr int32_t kSectorBytes = 2352;

/// A drive of the list: a device, or a disc image that stands for one.
struct DriveEntry {
    std::string source; ///< device path or ".cue" path
    std::string name; ///< what the lists show
    bool image = false;
};

/// The system's CD drives, then the images of `images` that exist.
std::vector<DriveEntry> ListDrives(const std::vector<std::string>& images);

/// One track of a disc's table of contents.
struct TrackInfo {
    int32_t number = 0; ///< from 1
    int32_t start = 0; ///< address in frames, 150 for a disc's usual first track
    int32_t length = 0; ///< frames
    bool data = false;
    bool copyFlag = false; ///< the track's copy flag (cd-info's "Copy?" column)
};

/// What a read reports on the way, cd-paranoia's events in the copier's terms.
enum class ReadEvent {
    Progress, ///< sectors done of the range (`sector`), `count` the range's length
    ReadingOn,
    ReadingOff,
    SynchronizingOn,
    SynchronizingOff,
    SynchronizationError,
    ReadAgain, ///< `count` sectors from `sector` read again
    Skipped, ///< `count` sectors from `sector` given up
};

/// Codes of a read that did not complete.
enum class ReadError {
    None,
    NoDisc,
    NotAudio,
    ReadFailed,
    Stopped,
};

class Disc {
public:
    /// The disc in the drive or image `source`; null with the reason in
    /// `error` when it cannot be opened.
    static std::unique_ptr<Disc> Open(const std::string& source, std::string* error);
    ~Disc();
    Disc(const Disc&) = delete;
    Disc& operator=(const Disc&) = delete;

    /// A disc is in the drive (an image always holds one).
    bool Present();
    /// True when the disc state changed since the last question.
    bool Changed();
    int32_t TrackCount();
    /// The track `number`; false when it has none.
    bool Track(int32_t number, TrackInfo* info);

    /// Plays `length` frames from `start` on the drive; false when the
    /// drive cannot play audio itself (an image never can).
    bool Play(int32_t start, int32_t length);
    bool Stop();
    bool Pause();
    bool Resume();
    /// Playing or paused on the drive.
    bool Playing();
    bool Paused();
    /// Opens or closes the drive's tray; false for an image or when the
    /// drive cannot.
    bool Eject();
    bool CloseTray();

    /// Reads `length` frames from `start` (an address as TrackInfo gives
    /// it) through cd-paranoia; each sector's 16-bit stereo samples go to
    /// `sink` in order; `events` hears the read's events and stops the
    /// read by returning false.
    using Sink = std::function<bool(const int16_t* samples, int32_t frames)>;
    using Events = std::function<bool(ReadEvent event, int32_t sector, int32_t count)>;
    ReadError Read(int32_t start, int32_t length, const Sink& sink, const Events& events);

private:
    Disc() = default;
    struct Handles;
    std::unique_ptr<Handles> m_handles;
};

} // namespace vistrel::cd
