/*
 * Gives names to places in an object's raw settings words, flag words and switch sets, so that
 * callers need not know the layout. The settings fill words 3 to 20 without gaps: six colour
 * limits, four key pairs, the matte pair and two relief values. Getters return copies and setters
 * store what they are given, without checking range or order. A change to an index here changes
 * the meaning of settings already held in objects.
 */
#include "video/VideoFields.h"

#include "engine/samples/SampleInfo.h"

namespace vistrel {

namespace {

// Places of the settings among the object's picture settings words. A new
// object gets 255, 0 for every colour range (low above high: the range holds
// nothing), key thresholds of 30/15, 90/80, 100/70 and 30/0, a matte ramp
// over 0..100 percent and a relief threshold of 18 with shift 15.
constexpr int kRedLow = 3;
// Each key takes two words, the upper threshold at the named index and the lower one right after
// it, so these indexes advance by 2.
constexpr int kBlueKeyUpper = 9;
constexpr int kGreenKeyUpper = 11;
constexpr int kBlackKeyUpper = 13;
constexpr int kWhiteKeyUpper = 15;
constexpr int kMatteLow = 17;
constexpr int kReliefThreshold = 19;
constexpr int kReliefShift = 20;

KeyThresholds Pair(const PlayListEntry& o, int upper)
{
    return { o.pictureSettings[upper], o.pictureSettings[upper + 1] };
}

void SetPair(PlayListEntry& o, int upper, int32_t u, int32_t l)
{
    o.pictureSettings[upper] = u;
    o.pictureSettings[upper + 1] = l;
}

// Finds a switch in 32-bit words: key 58 is bit 26 of word 1. Keys outside 0..127 read as off, and
// the range test comes first so that they never index a word.
bool Bit(const CFlagSet& set, int key)
{
    return key >= 0 && key < 128 && ((set.GetWord(key / 32) >> (key % 32)) & 1u);
}

} // namespace

// Returns a reference so that callers can change modes in place, as LoadTitleFile does; the const
// form gives a copy.
uint32_t& VideoFlags(PlayListEntry& object) { return object.flags4; }
uint32_t VideoFlags(const PlayListEntry& object) { return object.flags4; }
// The cast views the word as unsigned in place, so writes through the result land in
// furtherWords[1].
uint32_t& SecondVideoFlags(PlayListEntry& object) { return reinterpret_cast<uint32_t&>(object.furtherWords[1]); }

KeyThresholds BlueKeyThresholds(const PlayListEntry& object) { return Pair(object, kBlueKeyUpper); }
KeyThresholds GreenKeyThresholds(const PlayListEntry& object) { return Pair(object, kGreenKeyUpper); }
KeyThresholds BlackKeyThresholds(const PlayListEntry& object) { return Pair(object, kBlackKeyUpper); }
KeyThresholds WhiteKeyThresholds(const PlayListEntry& object) { return Pair(object, kWhiteKeyUpper); }

ColourRange ColourRangeLimits(const PlayListEntry& object)
{
    const int32_t* s = object.pictureSettings + kRedLow;
    return { s[0], s[1], s[2], s[3], s[4], s[5] };
}

// KeyThresholds holds the upper value first, so the two words are swapped on reading: 0 and 100 in
// words 17 and 18 come back as upper 100, lower 0.
KeyThresholds MatteThresholds(const PlayListEntry& object)
{
    // Stored low first.
    return { object.pictureSettings[kMatteLow + 1], object.pictureSettings[kMatteLow] };
}

int32_t ReliefThreshold(const PlayListEntry& object) { return object.pictureSettings[kReliefThreshold]; }
int32_t ReliefShift(const PlayListEntry& object) { return object.pictureSettings[kReliefShift]; }

void SetBlueKeyThresholds(PlayListEntry& o, int32_t upper, int32_t lower) { SetPair(o, kBlueKeyUpper, upper, lower); }
void SetGreenKeyThresholds(PlayListEntry& o, int32_t upper, int32_t lower) { SetPair(o, kGreenKeyUpper, upper, lower); }
void SetBlackKeyThresholds(PlayListEntry& o, int32_t upper, int32_t lower) { SetPair(o, kBlackKeyUpper, upper, lower); }
void SetWhiteKeyThresholds(PlayListEntry& o, int32_t upper, int32_t lower) { SetPair(o, kWhiteKeyUpper, upper, lower); }

void SetColourRangeLimits(PlayListEntry& object, const ColourRange& r)
{
    // The order must match ColourRangeLimits: low then high, for red, green and blue, in words 3
    // to 8.
    int32_t* s = object.pictureSettings + kRedLow;
    s[0] = r.redLow, s[1] = r.redHigh, s[2] = r.greenLow, s[3] = r.greenHigh, s[4] = r.blueLow, s[5] = r.blueHigh;
}

// Takes the low value first, unlike the key setters, which take the upper one first.
void SetMatteThresholds(PlayListEntry& object, int32_t low, int32_t high)
{
    object.pictureSettings[kMatteLow] = low;
    object.pictureSettings[kMatteLow + 1] = high;
}

void SetRelief(PlayListEntry& object, int32_t threshold, int32_t shift)
{
    object.pictureSettings[kReliefThreshold] = threshold;
    object.pictureSettings[kReliefShift] = shift;
}

bool SwitchOn(const PlayListEntry& object, int key) { return Bit(object.effectSwitches, key); }
bool CurveOn(const PlayListEntry& object, int key) { return Bit(object.curveSwitches, key); }

// A null object and an object without a source track both give 0, so callers need no test of their
// own.
int32_t SourceKind(const PlayListEntry* object)
{
    return object && object->sourceTrack ? object->sourceTrack->sampleFlags : 0;
}

} // namespace vistrel
