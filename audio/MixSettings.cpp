/*
 * Fills, resets, stores and releases the mix settings of tracks and of a project's master. A
 * track's block is a view of raw bytes inside its SampleInfo, while the master block is a heap
 * object the project holds by pointer and MasterMix creates on first use. SetPlaybackMixProjekt
 * picks the block that the shared mixing state points to, with a static fallback when there is no
 * project. The Default functions zero a whole block, pointers included, so buffers must be freed
 * and graph references saved before they run.
 */
#include "audio/MixSettings.h"

#include "audio/MixingState.h"
#include "audio/PlugInGraphs.h"
#include "engine/projects/ProjektInfo.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vistrel {

namespace {

    // Keeps the float's bit pattern instead of converting its value: 1.0f becomes 0x3F800000, not
    // 1.
    uint32_t FloatWord(float f) { return std::bit_cast<uint32_t>(f); }
    uint32_t IntWord(int32_t i) { return uint32_t(i); }

    // A processor block: six floats, then the ints -20 and `last`, then zeros.
    void FillProcessorBlock(uint32_t* block, float first, float second, float third, int32_t last)
    {
        // Writes words 0 to 7 only; words 8 to 28 are zero because the caller has cleared the
        // whole settings block beforehand.
        float const head[] = { first, second, third, 1, -100, 0 };
        for (int i = 0; i < 6; ++i)
            block[i] = FloatWord(head[i]);
        block[6] = IntWord(-20);
        block[7] = IntWord(last);
    }

    // The calls append in order through n, so their sequence is the layout. Together they write 4
    // + 1 + 17 + 1 + 4 + 1 + 6 + 4 + 1 + 3 = 42 words, exactly the size of furtherSettings; one
    // value more would overrun it.
    void FillFurtherSettings(uint32_t* w)
    {
        int n = 0;
        auto ints = [&](std::initializer_list<int32_t> values) {
            for (int32_t v : values)
                w[n++] = IntWord(v);
        };
        auto floats = [&](std::initializer_list<float> values) {
            for (float v : values)
                w[n++] = FloatWord(v);
        };
        ints({ 1, 700, 3000, 10000 });
        floats({ 15 });
        ints({ 2, 2, 0, 0, 2, 1, 0, 1, 1, 0, 20, 2048, 0, 0, 0, 0, 1 });
        floats({ 1.0f });
        ints({ 0, 1, 500, 11000 });
        floats({ 15 });
        ints({ 0, 0, 2, 0, 1, 1 });
        floats({ 100, 100, 100, 100 });
        // This 100 is stored as an integer between float neighbours, so merging it into the float
        // lists would change its bits.
        ints({ 100 });
        floats({ 100, 100, 100 });
    }

    struct FallbackBlock {
        MasterMixSettings block {};
        FallbackBlock() { DefaultMasterMixSettings(block, false); }
    };

    FallbackBlock& Fallback()
    {
        static FallbackBlock fallback;
        return fallback;
    }

    // Valid only while the list node sits at the very start of SampleInfo.
    SampleInfo* TrackOfNode(ListNode* node) { return reinterpret_cast<SampleInfo*>(node); }

    template <class F> void ForEachTrack(ProjektInfo& project, F&& f)
    {
        // The list ends in a node whose succ is null; that node is no track and is never passed to
        // f. The next link is read after f returns, so f must not free the track.
        for (ListNode* node = project.tracks.head; node && node->succ; node = node->succ)
            f(*TrackOfNode(node));
    }

    bool FirstTrackStereo(ProjektInfo& project)
    {
        ListNode* node = project.tracks.head;
        return node && node->succ && TrackOfNode(node)->channels == 2;
    }

    void FreeWorkBuffer(void*& buffer)
    {
        std::free(buffer);
        // Nulling the caller's pointer makes a repeated release a no-op, since free accepts null.
        buffer = nullptr;
    }

} // namespace

TrackMixSettings& TrackMix(SampleInfo& track) noexcept
{
    return *reinterpret_cast<TrackMixSettings*>(track.mixSettings);
}

MasterMixSettings& FallbackMasterMix() noexcept { return Fallback().block; }

MasterMixSettings& MasterMix(ProjektInfo& project)
{
    if (!project.masterMixSettings) {
        auto* block = new MasterMixSettings {};
        // The first track's channel count is read only at creation; a later change to that track
        // reaches the flags through ResetMixSettings.
        DefaultMasterMixSettings(*block, FirstTrackStereo(project));
        project.masterMixSettings = block;
    }
    return *static_cast<MasterMixSettings*>(project.masterMixSettings);
}

void DefaultTrackMixSettings(TrackMixSettings& s, bool stereo) noexcept
{
    // Also clears the buffer pointers and graphRef without freeing them, as well as the peaks and
    // resonator states.
    std::memset(&s, 0, sizeof s);
    s.flags = kTrackMixAudible;
    s.gain = 1.0f;
    s.faderPosition = 60.0f;
    s.panFactor = stereo ? 1.0f : 0.0f;
    s.floorDb[0] = s.floorDb[1] = -96.0f;
    float const frequencies[] = { 100, 1000, 10000 };
    for (int b = 0; b < 3; ++b)
        s.eqBands[b] = MixEqBand { 0.0f, frequencies[b], 1.0f, 0 };
    float const processor[] = { 50, 150, -10, 1, -100 };
    std::memcpy(s.processor, processor, sizeof processor);
    int32_t const bufferWords[] = { 0, 0, 250, 0, 0, 1 };
    std::memcpy(s.bufferWords, bufferWords, sizeof bufferWords);
}

void DefaultMasterMixSettings(MasterMixSettings& s, bool firstTrackStereo) noexcept
{
    std::memset(&s, 0, sizeof s);
    // The default 0x0A001200 has aux 1 in use, returned, and its reverb both selected and switched
    // off. A stereo first track adds 0x81, giving 0x0A001281.
    s.flags = kMasterDefaultFlags | (firstTrackStereo ? kMasterFadersLinked | kMasterStereoFirstTrack : 0);
    s.masterGainLeft = s.masterGainRight = 1.0f;
    s.panelWords[0] = s.panelWords[1] = 90.0f;
    s.auxReturnLevel[0] = s.auxReturnLevel[1] = 1.0f;
    float const frequencies[] = { 100, 1000, 10000, 10000, 10000 };
    for (int b = 0; b < 5; ++b)
        s.eqBands[b] = MixEqBand { 0.0f, frequencies[b], 1.0f, 0 };
    FillProcessorBlock(s.processorBlocks[0], 50, 150, -10, 1);
    FillProcessorBlock(s.processorBlocks[1], 2, 6, -0.2f, 3);
    // Blocks 2 to 5 repeat block 0; only block 1 has values of its own.
    for (int b = 2; b < 6; ++b)
        std::memcpy(s.processorBlocks[b], s.processorBlocks[0], sizeof s.processorBlocks[0]);
    FillFurtherSettings(s.furtherSettings);
    s.reverb.roomSizeMs = 20.0f;
    s.reverb.reverbTimeMs = 1500.0f;
    s.reverb.dryFraction = 0.0f;
    s.reverb.damping = 0.75f;
}

void ResetMixSettings(ProjektInfo& project)
{
    // The plug-in graphs stay with their slots.
    ForEachTrack(project, [](SampleInfo& track) {
        // Must precede the defaults, which would overwrite the only pointers to these buffers.
        FreeTrackMixBuffers(track);
        bool const stereo = track.channels == 2;
        void* const graph = TrackMix(track).graphRef;
        DefaultTrackMixSettings(TrackMix(track), stereo);
        TrackMix(track).graphRef = graph;
        track.volume = 32767;
        track.pan = stereo ? 0 : -32768;
    });
    MasterMixSettings& master = MasterMix(project);
    FreeWorkBuffer(master.workBuffer);
    FreeReverbMemory(master.reverb);
    // The defaults zero all 23 graph references, so they are parked here and written back
    // afterwards.
    void* graphs[sizeof master.graphRefs / sizeof master.graphRefs[0]];
    std::copy(std::begin(master.graphRefs), std::end(master.graphRefs), graphs);
    DefaultMasterMixSettings(master, FirstTrackStereo(project));
    std::copy(std::begin(graphs), std::end(graphs), master.graphRefs);
}

void SetPlaybackMixProjekt(ProjektInfo* project)
{
    MixingState& state = TheMixingState();
    state.currentMaster = project ? &MasterMix(*project) : &FallbackMasterMix();
    // The default flags include the aux 1 reverb bit, so a block still at its defaults, the
    // fallback included, gets its reverb initialised too.
    if (state.currentMaster->flags & (kMasterAux1Reverb | kMasterAux2Reverb))
        InitReverb(&state.currentMaster->reverb);
}

void FreeTrackMixBuffers(SampleInfo& track)
{
    TrackMixSettings& s = TrackMix(track);
    FreeWorkBuffer(s.variableBuffer);
    s.variableBufferBytes = 0;
    FreeWorkBuffer(s.wideBuffer);
}

void FreeProjektMixBuffers(ProjektInfo& project)
{
    ForEachTrack(project, [](SampleInfo& track) { FreeTrackMixBuffers(track); });
    // MasterMix below would otherwise allocate a block merely to release its buffers.
    if (!project.masterMixSettings)
        return;
    MasterMixSettings& master = MasterMix(project);
    FreeWorkBuffer(master.workBuffer);
    MixingState& state = TheMixingState();
    // Reverb memory goes only with the current block; a block that is not current keeps its own
    // until a reset or DeleteMasterMixSettings.
    if (state.currentMaster == &master) {
        FreeReverbMemory(master.reverb);
        state.currentMaster = &FallbackMasterMix();
    }
}

void StoreMasterMixWords(const MasterMixSettings& master, uint8_t* words) noexcept
{
    // Ties the nine words to the start of the struct: flags plus eight floats, 36 bytes. A field
    // inserted among them would break the stored layout.
    static_assert(offsetof(MasterMixSettings, auxReturnDb) + 2 * sizeof(float) == kMasterMixWordsBytes);
    uint32_t values[9];
    std::memcpy(values, &master, kMasterMixWordsBytes);
    // Shifting out bytes gives the same order on any processor: 0x0A001200 is written as 00 12 00
    // 0A.
    for (int i = 0; i < 9; ++i)
        for (int b = 0; b < 4; ++b)
            words[4 * i + b] = uint8_t(values[i] >> (8 * b));
}

void LoadMasterMixWords(MasterMixSettings& master, const uint8_t* words) noexcept
{
    uint32_t values[9];
    // Each byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted by
    // 24 as an int would reach the sign bit.
    for (int i = 0; i < 9; ++i)
        values[i] = uint32_t(words[4 * i]) | uint32_t(words[4 * i + 1]) << 8 | uint32_t(words[4 * i + 2]) << 16
            | uint32_t(words[4 * i + 3]) << 24;
    master.flags = values[0];
    // The order must match the struct's layout, since StoreMasterMixWords copies the fields as one
    // run.
    float* const fields[8] = { &master.masterGainLeft, &master.masterGainRight, &master.panelWords[0],
        &master.panelWords[1], &master.auxReturnLevel[0], &master.auxReturnLevel[1], &master.auxReturnDb[0],
        &master.auxReturnDb[1] };
    for (int i = 0; i < 8; ++i) {
        float const value = std::bit_cast<float>(values[i + 1]);
        // Infinity (0x7F800000) and NaN patterns are skipped one field at a time, so the other
        // words still load.
        if (std::isfinite(value))
            *fields[i] = value;
    }
}

void DeleteMasterMixSettings(ProjektInfo& project)
{
    // Runs first because it moves currentMaster to the fallback, so the mixing state no longer
    // points at the block when it is deleted.
    FreeProjektMixBuffers(project);
    if (!project.masterMixSettings)
        return;
    auto* master = static_cast<MasterMixSettings*>(project.masterMixSettings);
    DeleteMasterPlugInGraphs(*master);
    // Needed for a block that was not current, whose reverb memory FreeProjektMixBuffers leaves in
    // place.
    FreeReverbMemory(master->reverb);
    delete master;
    // With the pointer null, a later MasterMix call builds a new default block instead of
    // returning the deleted one.
    project.masterMixSettings = nullptr;
    MixingState& state = TheMixingState();
    if (state.playbackProject == &project)
        state.playbackProject = nullptr;
    if (state.mixerProject == &project)
        state.mixerProject = nullptr;
}

} // namespace vistrel
