/*
 * Mixes one track's objects into a block of the track buffer. MixTrackBlock hands each play list
 * entry to MixObject, which cuts an audio object's share of the block into fade-in, body, fade-out
 * and tail pieces. Each piece is filled by ReadObjectSource, shaped in place in the object buffer,
 * then added to the track buffer at the same frame. A pulled effect asks for its input through the
 * callback ObjectEffectFill. Play states and running effects outlive a block; MixObject releases
 * them at the audible end, ResetPlaybackStates for the whole project.
 */
#include "audio/ObjectRendering.h"

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/AudioFXMainTavu.h"
#include "AudioEffects/EffectFillSource.h"
#include "AudioEffects/ObjectEffectRendering.h"
#include "AudioEffects/plugins/PlugInPlayback.h"
#include "audio/ArrangementMixer.h"
#include "audio/MixExtensions.h"
#include "audio/MixUnit.h"
#include "audio/ObjectCurves.h"
#include "audio/ObjectResampling.h"
#include "audio/ObjectShaping.h"
#include "audio/SampleConversions.h"
#include "audio/SampleWidths.h"
#include "audio/TrackMixing.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/ObjectPlayState.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/MixReadPointers.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace vistrel {

namespace {

    // Float track data on its way to 16 bits.
    constexpr int32_t kFloatScratchValues = 16384;
    std::array<float, kFloatScratchValues> s_floatScratch;

    // Slot 0 is the effect that pulls its own input, slot 1 the one that works in place on the
    // block (ReadObjectSource). Callers must test for null, which also covers a missing pair.
    CAudioEffect* ObjectEffect(const PlayListEntry& object, int32_t i)
    {
        if (object.fxSlotCount <= i || !object.fxPair)
            return nullptr;
        return static_cast<CAudioEffect**>(object.fxPair)[i];
    }

    bool PreviewMode(const ProjektInfo* project) { return (project->playbackWord & kProjektPlayPreview) != 0; }

    int32_t HeadroomShift(const ProjektInfo* project)
    {
        return project->volumeChoice > 0 && project->volumeChoice <= 2 ? project->volumeChoice : 0;
    }

    // The object's source, frames [p, p + count) with its loop, as stereo
    // frames at `dst`.
    int32_t ReadSourceFrames(PlayListEntry& object, int16_t* dst, int32_t count, int32_t p, bool readSource)
    {
        SampleInfo* source = object.sourceTrack;
        int32_t const ch = source->channels == 2 ? 2 : 1;
        if (!readSource) {
            std::memset(dst, 0, size_t(count) * 4);
            return 1;
        }
        // The target offset is scaled by ch too, so mono values lie packed at the front of dst
        // until the expansion at the end.
        auto read = [&](int32_t from, int32_t frames, int32_t at) {
            return frames <= 0 || ReadTrackSamples(source, dst, int64_t(from) * ch, at * ch, frames * ch);
        };
        if (!(object.flags & kEntryLoop) || object.loopEnd <= object.loopStart) {
            if (!read(p, count, 0))
                return 0;
        } else {
            int32_t const LS = object.loopStart, LE = object.loopEnd;
            int32_t first;
            if (p < LS) {
                first = std::min(p + count, LS) - p;
            } else {
                // Whole loop lengths are taken off p. With a loop of 100 to 300 and p = 750, 650 /
                // 200 = 3 lengths go and p becomes 150; for count = 400 the first read takes 150
                // frames, then the passes below take 200 and 50.
                p -= ((p - LS) / (LE - LS)) * (LE - LS);
                first = std::min(p + count, LE) - p;
            }
            if (!read(p, first, 0))
                return 0;
            for (int32_t done = first; done < count;) {
                int32_t const pass = std::min(LE, LS + (count - done)) - LS;
                if (!read(LS, pass, done))
                    return 0;
                done += pass;
            }
        }
        if (ch == 1)
            ExpandMonoToStereo16(dst, count);
        return 1;
    }

    // The piece sits at the same frame in both buffers. A track without two channels that is
    // marked left or right goes to that one side, where -32768 selects left; otherwise the track's
    // pan places it.
    void AddPiece(const ProjektInfo* project, SampleInfo& track, const int16_t* objectBuffer, int16_t* trackBuffer,
        int32_t frame, int32_t frames)
    {
        int32_t const shift = HeadroomShift(project);
        if (track.channels != 2 && (track.sampleFlags & (kSampleLeft | kSampleRight)))
            AddMonoObjectToTrack(objectBuffer, frame, trackBuffer, 2 * frame, 2 * frames,
                (track.sampleFlags & kSampleLeft) ? -32768 : 32767, shift);
        else
            AddObjectToTrack(objectBuffer, 2 * frame, trackBuffer, 2 * frame, 2 * frames, track.pan, shift);
    }

    // Gain with 65535 as unity. A track volume of 32767 and an object volume of 65535 give 65535,
    // which ApplyConstantGain skips; a track volume of 0 gives 32768. The product is formed in 64
    // bits because it can exceed the 32-bit range.
    int64_t ObjectGain(const SampleInfo& track, const PlayListEntry& object)
    {
        return (int64_t(track.volume) + 32768) * object.volume / 65535;
    }

    // Copied as raw bytes into FillSourceDescription::fields and read back by a cast in
    // ObjectSourceFill, so it must stay plain data that fits there.
    struct ObjectFill {
        MixUnit* unit;
        ProjektInfo* project;
        SampleInfo* track;
        PlayListEntry* object;
        int32_t direction;
    };

} // namespace

int32_t ReadTrackSamples(SampleInfo* sourceTrack, int16_t* buffer, int64_t sourceValuePosition, int32_t valueOffset,
    int32_t values)
{
    if (values <= 0)
        return 1;
    if (!sourceTrack || sourceValuePosition < 0)
        return 0;
    int16_t* out = buffer + valueOffset;
    // Past the source's end there is nothing to read: silence.
    int32_t const available = int32_t(std::clamp<int64_t>(sourceTrack->length - sourceValuePosition, 0, values));
    // The silent part is written first, so a read wholly past the end needs no read pointer. With
    // 1000 values in the track, position 900 and 256 values asked, available is 100 and 156 values
    // are zeroed.
    std::fill(out + available, out + values, int16_t(0));
    if (available == 0)
        return 1;
    VPointer* pointer = MixReadPointer(sourceTrack, sourceValuePosition);
    if (!pointer)
        return 0;
    // A run that ends on the track's last sample leaves the pointer there
    // with one overrun counted; the reads here never go past the end, so
    // that count is no read error (a loop up to the end would pile it up).
    int32_t const errors = pointer->errorCount;
    if (sourceTrack->memBytesPerSample == 4) {
        for (int32_t done = 0; done < available;) {
            int32_t const n = std::min(available - done, kFloatScratchValues);
            if (ReadFloatSamples(pointer, s_floatScratch.data(), n) != n)
                return 0;
            FloatTo16(out + done, s_floatScratch.data(), n);
            done += n;
        }
    } else {
        if (ReadShortSamples(pointer, out, available) != available)
            return 0;
        // Values of a one-byte track are scaled up to the 16-bit range: 127 becomes 32512, -128
        // becomes -32768.
        if (sourceTrack->memBytesPerSample == 1)
            for (int32_t i = 0; i < available; ++i)
                out[i] = int16_t(out[i] * 256);
    }
    pointer->errorCount = errors;
    return 1;
}

bool ObjectSourceIsAudio(const PlayListEntry& object)
{
    const SampleInfo* source = object.sourceTrack;
    return source && !(source->sampleFlags & (kSampleMidi | kSampleVideo | kSamplePicture | kSampleVisualEffect | kSampleTitle));
}

int32_t ObjectTailLength(const PlayListEntry& object)
{
    // A reverb or echo that is on keeps sounding after the object's end.
    for (int32_t i = 0; i < 2; ++i)
        if (ChainHasActiveTailEffectWhileMixing(ObjectEffect(object, i)))
            return kEffectTailLength;
    return 0;
}

// Only the next entry in the list can cut the end. With an end of 1000 and a following start of
// 800 the result is 800; an active tail effect makes it 221300. The cast needs the list node to be
// the first member of PlayListEntry.
int32_t AudibleEnd(const PlayListEntry& object, const SampleInfo&)
{
    int32_t end = object.displayEnd;
    if (ListNode* next = NextNode(&object.node)) {
        auto* following = reinterpret_cast<const PlayListEntry*>(next);
        if (following->start < end && !(following->flags & kEntryOverlappable))
            end = following->start;
    }
    return end + ObjectTailLength(object);
}

// Reads the source at speed 1 and moves the position on by the whole block, silent part included,
// so successive requests join up. Returns -1 for a format other than 6 (4 bytes a frame) or 7 (8
// bytes), and 0 without an object or when the read fails.
int32_t ObjectSourceFill(EffectFillRecord* request)
{
    int32_t const bpf = request->format == 6 ? 4 : request->format == 7 ? 8 : -1;
    if (bpf < 0)
        return -1;
    auto* fill = reinterpret_cast<const ObjectFill*>(request->description);
    if (!fill->object)
        return 0;
    PlayListEntry& object = *fill->object;
    int32_t const h = request->bytes / bpf;
    std::memset(request->buffer, 0, size_t(request->bytes));
    int32_t const m = object.sourceStart - object.start + request->position;
    int32_t const available = std::max(0, std::min(h, object.sourceEnd - m));
    auto* out = static_cast<int16_t*>(request->buffer);
    if (available > 0 && !ReadSourceFrames(object, out, available, m, true))
        return 0;
    if (bpf == 8)
        Int16ToFloat(reinterpret_cast<float*>(out), out, 2 * h);
    request->position += fill->direction ? h : -h;
    return 1;
}

int32_t ObjectEffectFill(EffectFillRecord* request)
{
    if (request->format != 6 && request->format != 7)
        return -1;
    ObjectSourceFill(request);
    return 1;
}

namespace {

    // Away from playback the object's source is read without a mix unit.
    void DescribeOfflineObjectFill(PlayListEntry& object, FillSourceDescription& description)
    {
        // ObjectSourceFill uses just the object and the direction of this record, so the unit,
        // project and track can be null here.
        ObjectFill const fill { nullptr, nullptr, nullptr, &object, 1 };
        std::memcpy(description.fields, &fill, sizeof fill);
    }

} // namespace

void InstallOfflineObjectRendering(bool install)
{
    SetObjectFillSource(install ? ObjectEffectFill : nullptr, install ? DescribeOfflineObjectFill : nullptr);
}

// The sound passes through fixed stages: source or pulled effect, in-place effect, plug-in graph,
// mute. An effect in slot 0 takes precedence over the resampler and the stretch engine; with it
// set, neither is called here.
int32_t ReadObjectSource(MixUnit* unit, MixCursor& cursor, PlayListEntry& object, SampleInfo& track,
    int16_t* objectBuffer, int32_t count, int32_t timelinePosition, int32_t bufferFrame, bool readSource)
{
    int16_t* D = objectBuffer + 2 * int64_t(bufferFrame);
    if (CAudioEffect* pulled = ObjectEffect(object, 0)) {
        ObjectFill fill { unit, cursor.project, &track, &object, 1 };
        FillSourceDescription description {};
        std::memcpy(description.fields, &fill, sizeof fill);
        pulled->RenderThroughEffect(D, 4 * count, &description, kFillSourceObject, timelinePosition, 6, 6,
            ObjectEffectFill);
        if (!readSource)
            std::memset(D, 0, size_t(count) * 4);
    } else if (object.playState.stretchKind == 1) {
        if (!readSource)
            std::memset(D, 0, size_t(count) * 4);
        else if (!ResampleObjectSource(object, D, count, timelinePosition))
            return 0;
    } else {
        // A stretched object plays at speed 1 from its source unless a
        // stretch engine takes its play state (MixExtensions.h).
        bool const stretched = object.playState.stretchKind != 0 && readSource;
        // -1 stands for no stretching or no engine result and leads to the plain read below; 0 is
        // a failed source read and is passed up; 1 means D is filled.
        int32_t const made = stretched ? StretchObjectSource(object, D, count, timelinePosition) : -1;
        if (made == 0)
            return 0;
        if (made < 0) {
            int32_t const p = object.sourceStart - object.start + timelinePosition;
            if (!ReadSourceFrames(object, D, count, p, readSource))
                return 0;
        }
    }
    if (CAudioEffect* inPlace = ObjectEffect(object, 1)) {
        inPlace->EnterLock(0);
        // The effect is started by the first block that needs it and keeps running between blocks;
        // MixObject or StopAllObjectEffects stops it. The formats are set before the start, and
        // the lock is held across start and processing.
        if (!inPlace->HasFlags(EFFECT_LOCAL_PLAYING)) {
            inPlace->SetFormat(4, 6);
            inPlace->SetFormat(5, 6);
            inPlace->LocalPlayStart();
        }
        inPlace->ProcessInPlace(D, 4 * count);
        inPlace->LeaveLock(0);
    }
    if (object.plugInGraph)
        ProcessObjectPlugInGraph(&object, &track, D, 4 * count);
    // The flag goes with the first block that holds a nonzero value and is not set again here. The
    // test comes before the mute below, which would otherwise hide the sound from it.
    if ((object.flags3 & kEntrySilentSource) && !std::all_of(D, D + 2 * int64_t(count), [](int16_t v) { return v == 0; }))
        object.flags3 &= ~kEntrySilentSource;
    // Muting clears the result last, so the resampler, effects and plug-in graph keep running and
    // stay in step with the timeline.
    if (object.flags & kEntryMuted)
        std::memset(D, 0, size_t(count) * 4);
    return 1;
}

int32_t MixObject(MixUnit* unit, MixCursor& cursor, PlayListEntry& object, SampleInfo& track,
    int16_t* objectBuffer, int16_t* trackBuffer, int32_t frames, int32_t offset, int32_t position)
{
    if (object.sourceTrack && (object.sourceTrack->sampleFlags & kSampleMidi)) {
        // The synthesizer's sound of the block, with the object's pan, on the
        // track; volume and fades reach it through the notes' velocities.
        int16_t* D = objectBuffer + 2 * int64_t(offset);
        std::memset(D, 0, size_t(frames) * 4);
        int32_t const result = TheMixExtensions().MixMidiObject(
            unit, cursor.project, &object, frames, track.trackNumber, position, D);
        if (!(object.flags & kEntryMuted)) {
            ApplyBalance(EntryBalance(object), objectBuffer, frames, 2 * offset);
            AddPiece(cursor.project, track, objectBuffer, trackBuffer, offset, frames);
        }
        return result;
    }
    if (!ObjectSourceIsAudio(object))
        return 1;
    ProjektInfo* project = cursor.project;
    // The effective end and fades, as the track's crossfades left them.
    int32_t const S = object.start, E0 = object.displayEnd, FI = object.drawnFadeIn, FO = object.drawnFadeOut;
    int32_t const blockEnd = position + frames;
    int32_t const tail = ObjectTailLength(object);
    int32_t const A = AudibleEnd(object, track);
    if (S > blockEnd || A < position)
        return 1;
    // Maps a track volume of -32768..32767 to a gain of 0..65535. The fade pieces use it alone
    // because the fade shape already carries the object's volume.
    int32_t const trackGain = track.volume + 32768;
    auto frameOf = [&](int32_t at) { return at - position + offset; };

    // Fade-in piece.
    if (position <= std::min(S + FI, A)) {
        int32_t const a = std::max(S, position), b = std::min(S + FI, blockEnd);
        if (b > a) {
            int32_t const f = frameOf(a);
            if (!ReadObjectSource(unit, cursor, object, track, objectBuffer, b - a, a, f, true))
                return 0;
            // Fades count in values, two per frame. With S = 1000, FI = 400 and a block from 1200
            // to 1456, the piece is 1200 to 1400: fade length 800, offset 400, count 400.
            if (!(object.flags3 & kEntryNoFadeInShape))
                ApplyFadeIn(objectBuffer, 2 * f, object, track, 2 * FI, 2 * std::max(0, a - S), 2 * (b - a));
            ApplyConstantGain(objectBuffer, 2 * f, 2 * (b - a), trackGain);
            ApplyBalance(EntryBalance(object), objectBuffer, b - a, 2 * f);
            AddPiece(project, track, objectBuffer, trackBuffer, f, b - a);
        }
    }
    // Body piece.
    if (S + FI <= blockEnd && position <= std::min(E0 - FO, A)) {
        int32_t const a = std::max(position, S + FI), b = std::min({ blockEnd, E0 - FO, A });
        if (b > a) {
            int32_t const f = frameOf(a);
            if (!ReadObjectSource(unit, cursor, object, track, objectBuffer, b - a, a, f, true))
                return 0;
            int32_t const c = a - S;
            // Curve times count from the object's start. The span takes the stored end and fades,
            // not the drawn ones that cut the pieces: end 5000, fades 500 and 300, start 1000 give
            // 3200.
            int32_t const span = object.end - object.fadeOut - object.fadeIn - S;
            if (!ApplyObjectCurves(objectBuffer, 2 * f, b - a, c, c + (b - a), span, track, object))
                ApplyConstantGain(objectBuffer, 2 * f, 2 * (b - a), ObjectGain(track, object));
            ApplyBalance(EntryBalance(object), objectBuffer, b - a, 2 * f);
            if (track.channels == 2 && IsRubberCurveOn(object, kCurvePanorama))
                ApplyPanCurve(objectBuffer, 2 * f, trackBuffer, 2 * f, c, c + (b - a), span, track, object,
                    HeadroomShift(project), 2);
            else
                AddPiece(project, track, objectBuffer, trackBuffer, f, b - a);
        }
    }
    // Fade-out piece.
    if (E0 - FO <= blockEnd && position <= std::min(E0, A)) {
        int32_t const a = std::max(position, E0 - FO), b = std::min({ E0, A, blockEnd });
        if (b > a) {
            int32_t const f = frameOf(a);
            if (!ReadObjectSource(unit, cursor, object, track, objectBuffer, b - a, a, f, true))
                return 0;
            if (FO != 0 && (track.state & kTrackFadeOutShaping)) {
                if (!(object.flags3 & kEntryNoFadeOutShape))
                    ApplyFadeOut(objectBuffer, 2 * f, object, track, 2 * FO, 2 * std::max(0, a - (E0 - FO)),
                        2 * (b - a));
            }
            ApplyConstantGain(objectBuffer, 2 * f, 2 * (b - a), trackGain);
            ApplyBalance(EntryBalance(object), objectBuffer, b - a, 2 * f);
            AddPiece(project, track, objectBuffer, trackBuffer, f, b - a);
        }
    }
    // Tail piece: the effects get silence and sound on.
    if (tail > 0 && E0 <= blockEnd && position <= std::min(E0 + tail, A)) {
        // A already includes the tail, counted from the cut end: with E0 = 1000 cut at 800, A lies
        // 200 frames before E0 + tail.
        int32_t const a = std::max(position, E0), b = std::min({ blockEnd, E0 + tail, A });
        if (b > a) {
            int32_t const f = frameOf(a);
            if (!ReadObjectSource(unit, cursor, object, track, objectBuffer, b - a, a, f, false))
                return 0;
            ApplyConstantGain(objectBuffer, 2 * f, 2 * (b - a), ObjectGain(track, object));
            ApplyBalance(EntryBalance(object), objectBuffer, b - a, 2 * f);
            AddObjectToTrack(objectBuffer, 2 * f, trackBuffer, 2 * f, 2 * (b - a), track.pan, HeadroomShift(project));
        }
    }
    // The audible end is reached, so the play state is freed and the effects stop; a later play
    // then takes a new reading position and starts the effects again. This must come after the
    // tail piece, which still needs them.
    if (A <= blockEnd) {
        FreeEntryPlayState(&object.playState);
        for (int32_t i = 0; i < 2; ++i)
            if (CAudioEffect* effect = ObjectEffect(object, i); effect && effect->HasFlags(EFFECT_LOCAL_PLAYING))
                effect->LocalPlayStop();
    }
    return 1;
}

int32_t MixTrackBlock(MixUnit* unit, MixCursor& cursor, SampleInfo& track, int16_t* objectBuffer,
    int16_t* trackBuffer, int32_t position, int32_t frames, int32_t offset)
{
    // Preview mode plays the track regardless of mute and solo.
    if (!PreviewMode(cursor.project) && TrackMutedOrSoloExcluded(track))
        return 1;
    // Must run before the walk, because MixObject takes displayEnd and the drawn fades as the
    // crossfades leave them.
    TheMixExtensions().CalcTrackCrossfades(cursor.project, &track);
    for (ListNode* n = FirstNode(&track.playList); n; n = NextNode(n))
        if (!MixObject(unit, cursor, *reinterpret_cast<PlayListEntry*>(n), track, objectBuffer, trackBuffer, frames,
                offset, position))
            return 0;
    return 1;
}

void StopAllObjectEffects(ProjektInfo* project)
{
    if (!project)
        return;
    for (auto* effect : project->effectPair)
        if (auto* e = static_cast<CAudioEffect*>(effect); e && e->HasFlags(EFFECT_LOCAL_PLAYING))
            e->LocalPlayStop();
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        for (ListNode* n = FirstNode(&reinterpret_cast<SampleInfo*>(t)->playList); n; n = NextNode(n))
            for (int32_t i = 0; i < 2; ++i)
                if (CAudioEffect* e = ObjectEffect(*reinterpret_cast<PlayListEntry*>(n), i);
                    e && e->HasFlags(EFFECT_LOCAL_PLAYING))
                    e->LocalPlayStop();
}

void ResetPlaybackStates(MixUnit* unit, ProjektInfo* project)
{
    // Effects are stopped while the play states still exist; only then are the states freed.
    StopAllObjectEffects(project);
    if (unit) {
        if (unit->masterStretchKind)
            FreeEntryPlayState(&unit->masterStretch);
    }
    FreeProjektPlayStates(project);
}

} // namespace vistrel
