/*
 * Mixes two pictures through a plug-in's entry function while frames are rendered, and decides
 * which of them goes in as image A. The layer effects object near the end keeps the states by
 * track: a mix request makes or renews the track's state, brings its position and instance data up
 * to date and runs the plug-in on the shared images. The direction comes from the object's flag
 * word, its matte thresholds or the slides on the tracks around it, and is copied into a state
 * when that is made. A state lives until its object or times change, the renderer releases it or
 * its object is dropped.
 */
#include "video/transitions/PlugInTransition.h"

#include "engine/core/Lists.h"
#include "engine/core/Memory.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "video/RenderServices.h"
#include "video/VideoFields.h"
#include "video/transitions/VideoEffectPlugIn.h"
#include "video/transitions/VideoFxHost.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <vector>

namespace vistrel {

namespace {

    // These two bits belong to the video flag word: the first set means direction 1 and clear
    // means 2, the second stops AutoTransitionDirection from choosing. The third constant is
    // tested in flags2 instead.
    constexpr uint32_t kDirectionOne = 1u << 14;
    constexpr uint32_t kDirectionFixed = 1u << 13;
    constexpr uint32_t kAttachedTransition = 0x10000;

    // Both ends count, so two abutting objects both qualify at the time they share. The kind is
    // read from the first track of the source project; an object without one does not qualify.
    bool Qualifies(const PlayListEntry* e, int32_t t)
    {
        const SampleInfo* source = e && e->sourceProjekt ? FirstTrack(e->sourceProjekt) : nullptr;
        int32_t const kind = source ? source->sampleFlags : 0;
        return (kind & (kSampleVideo | kSamplePicture | kSampleTitle)) && e->start <= t && t <= e->end;
    }

    // Differs from LastQualifying where several objects touch t: with 0 to 100 listed before 100
    // to 200, t = 100 gives the former here and the latter there. A null track gives null in both.
    const PlayListEntry* FirstQualifying(const SampleInfo* track, int32_t t)
    {
        for (const PlayListEntry* e = track ? FirstTrackEntry(track) : nullptr; e; e = NextEntry(e))
            if (Qualifies(e, t))
                return e;
        return nullptr;
    }

    const PlayListEntry* LastQualifying(const SampleInfo* track, int32_t t)
    {
        const PlayListEntry* found = nullptr;
        for (const PlayListEntry* e = track ? FirstTrackEntry(track) : nullptr; e; e = NextEntry(e))
            if (Qualifies(e, t))
                found = e;
        return found;
    }

} // namespace

// Not a plain getter: thresholds that contradict bit 14 rewrite the flag word through the
// reference. With lower 10 and upper 200 and the bit clear, the bit is set and 1 returned. Equal
// thresholds change nothing.
int32_t TransitionDirection(PlayListEntry& object)
{
    uint32_t& flags = VideoFlags(object);
    if (flags & kVideoTransition) {
        KeyThresholds const t = MatteThresholds(object);
        if (t.lower < t.upper && !(flags & kDirectionOne))
            flags |= kDirectionOne | kDirectionFixed;
        else if (t.lower > t.upper && (flags & kDirectionOne)) {
            flags &= ~kDirectionOne;
            flags |= kDirectionFixed;
        }
    }
    return (flags & kDirectionOne) ? 1 : 2;
}

// The thresholds have to turn with the bit, because TransitionDirection lets them overrule it and
// would undo a change of the bit alone. Bit 13 is left as it is, so AutoTransitionDirection may
// still choose again later.
void SetTransitionDirection(PlayListEntry& object, int32_t direction)
{
    uint32_t& flags = VideoFlags(object);
    if (direction == 1)
        flags |= kDirectionOne;
    else
        flags &= ~kDirectionOne;
    if (flags & kVideoTransition) {
        KeyThresholds const t = MatteThresholds(object);
        bool const swap = direction == 1 ? t.lower > t.upper : t.lower < t.upper;
        if (swap)
            SetMatteThresholds(object, t.upper, t.lower);
    }
}

void AutoTransitionDirection(PlayListEntry& object)
{
    if (VideoFlags(object) & kDirectionFixed)
        return;
    if (object.flags2 & kAttachedTransition) {
        SetTransitionDirection(object, 1);
        return;
    }
    ProjektInfo* project = FindProjektOfEntry(&object);
    if (!project) {
        SetTransitionDirection(object, 1);
        return;
    }
    std::vector<const SampleInfo*> tracks;
    int32_t i = -1;
    for (ListNode* n = FirstNode(&project->tracks); n; n = NextNode(n)) {
        auto const* track = reinterpret_cast<const SampleInfo*>(n);
        // The search ends once i is set, but the later tracks are still collected, as the
        // neighbour search below needs them.
        for (const PlayListEntry* e = FirstTrackEntry(track); e && i < 0; e = NextEntry(e))
            if (e == &object)
                i = int32_t(tracks.size());
        tracks.push_back(track);
    }
    if (i < 0) {
        SetTransitionDirection(object, 1);
        return;
    }
    int32_t const t = object.start;
    int32_t const count = int32_t(tracks.size());
    // Gives null outside the list, so that i - 2 and i - 3 may fall below zero.
    auto at = [&](int32_t k) { return k >= 0 && k < count ? tracks[size_t(k)] : nullptr; };
    const PlayListEntry* p = nullptr;
    if (i > 0) {
        // The first hit in this order stays: the first match on the track before, the last matches
        // on i - 2 and i - 1, then those from the object's own track onwards, and i - 3 at the
        // end. On the first track p stays null.
        p = FirstQualifying(at(i - 1), t);
        for (int32_t k : { i - 2, i - 1 })
            if (!p)
                p = LastQualifying(at(k), t);
        for (int32_t k = i; !p && k < count; ++k)
            p = LastQualifying(at(k), t);
        if (!p)
            p = LastQualifying(at(i - 3), t);
    }
    const PlayListEntry* n = nullptr;
    for (int32_t k = i + 1; !n && k < count; ++k)
        n = LastQualifying(at(k), t);
    // With t = 500, a p that starts at 500 gives direction 2 and one that starts at 200 gives 1,
    // whatever n is. The case without p but with n arises on the first track only, since elsewhere
    // the search for p has already covered the later tracks.
    bool const two = (p && p->start == t) || (!p && n && n->start != t);
    SetTransitionDirection(object, two ? 2 : 1);
}

// Also returns null when the source project's folder and name do not fit the path field. Choosing
// the direction may change the object's own flags and thresholds.
TrackTransitionState* CreateTrackTransitionState(
    SampleInfo*, PlayListEntry* object, int32_t time, int32_t trackIndex, PlayListEntry* neighbour)
{
    VideoFxCall* objectCall = ObjectVideoFxCall(object);
    if (!objectCall)
        return nullptr;
    auto* state = static_cast<TrackTransitionState*>(
        MyGlobalAllocMemPtr(int32_t(sizeof(TrackTransitionState)), kMemPictureBlock));
    if (!state)
        return nullptr;
    // Starts the record's life in the allocated block and clears its fields, whatever the
    // allocator left there.
    new (state) TrackTransitionState {};
    state->call = static_cast<VideoFxCall*>(MyGlobalAllocMemPtr(kVideoFxCallBytes, kMemPictureBlock));
    if (!state->call) {
        MyGlobalFreeMem(state, int32_t(sizeof(TrackTransitionState)), kMemPictureBlock);
        return nullptr;
    }
    InitVideoFxCall(*state->call);
    state->call->instanceData = objectCall->instanceData;
    // The position counts from the object's start: for an object from 1000 to 3000, time 1500 is
    // position 500 of length 2000.
    state->call->position = time - object->start;
    state->call->length = object->end - object->start;
    const ProjektInfo* source = object->sourceProjekt;
    // A path the record cannot hold whole would name another file.
    int const written = std::snprintf(state->path, sizeof state->path, "%s%s", source->folder, source->name);
    // snprintf returns the length the whole text needs, so a result equal to the field size
    // already means a cut path.
    if (written < 0 || size_t(written) >= sizeof state->path) {
        DeleteTrackTransitionState(state);
        return nullptr;
    }
    state->entry = PlugInEntryOf(source);
    state->trackIndex = trackIndex;
    state->start = object->start;
    state->end = object->end;
    // Has to come before the direction is read, as it may change the bit that is read.
    AutoTransitionDirection(*object);
    state->direction = TransitionDirection(*object);
    state->rect = { -1, -1, -1, -1 };
    state->object = object;
    // The words are left, top, width and height: 10, 20, 100, 50 becomes the rectangle 10, 20,
    // 110, 70. An empty one leaves the -1 fields, which stand for no rectangle.
    if (neighbour && neighbour->linkWords[2] > 0 && neighbour->linkWords[3] > 0)
        state->rect = { neighbour->linkWords[0], neighbour->linkWords[1],
            neighbour->linkWords[0] + neighbour->linkWords[2], neighbour->linkWords[1] + neighbour->linkWords[3] };
    return state;
}

void DeleteTrackTransitionState(TrackTransitionState* state)
{
    if (!state)
        return;
    // The instance data is the object's; only the record is the state's.
    MyGlobalFreeMem(state->call, kVideoFxCallBytes, kMemPictureBlock);
    MyGlobalFreeMem(state, int32_t(sizeof(TrackTransitionState)), kMemPictureBlock);
}

void RenderPlugInTransition(PackedDIB* a, uint8_t* pixelsA, PackedDIB* b, uint8_t* pixelsB,
    TrackTransitionState& state, const win::RECT* rect)
{
    if (!state.entry || !a || !b)
        return;
    win::RECT regionA { 0, 0, DIBWidth(a), DIBHeight(a) };
    win::RECT regionB { 0, 0, DIBWidth(b), DIBHeight(b) };
    if (rect) {
        regionA = regionB = state.rect = *rect;
    } else {
        state.rect = { -1, -1, -1, -1 };
    }
    // The images are shared, so their contents count only until the next mix fills them.
    VideoFxImages& images = SharedFxImages();
    bool const one = state.direction == 1;
    PackedDIB* second = one ? b : a;
    uint8_t* secondPixels = one ? pixelsB : pixelsA;
    win::RECT const& secondRegion = one ? regionB : regionA;
    if (one)
        FillFxImage(*images.a, a, pixelsA, regionA);
    else
        FillFxImage(*images.a, b, pixelsB, regionB);
    bool const rectSet = state.rect.left != -1 || state.rect.top != -1 || state.rect.right != -1
        || state.rect.bottom != -1;
    FillFxImage(*images.b, second, secondPixels, rectSet ? state.rect : secondRegion);
    FillFxImage(*images.output, a, pixelsA, regionB);
    VideoFxCall& call = *state.call;
    call.imageA = images.a;
    call.imageB = images.b;
    call.output = images.output;
    // Cleared for each call, because the value found after the call tells where the result lies
    // and an old one would be taken for an answer.
    call.resultFlag = 0;
    // The entry takes the address of a pointer to the record, which needs a variable of its own.
    VideoFxCall* pointer = &call;
    state.entry(kVideoFxRender, &pointer);
    // The flag names the record's images, not a and b. Direction 1 passes b as image B, so 2 means
    // b; direction 2 passes b as image A, so 1 means b. The result is then copied into the frame.
    bool const resultInB = (one && call.resultFlag == 2) || (!one && call.resultFlag == 1);
    if (resultInB && pixelsB != pixelsA) {
        // Rows are 24-bit and padded to four bytes: a width of 101 takes 303 bytes, padded to 304.
        // The size comes from a alone, so b needs the same dimensions, which MixPlugInTransition
        // checks.
        int64_t const bytes = int64_t((int64_t(DIBWidth(a)) * 3 + 3) & ~int64_t(3)) * DIBHeight(a);
        std::memmove(pixelsA, pixelsB, size_t(bytes));
    }
}

namespace {

    class PlugInLayerEffects final : public LayerEffects {
    public:
        // False means that nothing was mixed: a picture or the object is missing, the sizes differ
        // or no state could be made.
        bool MixPlugInTransition(PackedDIB* frame, const PackedDIB* layer, PlayListEntry* object,
            SampleInfo* track, int32_t time) override
        {
            if (!frame || !layer || !object || DIBWidth(frame) != DIBWidth(layer)
                || DIBHeight(frame) != DIBHeight(layer))
                return false;
            // The lookup inserts a null for a new track. The erase after a failed creation takes
            // it out again, since the other methods use the stored pointers without a test.
            TrackTransitionState*& state = m_states[track];
            // An object that was moved or resized keeps its address, so the times are compared
            // too; the state and its record hold copies of them.
            if (state && (state->object != object || state->start != object->start || state->end != object->end)) {
                DeleteTrackTransitionState(state);
                state = nullptr;
            }
            if (!state)
                state = CreateTrackTransitionState(track, object, time, 0, nullptr);
            if (!state) {
                m_states.erase(track);
                return false;
            }
            // A reused state still has the position of an earlier frame, and the object's instance
            // data may have been replaced since.
            state->call->position = time - object->start;
            if (VideoFxCall* objectCall = ObjectVideoFxCall(object))
                state->call->instanceData = objectCall->instanceData;
            auto* b = const_cast<PackedDIB*>(layer);
            RenderPlugInTransition(frame, PackedDIBPixels(frame), b, PackedDIBPixels(b), *state, nullptr);
            return true;
        }

        void ReleaseTransitionState(SampleInfo* track, int32_t time, bool force) override
        {
            auto const found = m_states.find(track);
            if (found == m_states.end())
                return;
            TrackTransitionState* state = found->second;
            // The end is exclusive: a state for 100 to 200 stays at 199 and goes at 200.
            if (force || time < state->start || time >= state->end) {
                DeleteTrackTransitionState(state);
                m_states.erase(found);
            }
        }

        void DropStatesOf(const PlayListEntry* object)
        {
            // erase gives the next element, so the iterator is advanced only where nothing was
            // removed.
            for (auto it = m_states.begin(); it != m_states.end();) {
                if (it->second->object == object) {
                    DeleteTrackTransitionState(it->second);
                    it = m_states.erase(it);
                } else {
                    ++it;
                }
            }
        }

    private:
        std::map<SampleInfo*, TrackTransitionState*> m_states;
    };

    PlugInLayerEffects& Effects()
    {
        // Static, so that the address given to RegisterLayerEffects stays valid after the call.
        static PlugInLayerEffects s_effects;
        return s_effects;
    }

} // namespace

void DropTransitionStatesOf(const PlayListEntry* object) { Effects().DropStatesOf(object); }

void RegisterPlugInLayerEffects() { RegisterLayerEffects(&Effects()); }

} // namespace vistrel
