#pragma once
// The curve generator: fills the active curve of an object either with a
// rhythmic wave whose cycle is a fraction of a bar at the project's tempo, or
// with the envelope of the object's sound (50 points per second).
//
// Thread: the user-interface thread; the envelope scan loads sample pages.

#include <cstdint>
#include <functional>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// What the generator's dialogs ask for, with their defaults.
struct CurveGeneratorSettings {
    enum class Mode : int32_t { BeatBased = 0, ScanEnvelope = 1 };
    enum class Form : int32_t { SawtoothDecreasing = 0, SawtoothIncreasing = 1, Square = 2, Triangle = 3 };
    enum class Cycle : int32_t { Eighth = 0, Quarter = 1, Half = 2, FullBar = 3 };
    Mode mode = Mode::BeatBased;
    bool normalizeFirst = false;
    Form form = Form::SawtoothDecreasing;
    Cycle cycle = Cycle::FullBar;
    int32_t atMaximum = 0; ///< percent of a cycle held at the maximum, 0..100
    int32_t atMinimum = 0; ///< percent of a cycle held at the minimum, 0..100
    int32_t maximum = 100; ///< level percent
    int32_t minimum = 0; ///< level percent
    int32_t shift = 0; ///< percent of a cycle, -50..50
};

/// The cycle length in samples: trunc(trunc(rate x 240 / k) / tempo) with k
/// 8, 4, 2, 1 for an eighth, a quarter, half and a full bar.
int32_t CurveCycleLength(int32_t rate, double tempo, CurveGeneratorSettings::Cycle cycle);

/// Replaces the curve of `key` with the cycles of the settings' wave form,
/// laid from the shifted source start over the length of the object's source
/// (the object's length for a title).
void GenerateBeatCurve(PlayListEntry* object, int32_t key, const CurveGeneratorSettings& settings, int32_t rate,
    double tempo);

/// Replaces the curve of `key` with the envelope of the object's sound: the
/// peak of every fiftieth of a second of source, as a level from -32768
/// (silence) up, normalised first when asked, never beyond 32767. Nothing
/// for a source that is not a sound; a sample pointer that cannot be had
/// leaves the curve empty.
void ScanEnvelopeCurve(PlayListEntry* object, int32_t key, bool normalizeFirst, int32_t rate);

/// Generates the object's active curve (nothing when none is active) with
/// `settings` (as the generator dialog gives them) and marks the object
/// changed.
void GenerateRubberCurve(ProjektInfo* project, PlayListEntry* object, const CurveGeneratorSettings& settings);

/// Asks the user for the generator's settings: `sourceKinds` is the
/// object's source flags AND 0x2B (0 offers no envelope scan); `settings`
/// come in with their defaults and go out as chosen. False for Cancel.
using CurveGeneratorAsker = std::function<bool(int32_t sourceKinds, CurveGeneratorSettings& settings)>;

/// Installs the question of GenerateRubberCurve (the generator dialog, which
/// the dialogs' subsystem installs at start); an empty one removes it.
void SetCurveGeneratorAsker(CurveGeneratorAsker asker);

/// The curve generator of the object's active curve: nothing when none is
/// active; otherwise the installed question runs and, on OK, the curve is
/// generated with the chosen settings and the object marked changed. Without
/// an installed question it is cancelled, as a dialog no one can answer.
void GenerateRubberCurve(ProjektInfo* project, PlayListEntry* object);

} // namespace vistrel
