/*
 * Turns a track's equaliser settings into filter coefficients. LoadTrackEqualiser drives the path:
 * mixer settings fill a band table, ComputeEqualiserBands adds the design values for the sample
 * rate, and UpdateEqualiserBlocks derives each block's coefficients from them. The order matters,
 * since each stage reads what the one before wrote into the table.
 */
#include "audio/TrackEqualiser.h"

#include "Dsp/EqualiserBand.h"
#include "audio/MixSettings.h"
#include "engine/projects/ProjektInfo.h"

#include <cstring>

namespace vistrel {

float EqualiserBandwidth(float gainDb, float frequency, float quality)
{
    // At 1000 Hz and quality 2, a gain of +3 dB gives 500 Hz and -3 dB gives 1000 Hz. The quality
    // must not be 0.
    return (gainDb > 0.0f ? frequency : 2.0f * frequency) / quality;
}

void ComputeEqualiserBands(EqualiserBandTable& table, int32_t sampleRate)
{
    // The second bound is the size of the table's array, should count exceed it.
    for (int32_t b = 0; b < table.count && b < 5; ++b) {
        EqualiserBandRecord& band = table.bands[b];
        EqualiserBandDesign const d = DesignEqualiserBand(band.gain, band.frequency, band.bandwidth, sampleRate);
        band.normaliser = d.inputGain;
        band.cosine = d.cosine;
        band.radius = d.radius;
        band.mix = d.mix;
    }
}

void UpdateEqualiserBlocks(const EqualiserBandTable& table, EqBandState* blocks, int32_t blockCount, bool clear)
{
    for (int32_t b = 0; b < table.count && b < blockCount; ++b) {
        const EqualiserBandRecord& band = table.bands[b];
        EqBandState& s = blocks[b];
        s.inputGain = band.normaliser;
        // The block keeps the cosine term beside the coefficients derived
        // from it; the filter itself never reads it.
        std::memcpy(&s.reserved0, &band.cosine, sizeof s.reserved0);
        s.c1 = band.radius;
        s.c2 = (band.radius + 1.0f) * band.cosine;
        s.k1 = band.mix;
        s.k2 = 1.0f - band.mix;
        if (clear)
            s.leftX1 = s.leftX2 = s.rightX1 = s.rightX2 = s.leftY1 = s.leftY2 = s.rightY1 = s.rightY2 = 0.0f;
    }
}

void LoadTrackEqualiser(ProjektInfo* project, SampleInfo& track)
{
    TrackMixSettings& mix = TrackMix(track);
    EqualiserBandTable table;
    for (int32_t b = 0; b < 3; ++b) {
        const MixEqBand& setting = mix.eqBands[b];
        EqualiserBandRecord& band = table.bands[b];
        band.gain = setting.gain;
        band.frequency = setting.frequency;
        band.bandwidth = EqualiserBandwidth(setting.gain, setting.frequency, setting.width);
        table.count = b + 1;
    }
    // Without a project there is no sample rate to design for.
    if (!project)
        return;
    ComputeEqualiserBands(table, project->rate);
    // The states sit inside separate elements, while the update wants one array. Copying them out
    // first carries the filter history through the round trip.
    EqBandState blocks[3] = { mix.eqBandStates[0].state, mix.eqBandStates[1].state, mix.eqBandStates[2].state };
    UpdateEqualiserBlocks(table, blocks, 3, false);
    for (int32_t b = 0; b < 3; ++b)
        mix.eqBandStates[b].state = blocks[b];
}

} // namespace vistrel
