/*
 * Keeps an object's effect state: an array of values and two bit sets, one for static effects and
 * one for curves, all indexed by the same key. The public switch functions check object and key
 * first, so a bad key reads as off and changes nothing. Switching curves has a side effect for
 * pictures: going from no size curve to one, or back to none, reloads the picture. The last two
 * functions convert positions between timeline and source.
 */
#include "editing/EffectParameters.h"

#include "engine/projects/PlayListEntry.h"
#include "engine/projects/RubberCurves.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/PicturesService.h"

#include <algorithm>

namespace vistrel {

namespace {

    /// The track state bit under which its effect id word names a curve key.
    constexpr int32_t kTrackEffectCurveKeySet = 0x4000;

    bool ValidKey(int32_t key) { return key >= 0 && key < kEffectParameterCount; }

    bool IsSizeKey(int32_t key) { return key == 8 || key == 9 || key == 10; }

    // Asks through IsRubberCurveOn, so a switch bit counts only while the object has at least one
    // curve.
    bool AnySizeCurveOn(const PlayListEntry* object)
    {
        return IsRubberCurveOn(object, 8) || IsRubberCurveOn(object, 9) || IsRubberCurveOn(object, 10);
    }

    bool HasPictureSource(const PlayListEntry* object)
    {
        return object->sourceTrack && (object->sourceTrack->sampleFlags & kSamplePicture);
    }

    // Key 40, for example, is bit 8 of word 1. The key must not be negative; callers check it with
    // ValidKey or loop over the valid range.
    bool Bit(const CFlagSet& set, int32_t key) { return (set.GetWord(key / 32) >> (key % 32)) & 1u; }

    // CFlagSet::Clear takes a whole set, so a set with just this one bit serves as the mask.
    void ClearBit(CFlagSet& set, int32_t key)
    {
        CFlagSet one;
        one.SetBit(key);
        set.Clear(one);
    }

} // namespace

void ResetEffectParameters(PlayListEntry* object)
{
    if (!object)
        return;
    for (int32_t key = 0; key < kEffectParameterCount; ++key)
        object->effectParameters[key] = StaticParamDefault(key);
}

bool IsObjectEffectOn(const PlayListEntry* object, int32_t key)
{
    return object && ValidKey(key) && Bit(object->effectSwitches, key);
}

void SetObjectEffectOn(PlayListEntry* object, int32_t key)
{
    if (object && ValidKey(key))
        object->effectSwitches.SetBit(key);
}

void ClearObjectEffectOn(PlayListEntry* object, int32_t key)
{
    if (object && ValidKey(key))
        ClearBit(object->effectSwitches, key);
}

bool IsRubberCurveOn(const PlayListEntry* object, int32_t key)
{
    return object && ValidKey(key) && object->curveCount > 0 && Bit(object->curveSwitches, key);
}

void SetRubberCurveOn(PlayListEntry* object, int32_t key)
{
    if (!object || !ValidKey(key))
        return;
    // Must be worked out before the bit is set, or the new curve would count as already on.
    // Switching "Width" on while "Zoom" is on therefore reloads nothing.
    bool const firstSizeCurve = IsSizeKey(key) && !AnySizeCurveOn(object);
    object->curveSwitches.SetBit(key);
    FindRubberCurve(object, key, true);
    if (firstSizeCurve && HasPictureSource(object))
        Pictures().ReloadObjectPicture(*object);
}

void ClearRubberCurveOn(PlayListEntry* object, int32_t key)
{
    if (!object || !ValidKey(key))
        return;
    ClearBit(object->curveSwitches, key);
    // Here the question comes after the bit is cleared, so that only the remaining size curves
    // count.
    if (IsSizeKey(key) && !AnySizeCurveOn(object) && HasPictureSource(object))
        Pictures().ReloadObjectPicture(*object);
}

// The -1 test keeps "no key" from matching an object whose active curve is also -1.
bool IsActiveRubberCurve(const PlayListEntry* object, int32_t key)
{
    return object && key != -1 && key == object->activeCurve;
}

bool IsTrackCurveKey(const SampleInfo* track, int32_t key)
{
    return track && (track->state & kTrackEffectCurveKeySet) && key != -1 && key == track->effectId;
}

std::string DescribeObjectEffects(const PlayListEntry* object)
{
    std::string text;
    if (!object)
        return text;
    // The static switch is tested first, so a key with both switches on appears once, under its
    // static name.
    for (int32_t key = 0; key < kEffectParameterCount; ++key) {
        if (Bit(object->effectSwitches, key))
            text += std::string("  ") + StaticParamTable()[StaticParamIndex(key)].name;
        else if (Bit(object->curveSwitches, key))
            text += std::string("  ") + RubberParamTable()[RubberParamIndex(key)].name;
    }
    return text;
}

// With source start 1000 and timeline start 200, timeline position 250 gives 1050. The result is
// not limited to the object's span, and the object must not be null.
int32_t TimelineToSource(const PlayListEntry* object, int32_t position)
{
    return object->sourceStart + position - object->start;
}

// The same example backwards: 1050 - 1000 + 200 = 250.
int32_t SourceToTimeline(const PlayListEntry* object, int32_t position)
{
    return position - object->sourceStart + object->start;
}

} // namespace vistrel
