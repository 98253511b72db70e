#pragma once
// The fields of an object that the frame rendering reads: the modes of its
// video flag word, its key, matte and relief settings, its effect switches
// and curves, and the source kind of its track.
//
// The key, colour-range, matte and relief settings live in the object's
// picture settings words (PlayListEntry::pictureSettings); their places are
// fixed here and nowhere else. Thread: the caller's; nothing here locks.

#include "engine/projects/PlayListEntry.h"

#include <cstdint>

namespace vistrel {

/// Modes of the video flag word (PlayListEntry::flags4).
constexpr uint32_t kVideoOpaque = 0x400;
constexpr uint32_t kVideoBlueKey = 0x800;
constexpr uint32_t kVideoColourRangeKey = 0x1000;
constexpr uint32_t kVideoBlackKey = 0x2000;
constexpr uint32_t kVideoWhiteKey = 0x4000; ///< also: inverse (a title over white)
constexpr uint32_t kVideoGreyscale = 0x8000;
constexpr uint32_t kVideoRelief = 0x2000000;
constexpr uint32_t kVideoPictureKey = kVideoOpaque; ///< in layer geometry: build a key mask from the picture
constexpr uint32_t kVideoPictureAlpha = 0x10000000;
constexpr uint32_t kVideoGreenKey = 0x20000000;
constexpr uint32_t kVideoTransition = 0x40000000;

/// The second video flag word: the layer's key mask was built this frame.
constexpr uint32_t kVideoMaskBuilt = 0x8000000;

/// Effect parameter keys read by the layer geometry and source positions.
constexpr int kParamXPos = 6;
constexpr int kParamYPos = 7;
constexpr int kParamZoom = 8;
constexpr int kParamWidth = 9;
constexpr int kParamHeight = 10;
constexpr int kParamRotation = 11;
constexpr int kParamStrobe4Bar = 52;
constexpr int kParamStrobe2Bar = 53;
constexpr int kParamStrobe1Bar = 54;
constexpr int kParamStrobeHalfBar = 55;
constexpr int kParamHalfSpeed = 56;
constexpr int kParamDoubleSpeed = 57;
constexpr int kParamReversePlay = 58;

uint32_t& VideoFlags(PlayListEntry& object);
uint32_t VideoFlags(const PlayListEntry& object);
uint32_t& SecondVideoFlags(PlayListEntry& object);

/// Key thresholds in percent, per measure key.
struct KeyThresholds {
    int32_t upper = 0;
    int32_t lower = 0;
};
KeyThresholds BlueKeyThresholds(const PlayListEntry& object);
KeyThresholds GreenKeyThresholds(const PlayListEntry& object);
KeyThresholds BlackKeyThresholds(const PlayListEntry& object);
KeyThresholds WhiteKeyThresholds(const PlayListEntry& object);

/// The colour-range key's limits, 0..255.
struct ColourRange {
    int32_t redLow = 0, redHigh = 0;
    int32_t greenLow = 0, greenHigh = 0;
    int32_t blueLow = 0, blueHigh = 0;
};
ColourRange ColourRangeLimits(const PlayListEntry& object);

/// Matte thresholds in percent.
KeyThresholds MatteThresholds(const PlayListEntry& object);
int32_t ReliefThreshold(const PlayListEntry& object);
int32_t ReliefShift(const PlayListEntry& object);

/// Setters for the same settings (dialogs and tests).
void SetBlueKeyThresholds(PlayListEntry& object, int32_t upper, int32_t lower);
void SetGreenKeyThresholds(PlayListEntry& object, int32_t upper, int32_t lower);
void SetBlackKeyThresholds(PlayListEntry& object, int32_t upper, int32_t lower);
void SetWhiteKeyThresholds(PlayListEntry& object, int32_t upper, int32_t lower);
void SetColourRangeLimits(PlayListEntry& object, const ColourRange& range);
void SetMatteThresholds(PlayListEntry& object, int32_t low, int32_t high);
void SetRelief(PlayListEntry& object, int32_t threshold, int32_t shift);

/// The static switch and the curve switch of effect parameter `key`.
bool SwitchOn(const PlayListEntry& object, int key);
bool CurveOn(const PlayListEntry& object, int key);

/// The sample flags of the object's source track, 0 without one.
int32_t SourceKind(const PlayListEntry* object);

} // namespace vistrel
