#pragma once
// Commands on a slideshow as a whole: "Split slideshow" cuts the slideshow
// from its start marker on into a new slideshow named after it with a
// number, "Insert audio files" lays sound files under the pictures and
// fits the last of them to the last picture, and the transition at the
// current object can be saved as a transition file.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// Writes the transition at an object into a transition file: 1, or 0.
/// The transitions subsystem installs it; until then no transition can be
/// saved.
using TransitionFileWriter = int (*)(ProjektInfo* slideshow, PlayListEntry* object, const std::string& path);
void SetTransitionFileWriter(TransitionFileWriter writer);

/// The split number of `slideshow`: the number that made the name of a
/// slideshow cut off by SplitSlideshow unique, 0 for every other (kept in
/// memory while it is open under that name).
int32_t SplitNumberOf(const ProjektInfo* slideshow);

/// The file patterns of the sound files "Insert audio files" offers.
constexpr const char* kSoundFilePatterns = "*.wav;*.mp3;*.ogg;*.wma;*.flac;*.aif;*.aiff";

/// The smallest n of 1 to 99 that no open slideshow with the origin file
/// name `base` (without regard to case) carries as its split number; 0 when
/// all are taken.
int32_t UniqueSplitNumber(const std::string& base);

/// Cuts the range from the start marker to the end of the arrangement into
/// a new slideshow named after the project's origin file with "_NN". The
/// new slideshow, or null when none could be made.
ProjektInfo* SplitSlideshow(ProjektInfo* project);

/// Asks for sound files and lays them one after another on track 4, until
/// one reaches the end of the last picture (track 0); the last one is then
/// fitted to that end: a shorter one loops, a longer one is cut, and its
/// last second fades out. Returns how many were inserted.
int32_t InsertAudioFiles(ProjektInfo* project);
/// The same for the files `files`, without asking.
int32_t InsertAudioFilesFrom(ProjektInfo* project, const std::vector<std::string>& files);

/// Asks for a name ("MyTransition.trp" in the slide effects folder) and
/// writes the transition at the current object there. 1 when written.
int32_t SaveTransition(ProjektInfo* project);

/// The document command `id`: 33808 split, 33818 insert audio files, 59141
/// save transition.
void SlideshowOperationCommand(ProjektInfo* project, uint32_t id);

} // namespace vistrel
