// The channel strips' parameters: the value dispatch of every mixer
// control, what each strip control changes in its track, the read-outs and
// edit conversions, and the synchronisation from the project back to the
// controls.

#include "audio/FaderTaper.h"
#include "audio/MixSettings.h"
#include "audio/MixerEditConversions.h"
#include "audio/MixerEffectSlots.h"
#include "audio/MixerMaster.h"
#include "audio/MixerParameters.h"
#include "audio/MixerStripLayout.h"
#include "audio/MixerTree.h"
#include "audio/PlaybackUnit.h"
#include "audio/PlugInSlots.h"
#include "AudioEffects/plugins/FilterGraph.h"
#include "controls/kit/SctrlKit.h"
#include "controls/kit/SctrlMouse.h"
#include "controls/kit/SctrlPaint.h"
#include "controls/kit/SctrlTree.h"
#include "editing/RangesTrackViews.h"
#include "editing/Rud4Doc.h"
#include "engine/core/Lists.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/ShellService.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vistrel {

namespace {

    constexpr const char* kStripNoEffect = "No Effect";

    bool Playing() { return ThePlaybackState().playing != 0; }

    // The read-outs write up to 52 bytes with the closing zero, so the caller's buffer must hold
    // that many.
    void StripVolumeText(SctrlControl*, double value, char* text)
    {
        // A track at 32767 of 32768 stands a hair below 0 dB: it reads 0.0,
        // not -0.0.
        double const db = FaderPosToDb(value);
        std::snprintf(text, 52, " %.1f", std::fabs(db) < 0.05 ? 0.0 : db);
    }

    void PanText(SctrlControl*, double value, char* text)
    {
        // The centre a project's pan 0 gives ((0 + 32768) / 65535) reads 0 too.
        const double b = value * 200;
        // b runs from 0 to 200 with the centre at 100. The project's centre gives b = 100.0015,
        // which without the tolerance would print as "l:-0". The text is the drop in dB on one
        // side: 0.25 gives b = 50 and "r:-6", 0.75 gives b = 150 and "l:-6". The ends print "off"
        // because the logarithm of 0 is not finite.
        if (std::fabs(b - 100) < 0.01)
            std::snprintf(text, 52, "0");
        else if (b < 100)
            b <= 0 ? std::snprintf(text, 52, "r:off") : std::snprintf(text, 52, "r:%.0f", 20 * std::log10(b / 100));
        else
            b >= 200 ? std::snprintf(text, 52, "l:off")
                     : std::snprintf(text, 52, "l:%.0f", 20 * std::log10((200 - b) / 100));
    }

    void SendText(SctrlControl*, double value, char* text)
    {
        // Half way is 0 dB and the top is 6.0 dB, from 20 * log10(2); 0 has no finite logarithm
        // and is caught first.
        if (value == 0)
            std::snprintf(text, 52, "off");
        else
            std::snprintf(text, 52, "%.1f", 20 * std::log10(2 * value));
    }

    void Fader(SctrlControl* c, SctrlValueToText text, double defaultValue)
    {
        SctrlFader* f = SctrlAsFader(c);
        if (!f)
            return;
        f->valueToText = text;
        f->defaultValue = defaultValue;
        f->linkReference = defaultValue;
    }

    void SetVolumeFromTrack(SctrlControl* c, const SampleInfo& track)
    {
        // The lowest volume, -32768, would take the logarithm of 0, so it is shown at -90 dB
        // instead. Volume 0 is a gain of 0.5, about -6 dB, and 32767 is practically 0 dB.
        SctrlShowValue(c, track.volume < -32767 ? DbToFaderPos(-90)
                                              : DbToFaderPos(20 * std::log10((track.volume + 32768.0) / 65536.0)));
    }

} // namespace

void MarkProjektModified(ProjektInfo* project)
{
    // Only the step from 0 to 1 updates the caption, so the many calls during a fader drag cost
    // nothing after the first.
    if (!project || project->changeCounter != 0)
        return;
    project->changeCounter = 1;
    UpdateProjektCaption(project);
}

void OnVolumeFader(SctrlControl*, ProjektInfo* project, SampleInfo* track, int32_t, int32_t, float x)
{
    if (!track)
        return;
    TrackMixSettings& mix = TrackMix(*track);
    // While an automated track plays, the fader leaves the track's volume and gain alone; the
    // project is still marked as modified.
    if (!(Playing() && (mix.flags & kTrackMixAutomation))) {
        const double gain = std::pow(10.0, FaderPosToDb(x) * 0.05);
        mix.faderPosition = float(std::trunc(double(x) * 110));
        mix.gain = float(gain);
        int32_t volume = int32_t(std::trunc(gain * 65535)) - 32768;
        // Values close to unity snap to 32767, which covers about -0.3 to +0.03 dB: at -0.2 dB the
        // gain 0.977 gives 31275, stored as 32767. Above that range the volume goes beyond 32767,
        // as a boost needs. mix.gain keeps the value before the snap.
        if (volume > 30500 && volume < 33000)
            volume = 32767;
        track->volume = volume;
    }
    MarkProjektModified(project);
}

void OnPanKnob(SctrlControl*, ProjektInfo* project, SampleInfo* track, int32_t, int32_t, float x)
{
    if (!track)
        return;
    // Truncation goes towards zero, so the centre 0.5 gives -0.5 and is stored as exactly 0; the
    // ends give -32768 and 32767.
    if (!(Playing() && (TrackMix(*track).flags & kTrackMixAutomation)))
        track->pan = int32_t(std::trunc(double(x) * 65535 - 32768));
    MarkProjektModified(project);
}

void OnAuxSendKnob(SctrlControl*, ProjektInfo* project, SampleInfo* track, int32_t, int32_t sub, float x)
{
    // sub indexes the two send levels, so other values must not get past here. Unlike volume and
    // pan, a send is stored during automated playback too.
    if (!track || sub < 0 || sub > 1)
        return;
    TrackMix(*track).auxSendLevel[sub] = int32_t(std::trunc(double(x) * 32768));
    UpdateAuxSwitches(project);
    MarkProjektModified(project);
}

namespace {

    // Shared by mute and solo: bit is the flag in the track and id the button that shows it, and
    // the two must belong together because the Shift path resets the buttons by id.
    void SwitchTrackFlag(SctrlControl* c, ProjektInfo* project, SampleInfo* track, uint32_t bit, int32_t id, float s)
    {
        if (!track || !project)
            return;
        MixerTree* tree = MixerTreeOf(project);
        // With Shift held the bit is first cleared in every track and then set for this one, which
        // makes the choice exclusive; in the other order the clicked track would lose its bit as
        // well. Switching off with Shift leaves the bit set nowhere.
        if (SctrlShiftHeld(c)) {
            for (ListNode* n = FirstNode(&project->tracks); n; n = NextNode(n))
                TrackMix(*AsTrack(n)).flags &= ~bit;
            if (tree)
                for (auto& [t, strip] : tree->strips)
                    SctrlShowButtonState(SctrlFind(&strip->group, id, -1, 0), 0);
        }
        TrackMixSettings& mix = TrackMix(*track);
        if (s != 0)
            mix.flags |= bit;
        else
            mix.flags &= ~bit;
        // Must run after the bits are final, since it works out from them which tracks are audible
        // and sets the buttons again.
        UpdateMixerFromProjekt(project);
        // The track headers and the mix follow the mute and solo bits.
        UpdateTrackSoloState(project);
        Shell().RedrawProjekt(project);
        // No undo step is made while the strips are being built; without a mixer tree there is
        // nothing being built and the step is made.
        if (!tree || !tree->buildingStrips)
            CreateUndoProjekt(project);
        MarkProjektModified(project);
    }

} // namespace

void OnMuteButton(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int32_t, int32_t, float s)
{
    SwitchTrackFlag(c, project, track, kTrackMixMuted, 301, s);
}

void OnSoloButton(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int32_t, int32_t, float s)
{
    SwitchTrackFlag(c, project, track, kTrackMixSoloed, 302, s);
}

// A click switches the plug-in in the track's slot on or off; an empty
// slot stays off.
void OnEffectSlotButton(SctrlControl* c, ProjektInfo* project, SampleInfo* track, int32_t, int32_t, float)
{
    if (!track)
        return;
    TrackMixSettings& mix = TrackMix(*track);
    auto* graph = static_cast<FilterGraph*>(mix.graphRef);
    // The state delivered with the click is ignored. An empty slot forces the button back to off,
    // and a filled one is toggled first and then asked for its state, so the button shows what the
    // slot really does.
    if (!GetPlugInSlotName(graph, 0)) {
        SctrlShowButtonState(c, 0);
        mix.flags &= ~kTrackMixGraphOn;
        SctrlUpdateText(c, kStripNoEffect, -1);
    } else {
        TogglePlugInSlot(project, 0, graph, kSlotKindTrack);
        mix.flags |= kTrackMixGraphOn;
        SctrlShowButtonState(c, IsPlugInSlotOn(project, 0, graph, kSlotKindTrack));
    }
    MarkProjektModified(project);
}

// At the end of a fader drag the track's header shows the new volume.
void OnVolumeReleased(SctrlControl*, ProjektInfo* project, SampleInfo*, int32_t, int32_t, float)
{
    // OnVolumeFader stores each value without a project redraw, so the redraw happens once per
    // drag here.
    Shell().RedrawProjekt(project);
}

// Attaches read-outs, defaults and callbacks to a strip whose controls already exist;
// MixerControlChanged later calls the change and release handlers. Controls are found by id, and
// callbacks are set only on those that are found.
void SetupStripControls(MixerTree&, SampleInfo&, MixerStrip& strip)
{
    SctrlGroup* g = &strip.group;
    SctrlControl* volume = SctrlFind(g, 200, -1, 0);
    Fader(volume, StripVolumeText, DbToFaderPos(0));
    if (volume) {
        volume->onChange = OnVolumeFader;
        volume->onRelease = OnVolumeReleased;
    }
    SctrlControl* pan = SctrlFind(g, 201, -1, 0);
    Fader(pan, PanText, 0.5);
    if (pan)
        pan->onChange = OnPanKnob;
    // The sub-index of each send knob comes back to OnAuxSendKnob as the index of the level it
    // sets.
    for (int sub = 0; sub < 2; ++sub) {
        SctrlControl* send = SctrlFind(g, 202, -1, sub);
        Fader(send, SendText, 0);
        if (send)
            send->onChange = OnAuxSendKnob;
    }
    if (SctrlControl* mute = SctrlFind(g, 301, -1, 0))
        mute->onChange = OnMuteButton;
    if (SctrlControl* solo = SctrlFind(g, 302, -1, 0))
        solo->onChange = OnSoloButton;
    if (SctrlControl* slot = SctrlFind(g, 303, -1, 0)) {
        slot->onChange = OnEffectSlotButton;
        slot->onRightClick = OnEffectSlotEdit;
    }
    if (SctrlControl* menu = SctrlFind(g, 306, -1, 0))
        menu->onChange = menu->onRightClick = OnEffectMenuButton;
}

void UpdateMixerFromProjekt(ProjektInfo* project)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!project)
        return;
    // Solo in one track decides for all, so the whole list is read before any audible flag is
    // written. Once a track is soloed, mute no longer counts: a track both muted and soloed is
    // audible, while one with neither flag is silent.
    bool anySolo = false;
    for (ListNode* n = FirstNode(&project->tracks); n; n = NextNode(n))
        anySolo |= (TrackMix(*AsTrack(n)).flags & kTrackMixSoloed) != 0;
    for (ListNode* n = FirstNode(&project->tracks); n; n = NextNode(n)) {
        TrackMixSettings& mix = TrackMix(*AsTrack(n));
        const bool audible = anySolo ? (mix.flags & kTrackMixSoloed) : !(mix.flags & kTrackMixMuted);
        mix.flags = audible ? mix.flags | kTrackMixAudible : mix.flags & ~kTrackMixAudible;
    }
    // The flags above are kept up to date even without a mixer tree; only the buttons need one.
    if (tree) {
        for (auto& [track, strip] : tree->strips) {
            TrackMixSettings& mix = TrackMix(*track);
            SctrlShowButtonState(SctrlFind(&strip->group, 301, -1, 0), (mix.flags & kTrackMixMuted) ? 1 : 0);
            SctrlShowButtonState(SctrlFind(&strip->group, 302, -1, 0), (mix.flags & kTrackMixSoloed) ? 1 : 0);
            ShowTrackSlot(SctrlFind(&strip->group, 303, -1, 0), project, *track);
        }
    }
    // The aux buses' use follows their slots whether or not the mixer's
    // controls exist.
    UpdateMasterFromProjekt(project);
}

void UpdateMixerValues(ProjektInfo* project)
{
    MixerTree* tree = MixerTreeOf(project);
    if (!tree)
        return;
    // Showing values is not an edit, so the change counter is put back at the end whatever the
    // calls in between do to it. If it was 0, the caption is refreshed to match the unmodified
    // state.
    const int32_t changes = project->changeCounter;
    for (auto& [track, strip] : tree->strips) {
        SctrlGroup* g = &strip->group;
        SetVolumeFromTrack(SctrlFind(g, 200, -1, 0), *track);
        // Reverses the scaling of OnPanKnob, so pan -32768 shows as 0 and 32767 as 1.
        SctrlShowValue(SctrlFind(g, 201, -1, 0), (track->pan + 32768.0) / 65535.0);
        for (int sub = 0; sub < 2; ++sub)
            SctrlShowValue(SctrlFind(g, 202, -1, sub), TrackMix(*track).auxSendLevel[sub] / 32768.0);
    }
    UpdateMixerTrackNames(project);
    UpdateMasterValues(project);
    project->changeCounter = changes;
    if (changes == 0)
        UpdateProjektCaption(project);
}

// Entry point for notifications from the controls. what is a set of bits, so one call can run the
// change, link and release steps, in that order; the release handler therefore runs after the
// value has been stored and passed to linked controls.
void MixerControlChanged(SctrlControl* c, int what)
{
    if (!c)
        return;
    SctrlRoot* root = c->root;
    ProjektInfo* project = root ? root->project : nullptr;
    // The scroll bar belongs to no track and is handled apart from the callbacks. Its fields are
    // read only after the type check, and id 502 never goes on to the steps below.
    if (c->paramId == 502) {
        if (auto* bar = static_cast<SctrlScrollBar*>(c); c->type == kSctrlScrollBar)
            OnMixerScrollBar(project, bar->command, bar->position);
        return;
    }
    if ((what & kSctrlNotifyChange) && c->onChange) {
        // Handlers get the button state or the fader value as a float; a control of another type
        // calls no change handler.
        if (SctrlButton* b = SctrlAsButton(c))
            SctrlCallOwner(c, c->onChange, float(b->buttonState));
        else if (SctrlFader* f = SctrlAsFader(c))
            SctrlCallOwner(c, c->onChange, float(f->value));
    }
    if (what & kSctrlNotifyLink) {
        // Alt moves a control without its linked partners. For a fader the links of its number are
        // then rebased, so that the new distance between them becomes the starting point.
        if (!SctrlAltHeld(c))
            SctrlPropagateLink(c, (what & kSctrlNotifyFinal) ? 17 : 1);
        else if (SctrlAsFader(c))
            SctrlRebaseLinks(root, c->linkNumber, 0);
    }
    if ((what & kSctrlNotifyFinal) && c->onRelease)
        if (SctrlFader* f = SctrlAsFader(c))
            SctrlCallOwner(c, c->onRelease, float(f->value));
}

}  // namespace vistrel
