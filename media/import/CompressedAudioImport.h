#pragma once
// The import of compressed sound (MP3, Windows Media Audio, AAC, Vorbis,
// AIFF, the sound of video files) into a new wave project on disk: the file
// is decoded by DirectShowAudioReader into a hard-disk project named after
// it with ".HDP" in the import folder ("HDDirectory"), where the next
// insertion of the same file finds it again. Windows Media video is
// converted into an AVI file first and imported as a video.
//
// The length of the project is what was decoded: a duration the container
// states (or estimates from the bit rate) is only the first size and the
// progress range; a stream without duration grows the project a second at a
// time. Escape (pressed since the import began) ends the import early; the
// project keeps what was read.
// Thread: the user-interface thread.

#include <cstdint>
#include <string>

namespace vistrel {

struct ProjektInfo;

/// Largest project, in bytes of samples, an import grows to.
constexpr int64_t kImportByteLimit = 2140000000;

/// The entry of the engine's file import for compressed media: stops a
/// media-file preview; a Windows Media file with video becomes an AVI file
/// beside it ("<name>.AVI") imported as a video project whose frame rate
/// is the source's; anything else goes to ImportCompressedAudio. Null when
/// nothing was imported.
ProjektInfo* ImportCompressedMedia(const std::string& path, int32_t* length, int32_t* channels,
    ProjektInfo* slideshow, int32_t slideshowArgument);

/// Decodes the sound of `path` into a new wave project: `length` receives
/// the frames, `channels` the channel count. Null when the file has no
/// readable sound, belongs to the own video format's module, or the project
/// cannot be made.
ProjektInfo* ImportCompressedAudio(const std::string& path, int32_t* length, int32_t* channels);

/// Sets the length of the import project to `frames`, resizing the storage
/// of every track. False (the project as it was) when the samples would
/// pass kImportByteLimit or a track cannot be resized.
bool ExtendImportProject(ProjektInfo* project, int64_t frames);

} // namespace vistrel
