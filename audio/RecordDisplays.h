#pragma once
// What the record window shows while it meters or records: the recorded
// time, the remaining capacity of the take's drive or of memory, the time
// left before the take file reaches its size limit, and two level meters
// (left and right) of 20 segments each. The text formatters are pure
// functions of their arguments.
//
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <string>

class QPainter;

namespace vistrel {

/// Channel modes of a take.
constexpr int32_t kChannelsMono = 0;
constexpr int32_t kChannelsStereo = 1;
constexpr int32_t kChannelsLeftAndRight = 2;

constexpr int kMeterSegments = 20;

struct MeterSegment {
    win::RECT rect {};
    win::COLORREF litColour = 0;
    win::COLORREF unlitColour = 0;
    int32_t threshold = 0; ///< 16-bit scale
    uint8_t state = 0; ///< 1 lit as drawn, 0 unlit, 0xFF not drawn yet
    uint8_t marker = 0;
};

struct RecordLevelMeter {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t style = 2;
    double decay = 1.0;
    int32_t hold = 0;
    int32_t value = 0;
    MeterSegment segments[kMeterSegments];
};

/// The threshold of segment `index` (0 bottom .. 19 top).
int32_t MeterThreshold(int index);
/// Builds the 20 segments: stacked from y - 3 downwards, the top one index 19.
void SetupLevelMeter(RecordLevelMeter& meter, int32_t x, int32_t y, int32_t width, int32_t height, int32_t style);
/// Feeds a new peak: a falling level decays, a rising one jumps; the hold
/// becomes the highest threshold reached since the last reset.
void UpdateLevelMeter(RecordLevelMeter& meter, int32_t peak);
/// Segment `index` is lit: the value reaches its threshold or its threshold is the hold.
bool SegmentLit(const RecordLevelMeter& meter, int index);
/// Decay factor 0.8^(frames / 1024); hold cleared when asked; value 0.
void ResetLevelMeter(RecordLevelMeter& meter, bool resetHold, int32_t decayFrames);
/// Paints the segments whose look changed (all when `full`).
void DrawLevelMeter(RecordLevelMeter& meter, QPainter& painter, bool full);

/// The capacity text: `freeBytes` as recording time at `rate` for the
/// channel mode and width, "%c: hh:mm:ss:ff" with the drive letter, or four
/// blanks in front in memory mode (`driveLetter` 0); frames at `frameRate`.
/// Empty when the free amount is unknown (-1).
std::string CapacityText(int64_t freeBytes, int32_t rate, int32_t channelMode, bool bits24, char driveLetter,
    double frameRate);
/// Milliseconds of recording `freeBytes` hold (-1 when unknown).
int64_t CapacityMs(int64_t freeBytes, int32_t rate, int32_t channelMode, bool bits24);
/// Milliseconds left before the take file reaches its size limit, at most
/// the capacity and, when `timeLimitMs` is above 0, the time limit; never negative.
int64_t TimeLeftMs(int32_t rate, int32_t channelMode, bool bits24, double recordRatio, int64_t takeDataStart,
    int32_t elapsedMs, int64_t capacityMs, int32_t timeLimitMs);
/// Milliseconds as "hh:mm:ss:ff" at `frameRate` frames a second.
std::string TimeCodeText(int64_t ms, double frameRate);

} // namespace vistrel
