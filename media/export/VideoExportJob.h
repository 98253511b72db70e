#pragma once
// One export pass: filled by the export driver (or by web publishing), read
// by the render loop and its frame writing. Whoever fills the job owns it
// and every buffer in it; the render loop only uses them.

#include "imaging/PackedDIB.h"
#include "media/interfaces/ExportInterfaces.h"

#include <cstdint>

namespace vistrel {

struct ProjektInfo;
class CSmartCopier;

/// Job flags.
constexpr uint32_t kJobMono = 0x1; ///< mono output: the left channel of the mix
constexpr uint32_t kJobFinalPass = 0x2; ///< the result is shown or the post-export command runs
constexpr uint32_t kJobNoAudio = 0x4; ///< the writer gets no audio track
constexpr uint32_t kJobMarker = 0x8; ///< set by the driver's marker argument; not interpreted
constexpr uint32_t kJobCopier = 0x10; ///< a copier is attached

/// The project's frame-mode flags, set by the export from its writer's
/// frame mode (kFrameModeWhole, kFrameModeUpperFirst, kFrameModeLowerFirst).
constexpr int32_t kProjektWholeFramesFlag = 0x8000;
constexpr int32_t kProjektFieldAFlag = 0x10000;
constexpr int32_t kProjektFieldBFlag = 0x20000;

/// The file-name buffer a job refers to; a split rewrites it in place.
constexpr int32_t kExportFileNameBytes = 4096;

struct VideoExportJob {
    ProjektInfo* project = nullptr;
    char* fileName = nullptr; ///< output path, kExportFileNameBytes writable bytes
    int32_t timeFormat = 0; ///< always kTimeFormatFrameOrSample
    int32_t start = 0; ///< first sample of the range
    int32_t length = 0; ///< samples of the range
    uint32_t flags = 0; ///< kJob*
    int32_t pass = 0; ///< 0 single pass; 1 and 2 of two passes
    IOVUserInterfaceCallback* callback = nullptr; ///< null: the status-bar progress
    int32_t* settingsSizeOut = nullptr;
    void** settingsDataOut = nullptr; ///< receives a heap copy (new uint8_t[]) of the writer's settings
    /// 24-bit frame for output made of two fields (their order from the
    /// project's field flags); null: whole frames
    PackedDIB* fieldBuffer = nullptr;
    int32_t size24 = 0;
    int32_t size8 = 0;
    PackedDIB* frame24 = nullptr;
    PackedDIB* mask8 = nullptr;
    PackedDIB* work24a = nullptr;
    PackedDIB* work24b = nullptr;
    int32_t sizeYuy2 = 0;
    PackedDIB* frameYuy2 = nullptr;
    CSmartCopier* copier = nullptr;
    uint64_t sizeLimit = 0; ///< largest size of one output file
    const WAVEFORMATEX* audioFormat = nullptr; ///< the writer's format; null: the project's
    int32_t reserved = 0;
    /// The writer of this export (kept in the job rather than the project).
    IOVVideoExport* writer = nullptr;
};

} // namespace vistrel
