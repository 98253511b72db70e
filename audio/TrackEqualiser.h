#pragma once
// The coefficients of the track and master equalisers. A track's three
// bands (gain, centre frequency and quality, as the mixer window and the
// project file set them) become the all-pass coefficients, mix factors and
// normaliser of its three band blocks, which `EqBand` runs on. The design is
// the one every equaliser of the program uses (`DesignEqualiserBand`).
//
// Thread: the user-interface thread (the project reader, the mixer window);
// the blocks are read by the mixing thread, which the caller keeps out
// (playback stopped or the engine lock held).

#include "audio/EqBand.h"

#include <cstdint>

namespace vistrel {

struct ProjektInfo;
struct SampleInfo;

/// One band of a band table.
struct EqualiserBandRecord {
    float frequency = 0.0f; ///< f0, Hz
    float bandwidth = 0.0f; ///< Hz
    float gain = 0.0f; ///< dB
    float normaliser = 0.0f; ///< m
    float cosine = 0.0f; ///< c
    float radius = 0.0f; ///< d
    float mix = 0.0f; ///< k
};

/// Up to five bands; `count` of them are valid.
struct EqualiserBandTable {
    EqualiserBandRecord bands[5];
    int32_t count = 0;
};

/// The bandwidth of a band of `quality` at `frequency`: f0 / Q for a boost,
/// 2 f0 / Q for a cut or a gain of 0.
float EqualiserBandwidth(float gainDb, float frequency, float quality);

/// Fills m, c, d and k of every valid band of `table` for `sampleRate`.
void ComputeEqualiserBands(EqualiserBandTable& table, int32_t sampleRate);

/// Writes the coefficients of the valid bands of `table` into `blocks`
/// (one per band, `blockCount` of them): m, c, d, (1 + d) c, k and 1 - k;
/// with `clear` their filter history (both channels) is zeroed too. Nothing
/// when the table has no band; bands beyond `blockCount` are left out.
void UpdateEqualiserBlocks(const EqualiserBandTable& table, EqBandState* blocks, int32_t blockCount, bool clear);

/// The track's band table from its mixer settings, and, when `project` is
/// given, the coefficients for the project's sample rate written into the
/// track's three band blocks with their history kept. Without a project the
/// track keeps its blocks. Called for each track the project reader reads.
void LoadTrackEqualiser(ProjektInfo* project, SampleInfo& track);

} // namespace vistrel
