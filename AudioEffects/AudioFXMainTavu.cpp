/*
 * Renders an object's effects into the tracks of a wave project and answers questions about the
 * effects an object holds. ApplyObjectEffects settles the range and calls
 * RenderObjectEffectsIntoTrack for each track, which pulls 16-bit stereo blocks from the effects,
 * reduces them to the track's channels and width and writes them. The chain queries share one
 * pattern: lock the chain, walk it with FindFirst and FindNext, unlock. The chain has to stay
 * locked for the whole walk, because FindNext is given no position and relies on the search begun
 * before it.
 */
#include "AudioEffects/AudioFXMainTavu.h"

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/EffectPairs.h"
#include "AudioEffects/EffectMemory.h"
#include "AudioEffects/ObjectEffectRendering.h"
#include "engine/core/EngineState.h"
#include "engine/core/KeepProcessing.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Overview.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"
#include "engine/services/ShellService.h"
#include "engine/wave/SoundImport.h"

#include <vector>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

    // Both tail queries search for this group, so they differ only in the locks they take.
    constexpr int32_t kTailGroup = 20;

    // The note names, as stored: each in 3 bytes.
    constexpr char kNoteNames[12][3]
        = { "C", "#C", "D", "#D", "E", "F", "#F", "G", "#G", "A", "B", "H" };

    struct Label {
        int32_t group;
        const char* text;
    };

    // The order here is the order in which the labels appear in the text for each chain.
    constexpr Label kLabels[] = { { 101, "EQ" }, { 21, "REV" }, { 40, "ECHO" }, { 80, "COMP" }, { 60, "DIST" },
        { 120, "FILT" }, { 172, "KARAOKE" }, { 171, "STEREOFX" }, { 200, "DENOIS" }, { 201, "DEHISS" } };

    // Bytes of 16-bit stereo rendered per block.
    constexpr int32_t kRenderBlockBytes = 16384;

    // The frames of the object's source, whose project holds that one track.
    int64_t SourceFrames(const PlayListEntry& object)
    {
        // The length counts the samples of both channels, so a stereo source of 88200 has 44100
        // frames. An object without a source has 0, which makes the range in ApplyObjectEffects
        // empty.
        const SampleInfo* source = object.sourceTrack;
        return source ? source->length / (source->channels == 2 ? 2 : 1) : 0;
    }

    // `values` 16-bit values into the track's width, in place: an 8-bit
    // track keeps the upper byte (its samples are read back times 256), a
    // float track the value itself.
    void FitTrackWidth(const SampleInfo& track, int16_t* values, int32_t count)
    {
        // A sample of 0x1234 becomes 0x12. The values stay in 16-bit slots, so the count passed to
        // the writer does not change.
        if (track.memBytesPerSample == 1)
            for (int32_t i = 0; i < count; ++i)
                values[i] = int16_t(values[i] >> 8);
    }

    void StopPair(CAudioEffect** pair)
    {
        for (int32_t i = 0; i < kEffectPairCount; ++i) {
            if (!pair[i])
                continue;
            // The two flags are independent, so an effect may need both stops, the local one
            // first.
            if (pair[i]->HasFlags(EFFECT_LOCAL_PLAYING))
                pair[i]->LocalPlayStop();
            if (pair[i]->HasFlags(EFFECT_GLOBAL_PLAYING))
                pair[i]->GlobalPlayStop();
        }
    }

} // namespace

bool RenderObjectEffectsIntoTrack(SampleInfo* track, int64_t trackPosition, int32_t sampleRate,
    PlayListEntry* object, int32_t objectPosition, int32_t length)
{
    if (!track || !object || length <= 0 || trackPosition < 0 || !object->sourceTrack)
        return false;
    CAudioEffect** pair = ObjectFxPair(*object);
    if (!pair)
        return false;
    int32_t const channels = track->channels == 2 ? 2 : 1;
    // The effects deliver interleaved stereo; 0 picks the left sample of a frame for a mono track,
    // 1 the right.
    int32_t const channel = channels == 1 && (track->sampleFlags & kSampleRight) ? 1 : 0;
    // The position is in samples, not frames: frame 100 of a stereo track is sample 200. From here
    // on each way out has to reach DeleteVPointer, which is why the loop breaks instead of
    // returning.
    VPointer* pointer = CreateSamplePointer(
        track, trackPosition * channels, kPointerWrite | kPointerOverview, __FILE__, __LINE__);
    if (!pointer)
        return false;
    StartProgress(0, 2 * int64_t(length), 190, 0, 0);
    // The format has to be set before the first block is pulled below.
    for (int32_t i = 0; i < kEffectPairCount; ++i)
        if (pair[i])
            pair[i]->SetFormat(1, sampleRate);
    std::vector<int16_t> block(kRenderBlockBytes / 2);
    // The effects are pulled from the timeline position that shows the
    // source position asked for; each block goes on where the last ended.
    int32_t const timeline = object->start + (objectPosition - object->sourceStart);
    // For an object at 1000 with sourceStart 200, source position 500 lies at timeline position
    // 1300.
    int32_t done = 0;
    // A stopped process (KeepProcessing cleared) ends the pass unfinished.
    while (done < length && KeepProcessing.load() != 0) {
        // A block holds 4096 frames of 4 bytes, so 10000 frames take passes of 4096, 4096 and
        // 1808.
        int32_t const frames = std::min(length - done, kRenderBlockBytes / 4);
        int32_t const rendered
            = RenderObjectEffectsOffline(object, timeline + done, 6, 6, block.data(), frames * 4);
        if (rendered <= 0)
            break;
        // Progress follows what was delivered: a short block moves `done` on by its own frames and
        // the next pull starts there. The cap keeps a larger result from running past the block or
        // the range.
        int32_t const got = std::min(rendered / 4, frames);
        int32_t values = 2 * got;
        if (channels == 1) {
            // Packing in place works because the index read, 2 * f + channel, is never below the
            // index written, f.
            for (int32_t f = 0; f < got; ++f)
                block[size_t(f)] = block[size_t(2 * f + channel)];
            values = got;
        }
        FitTrackWidth(*track, block.data(), values);
        if (WriteShortSamples(pointer, block.data(), values) != values)
            break;
        done += got;
        ShowProgress(2 * int64_t(done));
    }
    // Reached after a break too, so effects that began playing during the pulls do not stay in
    // that state.
    StopPair(pair);
    EndProgress();
    DeleteVPointer(pointer, __FILE__, __LINE__);
    return done == length;
}

bool ApplyObjectEffects(ProjektInfo* projekt, PlayListEntry* object, bool whole)
{
    if (!object)
        return false;
    if (!projekt) {
        // The flag is cleared on this path as well, so it cannot remain set on an object after the
        // call.
        object->flags2 &= ~kEntryRenderingEffects;
        return false;
    }
    int64_t start = 0, length = 0;
    if (whole) {
        length = projekt->length;
        object->flags2 |= kEntryRenderingEffects;
    } else {
        start = object->sourceStart;
        // The range ends at the object's source end or the end of the source, whichever comes
        // first, and is then cut to the project. With start 1000, source end 9000, 8000 source
        // frames and a project of 6000, the length goes from 7000 to 5000.
        length = std::min<int64_t>(object->sourceEnd - start, SourceFrames(*object) - start);
        if (start + length > projekt->length)
            length = projekt->length - start;
    }
    bool rendered = false;
    // Length is narrowed to 32 bits for the renderer, so a longer range is refused rather than
    // cut.
    if (start >= 0 && length > 0 && length <= INT32_MAX) {
        rendered = true;
        // The call stands before `&& rendered` so that a failed track does not keep the later ones
        // from being rendered.
        for (ListNode* n = FirstNode(&projekt->tracks); n; n = NextNode(n))
            rendered = RenderObjectEffectsIntoTrack(reinterpret_cast<SampleInfo*>(n), start, projekt->rate, object,
                           int32_t(start), int32_t(length))
                && rendered;
        // These steps run even after a failure, since tracks may already hold new audio that the
        // overviews and the display must show.
        ++projekt->changeCounter;
        BuildProjektOverviews(projekt, false);
        Shell().RedrawProjekt(projekt);
        SaveWaveProjektIfFlagged(projekt);
        RefreshProjekteUsingSource(projekt, false);
    }
    object->flags2 &= ~kEntryRenderingEffects;
    return rendered;
}

bool ChainHasActiveTailEffect(CAudioEffect* chain)
{
    if (!chain)
        return false;
    // The engine lock comes before the chain's lock; code that takes both must keep this order or
    // two threads can block each other.
    win::CriticalSectionGuard engine(EngineLock());
    chain->Lock();
    bool active = false;
    for (CAudioEffect* e = chain->FindFirst(kTailGroup, 0); e && !active; e = chain->FindNext(kTailGroup, 0))
        active = e->IsActive();
    chain->Unlock();
    return active;
}

bool ChainHasActiveTailEffectWhileMixing(CAudioEffect* chain)
{
    if (!chain)
        return false;
    chain->Lock();
    bool active = false;
    for (CAudioEffect* e = chain->FindFirst(kTailGroup, 0); e && !active; e = chain->FindNext(kTailGroup, 0))
        active = e->IsActive();
    chain->Unlock();
    return active;
}

void AppendActiveEffectLabel(std::string& text, CAudioEffect* chain, int32_t group, const char* label)
{
    if (!chain || !label)
        return;
    chain->Lock();
    bool found = false;
    // The search skips hidden effects and ends at the first active one, so two active effects of a
    // group still add a single label.
    for (CAudioEffect* e = chain->FindFirst(group, kFindSkipHidden); e && !found;
         e = chain->FindNext(group, kFindSkipHidden))
        found = e->IsActive();
    chain->Unlock();
    if (found)
        text = text + "  " + label;
}

void DescribeObjectEffects(std::string& text, const PlayListEntry& object)
{
    // Chains are described one after the other, so a label appears twice when two chains each hold
    // such an effect.
    if (CAudioEffect** pair = ObjectFxPair(object))
        for (int32_t i = 0; i < kEffectPairCount; ++i)
            if (pair[i])
                for (const Label& l : kLabels)
                    AppendActiveEffectLabel(text, pair[i], l.group, l.text);
    if (object.plugInGraph)
        text += "  DirectX";
}

void ShiftNoteName(char* text, double semitones)
{
    if (!text || semitones == 0.0 || semitones < -12.0 || semitones > 12.0)
        return;
    auto const n = int32_t(semitones);
    // Tenths are compared after truncation: 2.5 gives 25 against 20 and empties the text, while
    // 2.05 gives 20 and counts as 2.
    if (int32_t(semitones * 10.0) != n * 10) {
        text[0] = '\0';
        return;
    }
    // The first two bytes decide; a one-letter name ends at its second byte.
    for (int32_t i = 0; i < 12; ++i) {
        if (text[0] != kNoteNames[i][0] || (text[0] != '\0' && text[1] != kNoteNames[i][1]))
            continue;
        // Adding 12 before the second remainder keeps the index from going negative: "C" (0)
        // shifted by -1 gives 11, "H"; "B" (10) shifted by 3 gives 1, "#C".
        int32_t const shifted = ((i + n) % 12 + 12) % 12;
        // The terminator is copied too, so a sharp name writes 3 bytes even over a one-letter
        // name.
        std::memcpy(text, kNoteNames[shifted], std::strlen(kNoteNames[shifted]) + 1);
        return;
    }
}

} // namespace vistrel
