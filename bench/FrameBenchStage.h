#pragma once
// What the benchmarks of whole slideshow frames share: the program's state
// they run in and the photo they place.

#include "imaging/PackedDIB.h"

#include <QImage>

#include <cstdint>
#include <filesystem>

namespace vistrel {
class CGraphicBuffers;
struct ProjektInfo;
}

namespace vistrel::bench {

/// The program as a frame benchmark needs it: a Qt application (offscreen
/// unless the environment says otherwise), a new temporary folder `dir`
/// that is the home and the hard-disk folder, the engine with the editing,
/// picture and video services and the file import, sources followed at
/// their own rate, OpenCV on one thread. Going, it deletes every media
/// project still loaded, ends the engine and removes `dir`; the slideshows
/// of the benchmark must be deleted before.
class FrameBenchStage {
public:
    /// `name` goes into the folder's name: /tmp/vistrel-`name`-bench-XXXXXX.
    explicit FrameBenchStage(const char* name);
    ~FrameBenchStage();
    FrameBenchStage(const FrameBenchStage&) = delete;
    FrameBenchStage& operator=(const FrameBenchStage&) = delete;

    std::filesystem::path dir;
};

/// A 2400 x 1800 photo-like picture of smooth colour waves with fine
/// detail; `seed` shifts the waves.
QImage BenchPhoto(int seed);

/// The frame of `show` at `time` composed for 1920 x 1080 into `target`.
PackedDIB* RenderFullHdFrame(ProjektInfo* show, int32_t time, CGraphicBuffers& target);

} // namespace vistrel::bench
