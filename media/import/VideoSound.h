#pragma once
// The sound of video files and the conversion to AIFF: when a video goes
// into a slideshow, its sound becomes a wave project of its own (written
// as a WAVE file into the temporary-files folder for movies, decoded into
// an import project for every other kind); a movie's sound can be written
// as the AIFF file "Unnamed.aif" beside it.
// Thread: the user-interface thread.

#include <cstdint>
#include <string>

namespace vistrel {

struct ProjektInfo;

/// Source kind of the readers of external modules whose sound is not
/// imported.
constexpr uint32_t kSourceKindNoSound = 0x4000;

/// The WAVE file the sound of `videoPath` is written to: "<base name>.WAV"
/// in the temporary-files folder ("HDDirectory"); when that file exists
/// (it may hold the sound of another video of the same name, which a
/// project still uses) the first free name with a letter suffix
/// ("clipA.WAV", "clipB.WAV", ...). Empty when no name is free.
std::string VideoSoundTarget(const std::string& videoPath);

/// Imports the sound of the video project `video` (the file `videoPath`)
/// into a new wave project and stores it in `*result` (left alone when
/// nothing was imported): a movie's sound (reader kinds 0 and 2) as a WAVE
/// file opened in place, a reader of kind 0x4000 nothing, any other kind
/// through the compressed-sound import. `length` and `channels` (may be
/// null) receive the frames and channels of that import.
void ImportVideoSound(const std::string& videoPath, int32_t* length, int32_t* channels, ProjektInfo* video,
    ProjektInfo** result);

/// Writes the sound of `path` as 16-bit big-endian PCM at its own rate into
/// "Unnamed.aif" beside it (complete or not at all). True when written.
bool ConvertToAiff(const std::string& path);

/// The import of a movie as AIFF: ConvertToAiff; no project results.
ProjektInfo* ImportAiff(const std::string& path);

} // namespace vistrel
