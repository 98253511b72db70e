#pragma once
// An object's automation curves applied while its body is mixed: volume,
// the two filter sweeps, distortion, the two aux sends, and the pan curve
// that adds the piece into the track.
//
// A curve's points hold source positions (the object's source start plus the
// time into the object) and values -32768..32767; after the last point the
// curve holds its last value up to the span. Values are clamped to the
// track's value bounds. Thread: the mixing thread; no allocation.

#include <cstdint>
#include <functional>

namespace vistrel {

struct PlayListEntry;
struct SampleInfo;

/// Curve keys and their default values.
constexpr int32_t kCurveVolume = 0;
constexpr int32_t kCurveSmoothFilter = 1;
constexpr int32_t kCurveSharpFilter = 2;
constexpr int32_t kCurveDistortion = 3;
constexpr int32_t kCurveAux1 = 4;
constexpr int32_t kCurveAux2 = 5;
constexpr int32_t kCurvePanorama = 30;

/// The default value of a curve key (32767 for volume and smooth filter,
/// -32768 for distortion, else 0).
int32_t CurveDefaultValue(int32_t key);
/// Whether the object's curve for `key` is switched on.
bool IsRubberCurveOn(const PlayListEntry& object, int32_t key);
/// The value at time 0: the first point's, else the key's default.
int32_t GetRubberStartValue(const PlayListEntry& object, int32_t key);

/// One part of a curve that meets the piece [c, d): `first` is the part's
/// first time, `frames` its length, `startValue` and `endValue` the curve
/// values at its ends.
struct CurvePart {
    int32_t first;
    int32_t frames;
    int32_t startValue;
    int32_t endValue;
};

/// Walks the curve for `key` over [c, d) with the implicit last point at
/// `span`, calling `part` for each non-empty part in order. False when the
/// object has no curve for the key.
bool WalkCurve(const PlayListEntry& object, const SampleInfo& track, int32_t key, int32_t c, int32_t d, int32_t span,
    const std::function<void(const CurvePart&)>& part);

/// Applies the switched-on curves 0..5 to the piece at `valueOffset` of the
/// object buffer covering curve times [c, d). Returns 1 when a volume curve
/// was found (the caller then skips its own volume gain).
int32_t ApplyObjectCurves(int16_t* buffer, int32_t valueOffset, int32_t blockFrames, int32_t c, int32_t d,
    int32_t span, SampleInfo& track, PlayListEntry& object);

/// Adds the piece into the track buffer following the "Panorama" curve.
void ApplyPanCurve(const int16_t* objectBuffer, int32_t valueOffset, int16_t* trackBuffer, int32_t trackValueOffset,
    int32_t c, int32_t d, int32_t span, SampleInfo& track, PlayListEntry& object, int32_t shift, int32_t channels);

} // namespace vistrel
