#pragma once
// MIDI objects in playback, offline mixing and export: the notes of a MIDI
// object that fall into a mixing window go, at their times on the MIDI
// clock, to a software synthesizer of the object, whose sound of the window
// the mixer puts on the object's track (with the object's pan; volume,
// track volume and fades are in the velocities). The clock counts the
// playing project's samples from `MidiStartPosition`, so that a loop jump
// shifts the start and the clock runs on. Also the note-offs (object end,
// loop jump), the two per-object commands (transpose, adapt to the
// slideshow's tempo) and the copy of a MIDI project.
//
// Without the SoundFont (setting "SoundFont" of section "Midi" in
// "orvel.ini", the General MIDI font of fluid-soundfont-gm by default) MIDI
// objects stay silent and the status line says why.
//
// Thread: wherever the mixer runs (one mix at a time); commands on the
// user-interface thread.

#include "media/midi/MidiFileProjects.h"

#include <cstdint>
#include <string>

namespace vistrel {

struct MixUnit;
struct PlayListEntry;
struct ProjektInfo;

constexpr uint32_t kMidiTransposeCommand = 33136;
constexpr uint32_t kMidiAdaptTempoCommand = 33138;

/// What the document's object processing hands the per-object step.
struct MidiCommandRecord {
    ProjektInfo* project = nullptr;
    uint32_t command = 0;
    float value = 0.0f;
};

/// Start of an arrangement playback: the clock's time 0 is the earlier end
/// of the marked range; every synthesizer starts again. Gives 1.
int32_t StartMidiForProjekt(ProjektInfo* project);
/// Ends every sound of the synthesizers (the program's stop of MIDI
/// output). Gives 1.
int32_t StopMidiPlayback();
/// The timeline position that MIDI clock time 0 stands for.
int32_t MidiStartPosition();

/// The mixer's entry for a MIDI object of `project` on track `trackIndex`,
/// for `frames` frames from `position`: schedules its notes and writes the
/// synthesizer's sound of the window into `out`. Always 1.
int32_t MixMidiObject(MixUnit* unit, ProjektInfo* project, PlayListEntry* object, int32_t frames, int32_t trackIndex,
    int32_t position, int16_t* out);

/// Index of the first of `count` events not earlier than the time; -1 when
/// there is none.
int32_t FindMidiEventAtTime(const MidiEventRecord* events, int32_t count, int32_t seconds, int32_t milliseconds);

/// Note-offs of every counted note of the track at the clock time.
void SendMidiNotesOff(int32_t trackIndex, int32_t seconds, int32_t milliseconds);
/// Note-offs of the track at the timeline position.
void MidiNotesOffTrack(ProjektInfo* project, int32_t position, int32_t trackIndex);
/// Note-offs of every track at the timeline position.
void MidiNotesOffAllTracks(ProjektInfo* project, int32_t position);
/// A loop jump of the play range: note-offs of every track at `position`,
/// then the clock's start moved by `shift`.
void MidiLoopJump(ProjektInfo* project, int32_t position, int32_t shift);
/// Note-ons counted and not yet ended for track, channel and note.
int32_t SoundingMidiNotes(int32_t trackIndex, int32_t channel, int32_t note);

/// The per-object step of commands 33136 (transposition := the value,
/// truncated) and 33138 (AdaptMidiObjectToTempo); other ids do nothing.
void HandleMidiObjectCommand(PlayListEntry* object, const MidiCommandRecord& command);
/// Fits the object's events (the whole source's list) and positions to the
/// project's tempo: times scaled by object tempo / project tempo.
void AdaptMidiObjectToTempo(PlayListEntry* object, ProjektInfo* project);
/// Every event's time in ms multiplied by a / b (single precision), truncated.
void ScaleMidiEventTimes(MidiEventRecord* events, int32_t count, float a, float b);

/// A new MIDI project holding a copy of the source's events; null when
/// there is no source or the project cannot be made.
ProjektInfo* CopyMidiProject(const ProjektInfo* source);

/// The synthesizers' reason for silence (empty while they sound).
std::string MidiSilenceReason();

} // namespace vistrel
