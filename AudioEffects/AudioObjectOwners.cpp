// The two owners of audio objects: the master of a slideshow and one
// arrangement object. Their root chains, owner values, change hooks,
// channel gains and preview.

#include "AudioEffects/AudioObject.h"

#include "AudioEffects/EffectPairs.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/ShellService.h"

namespace vistrel {

// ---------------------------------------------------------------------------
// Master

CMasterAudioObject::CMasterAudioObject(ProjektInfo* project)
    : owner(project)
{
    RebuildRootChain();
}

CMasterAudioObject::~CMasterAudioObject() = default;

void CMasterAudioObject::RebuildRootChain()
{
    if (!owner)
        return;
    // The master's playback runs through the pair itself: there is no play
    // state of its own to keep.
    RebuildRootChainFrom(ProjectFxPair(*owner), kEffectPairCount, nullptr);
}

// Codes 1 and 2 read the project afresh on each call; without an owner they give kEmptySlotValue,
// as does any unknown code.
float CMasterAudioObject::GetOwnerValue(int32_t what)
{
    switch (what) {
    case 0:
        return -1.0f;
    case 1:
        return owner ? float(owner->tempo) : kEmptySlotValue;
    case 2:
        return owner ? float(owner->rate) : kEmptySlotValue;
    default:
        return kEmptySlotValue;
    }
}

// The 1 only tells that there was a project to hand to the audio service; how that call went is
// not looked at.
int32_t CMasterAudioObject::PreviewOwner()
{
    if (!owner)
        return 0;
    Audio().TogglePlayback(owner, 0);
    return 1;
}

// ---------------------------------------------------------------------------
// Arrangement object

CPlayListEntryAudioObject::CPlayListEntryAudioObject(PlayListEntry* object)
    : owner(object)
{
    RebuildRootChain();
}

CPlayListEntryAudioObject::~CPlayListEntryAudioObject() = default;

void CPlayListEntryAudioObject::RebuildRootChain()
{
    if (!owner)
        return;
    // Where the master passes null, the address of the entry's own playState goes along, so it
    // refers to the live entry and not to a copy.
    RebuildRootChainFrom(ObjectFxPair(*owner), kEffectPairCount, &owner->playState);
}

float CPlayListEntryAudioObject::GetOwnerValue(int32_t what)
{
    switch (what) {
    case 0:
        return 1.0f;
    case 1: {
        // Slideshows keep one tempo: the object plays at its slideshow's.
        ProjektInfo* project = owner ? FindProjektOfEntry(owner) : nullptr;
        return project ? float(project->tempo) : kEmptySlotValue;
    }
    case 2:
        // The rate comes from sourceProjekt, unlike the tempo, which comes from the slideshow
        // holding the entry.
        return owner && owner->sourceProjekt ? float(owner->sourceProjekt->rate) : kEmptySlotValue;
    default:
        return kEmptySlotValue;
    }
}

void CPlayListEntryAudioObject::OnSlotChanged(int32_t index, bool mark)
{
    // Only the index kAllStandardSlots gets past here; a change reported for a single slot neither
    // marks nor redraws.
    if (index != kAllStandardSlots || !owner)
        return;
    if (mark)
        owner->flags |= kEntryChanged;
    // Tests the flag rather than mark, so an entry flagged earlier, for instance by
    // SetChannelGain, is redrawn even when mark is false.
    if (owner->flags & kEntryChanged)
        Shell().RedrawDirtyTrackViews(FindProjektOfEntry(owner));
}

float CPlayListEntryAudioObject::GetChannelGain(int32_t channel)
{
    if (!owner || channel < 0 || channel > 1)
        return -1.0f;
    ChannelGains const g = PanToGains(EntryBalance(*owner), owner->volume);
    // The factor is 1/65535, so a channel at 65535 gives 1.0 and one at 32768 about 0.5.
    return float((channel == 0 ? g.left : g.right) * 1.5259022e-05);
}

// An entry stores a volume and a balance, not two gains. Both gains are therefore derived from the
// stored pair, the requested one is replaced, and the result is turned back into a level and a
// pan, so setting one channel can change both stored values.
void CPlayListEntryAudioObject::SetChannelGain(int32_t channel, float gain)
{
    if (!owner || channel < 0 || channel > 1)
        return;
    // Adding 0.5 before the cut to an integer rounds to the nearest step: a gain of 0.5 becomes
    // 32767.5, then 32768.
    double const made = double(int64_t(double(gain) * 65535 + 0.5));
    ChannelGains g = PanToGains(EntryBalance(*owner), owner->volume);
    if (channel == 0)
        g.left = made;
    else
        g.right = made;
    int32_t level = 0;
    float pan = 0;
    GainsToPan(g.left, g.right, level, pan);
    int32_t const before = owner->volume;
    owner->volume = level;
    owner->balance = pan;
    if (level != before)
        owner->flags |= kEntryChanged;
}

int32_t CPlayListEntryAudioObject::PreviewOwner()
{
    ProjektInfo* project = GetOwnerProjekt();
    if (!project)
        return 0;
    Audio().TogglePlayback(project, 0);
    return 1;
}

ProjektInfo* CPlayListEntryAudioObject::GetOwnerProjekt() { return owner ? FindProjektOfEntry(owner) : nullptr; }

// Gives the address of the field, so the caller can replace the pointer in place; it is valid only
// while the entry exists.
void** CPlayListEntryAudioObject::GetPlugInGraphSlot() { return owner ? &owner->plugInGraph : nullptr; }

ObjectPlayValues ReadObjectPlayValues(const PlayListEntry& object)
{
    ObjectPlayValues v;
    v.stretchKind = object.playState.stretchKind;
    v.speed = object.playState.speed;
    v.pitch = object.playState.pitch;
    v.stretchWord = object.stretchWord;
    v.sourceStart = object.sourceStart;
    v.sourceEnd = object.sourceEnd;
    v.end = object.end;
    return v;
}

// Counterpart of ReadObjectPlayValues: a field added to one must be added to the other, or a read
// followed by a write loses it. No change flag is set here.
void WriteObjectPlayValues(PlayListEntry& object, const ObjectPlayValues& v)
{
    object.playState.stretchKind = v.stretchKind;
    object.playState.speed = v.speed;
    object.playState.pitch = v.pitch;
    object.stretchWord = v.stretchWord;
    object.sourceStart = v.sourceStart;
    object.sourceEnd = v.sourceEnd;
    object.end = v.end;
}

} // namespace vistrel
