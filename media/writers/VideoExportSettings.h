#pragma once
// The video export settings shared by the writers and their settings
// dialog: one block for the whole program. The AVI writer's settings bytes
// are exactly this block (40 bytes, field by field in declaration order).
//
// Thread: the user-interface thread.

#include "media/interfaces/ExportInterfaces.h"

#include <cstdint>

namespace vistrel {

struct VideoExportSettings {
    int32_t width = 320; ///< output width, a multiple of 4
    int32_t height = 240; ///< output height, a multiple of 4
    double framesPerSecond = 25.0;
    int32_t recalcModifiedOnly = 0; ///< "Recalculate modified frames only" chosen
    int32_t previewModifiedOnly = 0; ///< "Preview 'modified frames only'" ticked
    int32_t noAudioTrack = 0; ///< "No audio track" ticked
    int32_t frameType = 0; ///< 0 "Frames", 1 "Field A", 2 "Field B"
    int32_t keyFrameInterval = 0; ///< "Keyframe every"
    int32_t quality = 100; ///< 0..100
};

/// Size of the settings bytes.
constexpr int32_t kVideoExportSettingsBytes = 40;

/// The program's one block.
VideoExportSettings& ExportSettings();

/// The block as its 40 settings bytes, little-endian, and back. Decoding
/// needs exactly 40 bytes (false otherwise, `out` untouched).
void EncodeVideoExportSettings(const VideoExportSettings& settings, uint8_t out[kVideoExportSettingsBytes]);
bool DecodeVideoExportSettings(const void* bytes, int32_t size, VideoExportSettings& out);

/// A frame width and height.
struct ExportFrameSize {
    int32_t width = 0;
    int32_t height = 0;
};

/// The video monitor's frame size as the export settings see it: the frame
/// the monitor shows now, 320 x 240 while there is none.
ExportFrameSize ExportMonitorSize();

/// The monitor size copied when export settings are confirmed.
ExportFrameSize& ExportReferenceSize();

/// The size and rate choices of the settings dialog's last OK in this run of
/// the program (size 1..6, rate 1..5; 0 before the first): the dialog offers
/// them again, with the block's numbers for a user-defined size or rate.
struct ExportSettingsChoices {
    int32_t size = 0;
    int32_t rate = 0;
};
ExportSettingsChoices& LastExportSettingsChoices();

/// The profile values of section "AVI Export Settings": "CodecQuality"
/// (default 100), "KeyFrameRate" (default 15), "Compressor" (list index,
/// default 0).
void LoadAviExportSettings(int32_t* quality, int32_t* keyFrameRate, int32_t* compressorIndex);
void SaveAviExportSettings(int32_t quality, int32_t keyFrameRate, int32_t compressorIndex);

/// The writer's video information from the block: rectangle 0, 0, width,
/// height, the rate, frameMode = frameType, outputFlags 4 with no audio
/// track else 0; the quality to `quality` when given. Returns 1.
int32_t FillVideoInfoFromSettings(ExportVideoInfo* info, int32_t* quality);

} // namespace vistrel
