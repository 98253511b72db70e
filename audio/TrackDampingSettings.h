#pragma once
// The settings of automatic track damping: how far other audio objects are
// lowered while a chosen audio object plays (6, 9 or 12 dB), the fade-in
// and fade-out times of the damping (0.1 to 2.0 seconds) and whether only
// soundtrack objects are damped. They live in the program's ini file,
// section "Audio track damping"; a save writes back only what changed since
// the load, so values the dialog cannot show (a ratio of 7.5 dB) stay in
// the file until the user picks another.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <memory>
#include <string>

namespace vistrel {

/// The six values a dialog run may change and put back.
struct TrackDampingValues {
    int32_t ratioIndex = 1; ///< 0 = 6 dB, 1 = 9 dB, 2 = 12 dB
    float fadeInTime = 0.7f; ///< seconds
    float fadeOutTime = 0.7f;
    int32_t showCount = 0;
    int32_t controlsEnabled = 0;
    int32_t soundtracksOnly = 0;
    bool operator==(const TrackDampingValues&) const = default;
};

struct TrackDampingSettings {
    TrackDampingValues values;
    std::unique_ptr<TrackDampingValues> backup; ///< for undoing one dialog run
    std::unique_ptr<TrackDampingValues> loaded; ///< as read from the ini file
    int32_t creationFlag = 0;
};

constexpr const char* kTrackDampingSection = "Audio track damping";
constexpr float kDefaultFadeTime = 0.7f;
/// The controls of the damping dialog that EnableDampingControls switches.
constexpr int kDampingControls[] = { 978, 979, 980, 981, 986, 982, 983, 984, 988 };

/// Defaults, then the ini values; keeps the loaded copy.
void LoadTrackDamping(TrackDampingSettings& settings, int32_t creationFlag);
/// Drops the backup; writes every value that differs from the loaded copy;
/// drops the loaded copy.
void SaveTrackDamping(TrackDampingSettings& settings);
void BackupTrackDamping(TrackDampingSettings& settings);
void DropTrackDampingBackup(TrackDampingSettings& settings);
/// Copies the backup back and forgets it (nothing without one).
void RestoreTrackDamping(TrackDampingSettings& settings);
/// Accepts 0, 1 or 2 only; false for any other index.
bool SetRatioIndex(TrackDampingSettings& settings, int32_t index);
/// 6, 9 or 12 for index 0, 1, 2 (the current index for a negative one);
/// -1 otherwise.
int32_t RatioDb(const TrackDampingSettings& settings, int32_t index);
/// The text read as a decimal number clamped to 0.1 .. 2.0; a text that is
/// not a number gives 0.7.
float FadeTimeFromText(const std::string& text);
void SetFadeInText(TrackDampingSettings& settings, const std::string& text);
void SetFadeOutText(TrackDampingSettings& settings, const std::string& text);
/// A fade time as "%.2f".
std::string FadeTimeText(float seconds);
std::string FadeInText(const TrackDampingSettings& settings);
std::string FadeOutText(const TrackDampingSettings& settings);
/// Stores the state and switches the damping controls of the open record
/// window (none when no record window is open).
void EnableDampingControls(TrackDampingSettings& settings, int32_t state);
/// One more showing of the capture dialog's damping controls.
void CountDampingShow(TrackDampingSettings& settings);

} // namespace vistrel
