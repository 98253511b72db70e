#pragma once
// The song wizard's work on a slideshow: it lays the loops of a sound pool
// bar by bar and instrument by instrument on the slideshow's tracks - an
// intro per instrument, a main part whose variations follow one random
// pattern shared by all instruments, and an ending per instrument - and
// keeps what it planned so that a song can be appended to or single
// instruments laid again. Every object it places carries the made-by-wizard
// flag, fades of 100 samples and its source's tempo.
//
// Lengths: a bar is four beats at the slideshow's tempo T, round(240 x rate
// / T) samples; the song length in seconds gives round(seconds / 60 x T /
// 4) bars, the main part a multiple of four bars, at most 1800 (the size of
// the pattern). The tempo comes from the first loop loaded (GuessTempo).
//
// A pass (GenerateSong) marks the slideshow busy and lets waiting events
// through between bars; Escape pressed meanwhile (as the program's key
// latch saw it) stops the pass, and the undo command takes the slideshow
// back to its state before the pass. A finished pass takes one undo copy
// and starts playback of the song.
//
// Thread: the user-interface thread.

#include "engine/core/Rand15.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
class SoundPoolProvider;

/// Second flag word of objects: placed by the song wizard; its loop has
/// harmony variants.
constexpr uint32_t kEntryMadeByWizard = 0x200;
constexpr uint32_t kEntryHarmony = 0x800;
/// Project flag of a slideshow while the wizard generates on it.
constexpr int32_t kProjektSongWizardBusy = 0x100000;

constexpr int kSongWizardInstruments = 32;
constexpr int kSongWizardPatternBars = 1800;
constexpr int32_t kSongWizardFade = 100;

/// String ids of the wizard's messages.
constexpr long kSongNoInstruments = 611;
constexpr long kSongTooManyInstruments = 612;
constexpr long kSongLengthZero = 613;
constexpr long kSongNoWaves = 614;
constexpr long kSongMediumChanged = 2020;

/// The random generator behind every choice of the wizard (tests seed it).
Rand15& SongWizardRandom();

/// How the slideshow takes its tempo from the first loop: the arranger's
/// GuessTempo, registered by the program; until then the tempo a loop
/// brings when it is placed (the document's rule).
using SongTempoGuess = void (*)(ProjektInfo* slideshow, const ProjektInfo* loop);
void SetSongWizardTempoGuess(SongTempoGuess guess);

struct SongWizard {
    SongWizard();

    ProjektInfo* slideshow = nullptr;
    SoundPoolProvider* pool = nullptr;

    std::array<bool, kSongWizardInstruments> instrumentSelected {};
    std::array<ProjektInfo*, kSongWizardInstruments> instrumentSource {};
    std::array<ProjektInfo*, kSongWizardInstruments> instrumentEnding {};
    /// Where the instrument's next loop goes; -1: not set.
    std::array<int32_t, kSongWizardInstruments> instrumentPosition {};
    /// The variation of each bar of the main part (1 .. variationLimit), -1
    /// for a bar not planned yet.
    std::array<int32_t, kSongWizardPatternBars> pattern {};
    int32_t variationLimit = 10;
    int32_t introBars = 0;
    int32_t endingBars = 0;
    int32_t songBars = 0;
    int32_t lengthSeconds = 0;
    int32_t appendVariation = -1;
    bool tempoSet = false;
    bool generated = false;
    bool generating = false;
    bool abortRequested = false;
    bool playing = false;
    bool bounce = false;

    /// The slideshow's tempo and grid before the current operation: the
    /// first loop sets them, and a song undone (Escape) gives them back.
    struct TempoGrid {
        double tempo = 0;
        double gridLength = 0;
        int32_t beatsPerBar = 0;
        int32_t gridDivision = 0;
        int32_t gridSwitch = 0;
        int32_t snapMode = 0;
        int32_t showGrid = 0;
        int32_t timeFormat = 0;
        bool tempoSet = false;
    } savedGrid;

    /// Whether the song ends with an ending of the instrument (the last
    /// object of its track, which an Append removes first).
    std::array<bool, kSongWizardInstruments> endingPlaced {};
    /// The group of the loop each instrument played last in the pass.
    std::array<std::string, kSongWizardInstruments> lastGroup {};
    /// Lets waiting events through during a pass (the dialog sets it).
    std::function<void()> pumpEvents;
    /// Placed objects, for tests and the dialog's status: how many loops the
    /// current pass placed.
    int32_t placedInPass = 0;
};

/// Instruments the wizard uses: those of the current style, at most 32.
int32_t SongInstrumentCount(const SongWizard& wizard);
/// The style table's entry of the current style decides the selection; see
/// the file comment of SongStyleTable.h. Fills `instrumentSelected`.
void SelectDefaultInstruments(SongWizard& wizard);
/// After a Create or Append: the current style's entry goes first in its
/// table with the selected instruments, and the table is written back.
void RememberStyleChoice(SongWizard& wizard);

/// Samples of one bar at the slideshow's tempo; 0 without a tempo.
int32_t SongBarSamples(const ProjektInfo* slideshow);
/// Bars of a loaded loop at its own (stored) tempo.
int32_t LoopBars(const ProjektInfo* slideshow, const ProjektInfo* loop);
/// Bars `seconds` make at the slideshow's tempo; 0 while no tempo is set.
int32_t RequestedBars(const SongWizard& wizard, int64_t seconds);
/// Takes the tempo from a reference loop of a selected instrument when it
/// has none yet; false when none could set it.
bool EstablishTempo(SongWizard& wizard);
/// The main part's bars for the requested length less intros and endings:
/// a multiple of 4, at least 4, at most 1800; 0 when no tempo could be set.
/// Sets `songBars` and the length in seconds the song then has.
int32_t ComputeSongBars(SongWizard& wizard, int32_t introBars, int32_t endingBars);

/// The copy's file name of a loop kept on the hard disk: "<table>_<loop>"
/// with '/', '\\' and ':' turned into '_' and leading dots dropped, so that
/// the copy stays inside the project folder.
std::string HardDiskCopyName(const std::string& tableName, const std::string& loopName);
/// The song length field after a change: digits only, without leading
/// zeros, at most the last 9 digits (999999999 when those are all zeros).
/// `caret` (may be null) keeps its place among the characters kept.
std::string FilterLengthText(const std::string& text, int* caret);

/// Opens a loop file as source project of the slideshow (its hard-disk
/// copy when the pool asks for copies) and prepares it for placing; the
/// first loop gives the slideshow its tempo. Null when it cannot be opened.
ProjektInfo* LoadLoop(SongWizard& wizard, const std::string& instrument, const std::string& loop);
/// Places the loaded `source` on track `track` at `position` (-1: the end
/// of the track's content, not before the marked range) for `length`
/// samples (-1: the whole source). The object, or null.
PlayListEntry* PlaceLoop(SongWizard& wizard, ProjektInfo* source, int32_t track, int32_t position,
    int32_t length, const std::string& path);
/// The track of an instrument: from the fourth track on, the first whose
/// first object comes from a folder of the instrument's name, else the
/// first empty one; tracks with pictures, videos or titles and the tracks
/// in `taken` are passed over. -1 when there is none.
int32_t FindInstrumentTrack(
    const ProjektInfo* slideshow, const std::string& instrument, const std::vector<int32_t>& taken);

/// The checks before a song is made: 0 when it may be made, else the id of
/// the message shown (the medium's loss shows 2020 and gives 2020 unless it
/// came back). Stops playback first.
long ValidateSong(SongWizard& wizard);
/// "Create a new song", "Append to song", "Replace selected instruments"
/// after validation. False when nothing was made (a message said why).
bool CreateSong(SongWizard& wizard);
bool AppendSong(SongWizard& wizard);
bool ReplaceInstruments(SongWizard& wizard);
/// One pass from `startBar` of the pattern (see the file comment).
void GenerateSong(SongWizard& wizard, int32_t startBar);

/// The earliest start and latest end of the wizard's objects; false when it
/// placed none.
bool WizardObjectsExtent(const ProjektInfo* slideshow, int32_t& start, int32_t& end);

} // namespace vistrel
