/*
 * Composes a song from sound pool loops on the slideshow's tracks. CreateSong, AppendSong and
 * ReplaceInstruments prepare what a pass needs in the SongWizard (openers, song length, the
 * variation of each bar, start positions) and hand over to GenerateSong, which places the loops,
 * records one undo step and starts playback. LoadLoop opens each loop, and the first one loaded
 * while `tempoSet` is false also sets the slideshow's tempo, on which the bar counts depend.
 * ValidateSong reports the conditions under which no song can be made.
 */
#include "tempo/SongWizard.h"

#include "editing/DocumentCommandService.h"
#include "editing/PlaceSources.h"
#include "engine/core/EngineState.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"
#include "engine/services/ShellService.h"
#include "engine/services/TempoService.h"
#include "engine/wave/MediaOpen.h"
#include "explorer/SoundPoolCatalog.h"
#include "platform/ui/KeyTracker.h"
#include "platform/ui/Requesters.h"
#include "tempo/SongStyleTable.h"
#include "tempo/SoundPoolProvider.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <filesystem>

namespace vistrel {

namespace {

    namespace fs = std::filesystem;

    constexpr int32_t kUndoCommand = 32968;
    // Instruments go on the fourth track and later ones; the search leaves the first three alone.
    constexpr int32_t kFirstInstrumentTrack = 3;
    constexpr int32_t kPictureKinds = kSampleVideo | kSamplePicture | kSampleVisualEffect | kSampleTitle;

    Rand15 s_random;
    // While null, LoadLoop takes the tempo through CommandSubsystems() instead.
    SongTempoGuess s_tempoGuess = nullptr;

    std::string LowerWizardText(std::string text)
    {
        std::transform(
            text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return text;
    }

    bool EqualNoCase(const std::string& a, const std::string& b) { return LowerWizardText(a) == LowerWizardText(b); }

    bool BeginsWithNoCase(const std::string& text, const char* head)
    {
        return LowerWizardText(text).rfind(LowerWizardText(head), 0) == 0;
    }

    // A random whole number 0 .. n - 1 (0 for n below 1).
    int Pick(int n) { return n > 0 ? s_random.Next() % n : 0; }

    // Without a pool the style is -1, which ValidateSong and the selection functions treat as "no
    // style".
    int Style(SongWizard& w) { return w.pool ? w.pool->GetCurrentStyle() : -1; }

    std::string LoopPath(SongWizard& w, const std::string& instrument, const std::string& loop)
    {
        return w.pool->PoolFolder() + instrument + "/" + loop;
    }

    // The range may have been marked backwards, so its smaller end counts as the start.
    int32_t MarkedStart(const ProjektInfo* p) { return std::min(p->markedRange.start, p->markedRange.end); }

    // Whether the object starts within the marked range (from its start on
    // when the range is empty).
    bool StartsInMarkedRange(const ProjektInfo* p, const PlayListEntry* o)
    {
        int32_t const from = MarkedStart(p);
        int32_t const to = std::max(p->markedRange.start, p->markedRange.end);
        return o->start >= from && (to <= from || o->start < to);
    }

    // Never earlier than the marked start, so an empty track, or one whose objects end before the
    // range, yields the marked start as its free position.
    int32_t TrackContentEnd(const ProjektInfo* p, int32_t track)
    {
        int32_t end = 0;
        for (const PlayListEntry* o = FirstTrackEntry(TrackAt(p, track)); o; o = NextEntry(o))
            end = std::max(end, o->end);
        return std::max(end, MarkedStart(p));
    }

    bool HoldsPictures(const SampleInfo* track)
    {
        for (const PlayListEntry* o = FirstTrackEntry(track); o; o = NextEntry(o))
            if (o->sourceTrack && (o->sourceTrack->sampleFlags & kPictureKinds))
                return true;
        return false;
    }

    // Removes the objects of a track that `remove` picks; true when one went.
    template <typename Rule> bool RemoveObjects(SampleInfo* track, Rule remove)
    {
        bool removed = false;
        for (PlayListEntry* o = FirstTrackEntry(track); o;) {
            // The next object is fetched first, because removal takes `o` out of the list being
            // walked.
            PlayListEntry* next = NextEntry(o);
            if (remove(o)) {
                RemoveObjectFromTrack(track, o);
                removed = true;
            }
            o = next;
        }
        return removed;
    }

    void SaveTempoGrid(SongWizard& w)
    {
        // Must run before a pass can load its first loop, since that load may change the tempo and
        // grid. `tempoSet` is saved along with them, so CreateSong saves before it resets that
        // flag.
        const ProjektInfo* p = w.slideshow;
        w.savedGrid = { p->tempo, p->gridLength, p->beatsPerBar, p->gridDivision, p->gridSwitch, p->snapMode,
            p->showGrid, p->timeFormat, w.tempoSet };
    }

    // The undo command; the tempo and grid the first loop set go back too
    // (undo keeps the grid of an unchanged tempo).
    void SendUndo(SongWizard& w)
    {
        Shell().SendViewCommand(w.slideshow, kUndoCommand);
        ProjektInfo* p = w.slideshow;
        SongWizard::TempoGrid const& g = w.savedGrid;
        // A saved tempo of 0 or less means there is nothing to go back to; the undo command alone
        // then has to do.
        if (g.tempo <= 0)
            return;
        p->tempo = g.tempo;
        p->gridLength = g.gridLength;
        p->beatsPerBar = g.beatsPerBar;
        p->gridDivision = g.gridDivision;
        p->gridSwitch = g.gridSwitch;
        p->snapMode = g.snapMode;
        p->showGrid = g.showGrid;
        p->timeFormat = g.timeFormat;
        w.tempoSet = g.tempoSet;
        UpdateGridDisplay(p);
    }

    // The selected instruments in list order.
    std::vector<int> SelectedInstruments(const SongWizard& w)
    {
        std::vector<int> selected;
        for (int i = 0; i < SongInstrumentCount(w); ++i)
            if (w.instrumentSelected[size_t(i)])
                selected.push_back(i);
        return selected;
    }

    // Chooses one intro (or ending) per selected instrument: the first one
    // with any at random, the others among those of its variation (or of
    // any variation). Gives the longest in bars.
    int32_t ChooseOpeners(SongWizard& w, bool endings)
    {
        auto& chosen = endings ? w.instrumentEnding : w.instrumentSource;
        chosen.fill(nullptr);
        int const style = Style(w);
        int32_t longest = 0;
        // -2 stands for "no variation chosen yet" and lets each name in. -1 is a name without a
        // variation, which fits any choice. If the first pick has variation 3, later instruments
        // draw from names with 3 or without one.
        int variation = -2;
        for (int i : SelectedInstruments(w)) {
            int const count = endings ? w.pool->GetEndingCount(style, i) : w.pool->GetIntroCount(style, i);
            std::vector<std::string> candidates;
            for (int k = 0; k < count; ++k) {
                std::string const name
                    = endings ? w.pool->GetEndingName(style, i, k) : w.pool->GetIntroName(style, i, k);
                std::string group;
                int v = -1;
                w.pool->ParseLoopName(name, group, v);
                if (variation == -2 || v == variation || v == -1)
                    candidates.push_back(name);
            }
            if (candidates.empty())
                continue;
            std::string const name = candidates[size_t(Pick(int(candidates.size())))];
            // The variation is fixed by the name, before the file is opened; a loop that fails to
            // load still binds the instruments after it.
            if (variation == -2) {
                std::string group;
                w.pool->ParseLoopName(name, group, variation);
            }
            std::string const instrument = w.pool->GetInstrumentName(style, i);
            if (ProjektInfo* source = LoadLoop(w, instrument, name)) {
                chosen[size_t(i)] = source;
                longest = std::max(longest, LoopBars(w.slideshow, source));
            }
        }
        return longest;
    }

    void FillPattern(SongWizard& w, int32_t from, int32_t bars)
    {
        // Values run from 1 to variationLimit. Bars beyond the pattern's end are cut off, so a
        // long append cannot write past the array.
        int32_t const end = std::min<int32_t>(from + bars, kSongWizardPatternBars);
        for (int32_t s = from; s < end; ++s)
            w.pattern[size_t(s)] = Pick(w.variationLimit) + 1;
    }

    void PlanVariationLimit(SongWizard& w)
    {
        // The smallest variation count among the selected pattern instruments wins, so that a
        // drawn number is within reach of each of them: counts of 6 and 4 give patterns of 1 to 4.
        // Counts outside 1 to 9 are ignored, and without a usable count the limit stays 10.
        w.variationLimit = 10;
        int const style = Style(w);
        for (int i : SelectedInstruments(w))
            if (w.pool->IsPatternInstrument(style, i)) {
                int const n = w.pool->GetVariationCount(style, i);
                if (n >= 1 && n <= 9)
                    w.variationLimit = std::min(w.variationLimit, n);
            }
    }

    bool PollEscape(SongWizard& w)
    {
        // Events are pumped before the key is asked for, so that a press waiting in the queue is
        // seen. The request sticks until GenerateSong clears it at the start of a pass.
        if (w.pumpEvents)
            w.pumpEvents();
        if (ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE))
            w.abortRequested = true;
        return w.abortRequested;
    }

    // The index of the loop among the instrument's loops, -1 when it is none.
    int SampleIndex(SongWizard& w, int instrument, const std::string& loop)
    {
        int const style = Style(w);
        for (int k = 0, n = w.pool->GetSampleCount(style, instrument); k < n; ++k)
            if (EqualNoCase(w.pool->GetSampleName(style, instrument, k), loop))
                return k;
        return -1;
    }

    bool IsOwnGroup(SongWizard& w, int instrument, const std::string& group)
    {
        // Compares the group parsed from each of the instrument's loops. GenerateSong uses the
        // answer to decide whether a part can be continued with follow-ups.
        int const style = Style(w);
        for (int k = 0, n = w.pool->GetSampleCount(style, instrument); k < n; ++k) {
            std::string g;
            int v = -1;
            w.pool->ParseLoopName(w.pool->GetSampleName(style, instrument, k), g, v);
            if (EqualNoCase(g, group))
                return true;
        }
        return false;
    }

} // namespace

Rand15& SongWizardRandom() { return s_random; }

void SetSongWizardTempoGuess(SongTempoGuess guess) { s_tempoGuess = guess; }

SongWizard::SongWizard()
{
    // -1 marks a position not yet known and a bar without a variation. AppendSong finds the end of
    // the planned bars by that value, so 0 would not do.
    instrumentPosition.fill(-1);
    pattern.fill(-1);
}

int32_t SongInstrumentCount(const SongWizard& w)
{
    if (!w.pool)
        return 0;
    // Clamped to the size of the per-instrument arrays; the loops over instruments index them
    // without a further check.
    return std::clamp(w.pool->GetInstrumentCount(w.pool->GetCurrentStyle()), 0, kSongWizardInstruments);
}

void SelectDefaultInstruments(SongWizard& w)
{
    w.instrumentSelected.fill(false);
    int const style = Style(w);
    int const count = SongInstrumentCount(w);
    if (style < 0 || count == 0)
        return;
    // A remembered entry for the style decides alone. Without one, instruments are taken in pool
    // order, leaving out those with the prefixes tested below, until as many are selected as the
    // slideshow has tracks.
    std::vector<std::string> const entries = SplitStyleEntries(ReadStyleTable(w.pool->GetStyleTableName()));
    int const entry = FindStyleEntry(entries, w.pool->GetStyleName(style));
    if (entry >= 0) {
        std::vector<std::string> const names = StyleEntryInstruments(entries[size_t(entry)]);
        for (int i = 0; i < count; ++i) {
            std::string const name = w.pool->GetInstrumentName(style, i);
            w.instrumentSelected[size_t(i)] = std::any_of(
                names.begin(), names.end(), [&](const std::string& n) { return EqualNoCase(n, name); });
        }
    } else {
        int32_t const tracks = w.slideshow ? w.slideshow->trackCount : 0;
        int32_t selected = 0;
        for (int i = 0; i < count; ++i) {
            std::string const name = w.pool->GetInstrumentName(style, i);
            if (BeginsWithNoCase(name, "FX") || BeginsWithNoCase(name, "VIP") || BeginsWithNoCase(name, "ZKT")
                || BeginsWithNoCase(name, "TQB"))
                continue;
            if (selected < tracks) {
                w.instrumentSelected[size_t(i)] = true;
                ++selected;
            }
        }
    }
    // Also catches a remembered entry whose names no longer occur in this style: the first
    // instrument is then selected, so the wizard does not open with an empty choice.
    if (std::none_of(w.instrumentSelected.begin(), w.instrumentSelected.end(), [](bool b) { return b; }))
        w.instrumentSelected[0] = true;
}

void RememberStyleChoice(SongWizard& w)
{
    int const style = Style(w);
    std::string const table = w.pool ? w.pool->GetStyleTableName() : std::string();
    if (style < 0 || table.empty())
        return;
    std::vector<std::string> names;
    for (int i : SelectedInstruments(w))
        names.push_back(w.pool->GetInstrumentName(style, i));
    // The table is read again right before writing, so the entries of the other styles are carried
    // over from the stored text.
    WriteStyleTable(table, PutStyleEntryFirst(ReadStyleTable(table), w.pool->GetStyleName(style), names));
}

int32_t SongBarSamples(const ProjektInfo* p)
{
    if (!p || p->tempo <= 0)
        return 0;
    // A bar is four beats, so it lasts 240 / tempo seconds: at 120 BPM and 44100 Hz that is 2
    // seconds or 88200 samples. Without a tempo the result is 0, which callers must not divide by.
    return int32_t(std::lround(240.0 * p->rate / p->tempo));
}

int32_t LoopBars(const ProjektInfo* slideshow, const ProjektInfo* loop)
{
    if (!loop || loop->rate <= 0)
        return 0;
    // The tempo stored in the loop's description comes first, then its project's, then the
    // slideshow's. LoadLoop overwrites the project's tempo, so the description is the one that
    // keeps the loop's own value.
    double tempo = loop->loopDescription.tempo > 0 ? double(loop->loopDescription.tempo) : loop->tempo;
    if (tempo <= 0 && slideshow)
        tempo = slideshow->tempo;
    // Rounded to whole bars: 176400 samples at 44100 Hz are 4 seconds, at 120 BPM 2 bars. A loop
    // shorter than half a bar gives 0, so GenerateSong raises its result to at least 1.
    return int32_t(std::lround(double(loop->length) / loop->rate / 60.0 * tempo * 0.25));
}

int32_t RequestedBars(const SongWizard& w, int64_t seconds)
{
    if (!w.tempoSet || !w.slideshow)
        return 0;
    // 60 seconds at 120 BPM are 30 bars. The cap below keeps the conversion to 32 bits in range
    // for very long requests.
    double const bars = std::round(double(seconds) / 60.0 * w.slideshow->tempo * 0.25);
    return int32_t(std::min(bars, double(INT32_MAX / 2)));
}

bool EstablishTempo(SongWizard& w)
{
    if (w.tempoSet)
        return true;
    if (!w.pool || !w.slideshow)
        return false;
    int const style = Style(w);
    std::vector<int> order;
    for (int i : SelectedInstruments(w))
        if (w.pool->GetReferenceCount(style, i) > 0)
            order.push_back(i);
    // Loading a reference loop sets the tempo as a side effect of LoadLoop. Each instrument is
    // erased before its try, so the loop ends even when no file opens; the result is then false.
    while (!order.empty() && !w.tempoSet) {
        size_t const k = size_t(Pick(int(order.size())));
        int const i = order[k];
        order.erase(order.begin() + std::ptrdiff_t(k));
        std::string const loop
            = w.pool->GetReferenceName(style, i, Pick(w.pool->GetReferenceCount(style, i)));
        LoadLoop(w, w.pool->GetInstrumentName(style, i), loop);
    }
    return w.tempoSet;
}

int32_t ComputeSongBars(SongWizard& w, int32_t introBars, int32_t endingBars)
{
    if (!EstablishTempo(w))
        return 0;
    // The intro and ending count toward the requested length. 70 seconds at 120 BPM are 35 bars;
    // with 4 intro and 2 ending bars 29 remain, rounded to 7 x 4 = 28.
    int32_t const main = std::max(0, RequestedBars(w, w.lengthSeconds) - introBars - endingBars);
    int32_t bars = 4 * int32_t(std::lround(main * 0.25));
    // The pattern holds 1800 bars: a longer main part would run past it.
    w.songBars = std::clamp(bars, 4, kSongWizardPatternBars);
    // The requested length is replaced by the one the rounded bars really take: in the example
    // above 34 bars of 2 seconds, so 68. Callers that still need the request must copy it before
    // calling.
    w.lengthSeconds
        = int32_t(std::lround(60.0 / (w.slideshow->tempo * 0.25) * (introBars + w.songBars + endingBars)));
    return w.songBars;
}

std::string HardDiskCopyName(const std::string& tableName, const std::string& loopName)
{
    // Separators and colons turn into '_', so the copy is one plain file name directly in the
    // target folder: table "T" and loop "Drums\A1.wav" give "T_Drums_A1.wav". Leading dots are
    // dropped as well.
    std::string name = tableName + "_" + loopName;
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':')
            c = '_';
    size_t dots = 0;
    while (dots < name.size() && name[dots] == '.')
        ++dots;
    name.erase(0, dots);
    return name.empty() ? std::string("_") : name;
}

std::string FilterLengthText(const std::string& text, int* caret)
{
    // Keeps the digits and moves the caret with them: `kept` counts the digits left of the caret
    // and shrinks with each one removed before it. "0012a" with the caret at the end becomes "12"
    // with the caret at 2.
    std::string digits;
    int kept = 0;
    int const at = caret ? *caret : int(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            digits += text[i];
            if (int(i) < at)
                ++kept;
        }
    size_t zeros = 0;
    while (zeros < digits.size() && digits[zeros] == '0')
        ++zeros;
    // A field of just zeros keeps one of them: "000" becomes "0" instead of an empty text.
    if (zeros == digits.size() && !digits.empty() && digits.size() <= 9)
        zeros = digits.size() - 1;
    // At most nine digits stay, which fit a 32-bit number. Of a longer entry the last nine count:
    // "12345678901" becomes "345678901". If those are all zeros, as for "1000000000", the text
    // becomes 999999999 with the caret at its end.
    if (digits.size() - zeros > 9 || (zeros == digits.size() && digits.size() > 9)) {
        std::string last = digits.substr(digits.size() - 9);
        size_t z = 0;
        while (z < last.size() && last[z] == '0')
            ++z;
        kept -= int(digits.size() - 9) + int(z);
        if (z == last.size())
            kept = 9;
        digits = z == last.size() ? std::string("999999999") : last.substr(z);
    } else {
        digits.erase(0, zeros);
        kept -= int(zeros);
    }
    if (caret)
        *caret = std::clamp(kept, 0, int(digits.size()));
    return digits;
}

ProjektInfo* LoadLoop(SongWizard& w, const std::string& instrument, const std::string& loop)
{
    // Returns null for whatever cannot be used, and callers skip that loop. The tempo is touched
    // just once the file has opened as a wave of nonzero length, so a bad file cannot decide it.
    if (!w.pool || !w.slideshow || loop.empty())
        return nullptr;
    std::string path = LoopPath(w, instrument, loop);
    if (w.pool->CopyToHardDisk()) {
        // The copy keeps the loop's name inside the project folder.
        std::error_code ec;
        fs::path const folder = Settings().ExportDirectory.empty() ? fs::temp_directory_path(ec)
                                                                   : fs::path(Settings().ExportDirectory);
        fs::path const copy
            = folder / HardDiskCopyName(w.pool->GetStyleTableName(), instrument + "\\" + loop);
        // Asking for the size also tests whether the source can be reached; when it cannot, an
        // earlier copy is not used either.
        auto const size = fs::file_size(path, ec);
        if (ec)
            return nullptr;
        std::error_code sameEc;
        // An existing copy of the same size is taken as the same loop and not copied again. The
        // contents are not compared.
        if (!(fs::is_regular_file(copy, sameEc) && fs::file_size(copy, sameEc) == size)) {
            fs::create_directories(folder, ec);
            if (!fs::copy_file(path, copy, fs::copy_options::overwrite_existing, ec))
                return nullptr;
        }
        path = copy.string();
    }
    // A project already open for this file at another tempo is not to be reused, since the tempo
    // assignment at the end would change it.
    ProjektInfo* open = FindOpenProjektForFile(path);
    bool const mayReuse = !(open && open->tempo != w.slideshow->tempo);
    ProjektInfo* source = LoadMediaFile(path, w.slideshow, mayReuse, 0);
    if (!source || source->kind != kProjektWave || source->length <= 0)
        return nullptr;
    if (Engine())
        Engine()->activeSourceProjekt = source;
    source->currentRange = nullptr;
    source->markedRange.start = 0;
    source->markedRange.end = source->length;
    // The first loop opened for a song sets the slideshow's tempo, and later loops follow it. This
    // has to come before the source takes over that tempo below.
    if (!w.tempoSet) {
        if (s_tempoGuess)
            s_tempoGuess(w.slideshow, source);
        else
            CommandSubsystems().TakeTempoFromLoop(w.slideshow, source);
        UpdateGridDisplay(w.slideshow);
        w.tempoSet = true;
    }
    source->tempo = w.slideshow->tempo;
    return source;
}

PlayListEntry* PlaceLoop(SongWizard& w, ProjektInfo* source, int32_t track, int32_t position, int32_t length,
    const std::string& path)
{
    if (!source || !w.slideshow || track < 0 || track >= w.slideshow->trackCount)
        return nullptr;
    // A negative position means "after what the track holds", a negative length the whole loop.
    if (position < 0)
        position = TrackContentEnd(w.slideshow, track);
    if (Engine())
        Engine()->activeSourceProjekt = source;
    source->currentRange = nullptr;
    source->markedRange.start = 0;
    // InsertSourceObject has no length parameter; the part to place is marked in the source
    // instead. A length beyond the loop's end is cut to the loop.
    source->markedRange.end = length >= 0 ? std::min(length, source->length) : source->length;
    PlayListEntry* o = InsertSourceObject(
        w.slideshow, position, track, 0xffffff, 0, 0, nullptr, path.c_str(), kInsertUpdateLength);
    // The full range is marked again before the result is checked, so a failed insert does not
    // leave the source shortened for its next placement.
    source->markedRange.end = source->length;
    if (!o)
        return nullptr;
    // CreateSong finds the objects it may remove by this flag, and WizardObjectsExtent measures
    // the song by it. An object without it would be left behind by the next CreateSong.
    o->flags2 |= kEntryMadeByWizard;
    o->fadeIn = kSongWizardFade;
    o->fadeOut = kSongWizardFade;
    o->sourceTempo = float(source->tempo);
    if (w.pool && w.pool->HasHarmonies(path)) {
        std::string label = source->cdVolumeLabel;
        LoadHarmonyTable(path, &label);
        o->flags2 |= kEntryHarmony;
    }
    ++w.placedInPass;
    return o;
}

int32_t FindInstrumentTrack(
    const ProjektInfo* p, const std::string& instrument, const std::vector<int32_t>& taken)
{
    if (!p)
        return -1;
    // `taken` holds the tracks given to other instruments in the same walk, so two instruments do
    // not share one. Callers must go through the instruments in the same order to get the same
    // tracks again.
    auto const usable = [&](int32_t t) {
        return std::find(taken.begin(), taken.end(), t) == taken.end() && !HoldsPictures(TrackAt(p, t));
    };
    // A track already in use by the instrument is preferred, recognised by the folder name of its
    // first object. That is how an appended part lands on the tracks of the song before it.
    for (int32_t t = kFirstInstrumentTrack; t < p->trackCount; ++t) {
        const PlayListEntry* first = FirstTrackEntry(TrackAt(p, t));
        std::string folder;
        if (first && usable(t) && GetParentFolderName(Tempo().GetObjectName(first), folder, 0)
            && EqualNoCase(folder, instrument))
            return t;
    }
    // Otherwise the first empty track is used; -1 means the instrument has no place.
    for (int32_t t = kFirstInstrumentTrack; t < p->trackCount; ++t)
        if (!FirstTrackEntry(TrackAt(p, t)) && usable(t))
            return t;
    return -1;
}

long ValidateSong(SongWizard& w)
{
    if (Audio().IsPlaying())
        Audio().StopPlayback();
    w.playing = false;
    // Without a pool, slideshow or style the result is -1 and no message appears. 0 means a song
    // can be made; other values are the message already shown.
    if (!w.pool || !w.slideshow || Style(w) < 0)
        return -1;
    int32_t selected = 0;
    for (int i = 0; i < kSongWizardInstruments; ++i)
        selected += w.instrumentSelected[size_t(i)] ? 1 : 0;
    // Each instrument needs a track of its own from the fourth on: an
    // instrument without one would be left out of the song unsaid.
    std::vector<int32_t> taken;
    bool placeable = true;
    int const style = Style(w);
    for (int i : SelectedInstruments(w)) {
        int32_t const t = FindInstrumentTrack(w.slideshow, w.pool->GetInstrumentName(style, i), taken);
        // A -1 pushed into the list does no harm, because no track has that index.
        placeable = placeable && t >= 0;
        taken.push_back(t);
    }
    long id = 0;
    if (selected > w.slideshow->trackCount || (selected > 0 && !placeable))
        id = kSongTooManyInstruments;
    else if (selected == 0)
        id = kSongNoInstruments;
    else if (w.lengthSeconds <= 0)
        id = kSongLengthZero;
    else if (!w.pool->IsMediumPresent())
        id = kSongMediumChanged;
    if (id)
        MessageBoxId(id, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    // The retry comes after the message has been closed, which gives the user time to put the
    // medium back.
    if (id == kSongMediumChanged)
        w.pool->RetryMedium();
    return id;
}

bool CreateSong(SongWizard& w)
{
    ProjektInfo* p = w.slideshow;
    // Order matters from here on: the grid is saved before `tempoSet` is cleared, and the old
    // objects go before tracks and positions are worked out, or the new song would start behind
    // the old one.
    SaveTempoGrid(w);
    PlanVariationLimit(w);
    for (int32_t t = 0; t < p->trackCount; ++t)
        RemoveObjects(TrackAt(p, t), [&](const PlayListEntry* o) {
            return (o->flags2 & kEntryMadeByWizard) && StartsInMarkedRange(p, o);
        });
    w.instrumentPosition.fill(-1);
    w.endingPlaced.fill(false);
    w.tempoSet = false;
    // The openers are chosen before the length is computed: loading them may set the tempo, and
    // their bars are taken off the main part.
    w.introBars = ChooseOpeners(w, false);
    w.endingBars = ChooseOpeners(w, true);
    bool const openers
        = std::any_of(w.instrumentSource.begin(), w.instrumentSource.end(), [](auto* s) { return s; })
        || std::any_of(w.instrumentEnding.begin(), w.instrumentEnding.end(), [](auto* s) { return s; });
    w.songBars = ComputeSongBars(w, w.introBars, w.endingBars);
    if (w.songBars == 0 && openers) {
        w.instrumentSource.fill(nullptr);
        w.instrumentEnding.fill(nullptr);
        w.introBars = w.endingBars = 0;
        w.songBars = ComputeSongBars(w, 0, 0);
    }
    if (w.songBars == 0) {
        MessageBoxId(kSongNoWaves, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        // The removals above are recorded as an undo step first, so that the undo command takes
        // back those and not something the user did earlier.
        CreateUndoProjekt(p);
        SendUndo(w);
        return false;
    }
    // Just the song's bars are filled; the -1 behind them tells AppendSong where to go on.
    w.pattern.fill(-1);
    FillPattern(w, 0, w.songBars);
    RememberStyleChoice(w);
    GenerateSong(w, 0);
    return true;
}

bool AppendSong(SongWizard& w)
{
    if (!w.generated)
        return CreateSong(w);
    ProjektInfo* p = w.slideshow;
    SaveTempoGrid(w);
    PlanVariationLimit(w);
    int const style = Style(w);
    std::vector<int32_t> taken;
    for (int i : SelectedInstruments(w)) {
        // The old ending must go, so that the song can continue in its place. Instruments that had
        // none keep their objects.
        if (!w.endingPlaced[size_t(i)])
            continue;
        w.endingPlaced[size_t(i)] = false;
        int32_t const t = FindInstrumentTrack(p, w.pool->GetInstrumentName(style, i), taken);
        if (t < 0)
            continue;
        taken.push_back(t);
        SampleInfo* track = TrackAt(p, t);
        PlayListEntry* last = nullptr;
        for (PlayListEntry* o = FirstTrackEntry(track); o; o = NextEntry(o))
            if (!last || o->start >= last->start)
                last = o;
        if (!last)
            continue;
        // Objects linked to the ending are removed from the other tracks too. A link of 0 means
        // unlinked and must be skipped, or each unlinked object would go.
        int32_t const link = last->linkId;
        RemoveObjectFromTrack(track, last);
        if (link)
            for (int32_t k = 0; k < p->trackCount; ++k)
                RemoveObjects(TrackAt(p, k), [&](const PlayListEntry* o) { return o->linkId == link; });
    }
    w.instrumentSource.fill(nullptr);
    w.introBars = 0;
    w.endingBars = ChooseOpeners(w, true);
    // ComputeSongBars replaces the length by that of the new part, so the old value is kept and
    // added afterwards. 60 seconds at 120 BPM without an ending give 30 bars, rounded to 32, so 64
    // seconds, and the sum becomes 124.
    int32_t const before = w.lengthSeconds;
    w.songBars = ComputeSongBars(w, 0, w.endingBars);
    if (w.songBars == 0) {
        MessageBoxId(kSongNoWaves, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        return false;
    }
    w.lengthSeconds = before + w.lengthSeconds;
    // The instruments start the new part together, at the latest end found on their tracks, even
    // if some of them stopped earlier.
    int32_t latest = MarkedStart(p);
    taken.clear();
    for (int i : SelectedInstruments(w)) {
        int32_t const t = FindInstrumentTrack(p, w.pool->GetInstrumentName(style, i), taken);
        if (t >= 0) {
            taken.push_back(t);
            latest = std::max(latest, TrackContentEnd(p, t));
        }
    }
    w.instrumentPosition.fill(latest);
    // Looks for the first bar without a variation, which is where the earlier passes stopped
    // planning.
    int32_t first = 0;
    while (first < kSongWizardPatternBars && w.pattern[size_t(first)] != -1)
        ++first;
    if (first >= kSongWizardPatternBars) {
        // The pattern is full: the appended bars take up its variations again.
        first = 0;
    } else {
        // A variation chosen by the caller applies to the first new bar; the rest are drawn at
        // random. That bar is set here, hence one bar less for FillPattern.
        w.pattern[size_t(first)] = w.appendVariation >= 1 ? w.appendVariation : Pick(w.variationLimit) + 1;
        FillPattern(w, first + 1, w.songBars - 1);
    }
    RememberStyleChoice(w);
    GenerateSong(w, first);
    return true;
}

bool ReplaceInstruments(SongWizard& w)
{
    if (!w.generated)
        return CreateSong(w);
    ProjektInfo* p = w.slideshow;
    SaveTempoGrid(w);
    // The pattern itself is left as it is, so the new instruments follow the same sequence of
    // variations as the song they join.
    PlanVariationLimit(w);
    int const style = Style(w);
    w.songBars = ComputeSongBars(w, w.introBars, w.endingBars);
    if (w.songBars == 0) {
        MessageBoxId(kSongNoWaves, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        return false;
    }
    std::vector<int32_t> taken;
    int32_t begin = INT32_MAX;
    for (int i : SelectedInstruments(w)) {
        int32_t const t = FindInstrumentTrack(p, w.pool->GetInstrumentName(style, i), taken);
        if (t < 0)
            continue;
        taken.push_back(t);
        // The earliest start is noted before the objects are removed, because afterwards it could
        // no longer be read from the track. The removal takes each object that starts in the
        // range, not just those made by the wizard.
        for (const PlayListEntry* o = FirstTrackEntry(TrackAt(p, t)); o; o = NextEntry(o))
            if (StartsInMarkedRange(p, o))
                begin = std::min(begin, o->start);
        RemoveObjects(TrackAt(p, t), [&](const PlayListEntry* o) { return StartsInMarkedRange(p, o); });
    }
    int32_t start = 0;
    int32_t end = 0;
    // Wizard objects on the remaining tracks count too, so the replacement lines up with the start
    // of the song. If nothing is found, -1 lets GenerateSong choose. When intros are placed,
    // GenerateSong sets these positions anew.
    if (WizardObjectsExtent(p, start, end))
        begin = std::min(begin, start);
    w.instrumentPosition.fill(begin == INT32_MAX ? -1 : begin);
    GenerateSong(w, 0);
    return true;
}

void GenerateSong(SongWizard& w, int32_t startBar)
{
    ProjektInfo* p = w.slideshow;
    if (!p || !w.pool)
        return;
    int const style = Style(w);
    // The slideshow flag is raised for the length of the pass and cleared before the undo step is
    // made. Apart from the check above there is no early return, so both marks are taken back on
    // an abort as well.
    w.generating = true;
    w.abortRequested = false;
    w.placedInPass = 0;
    p->projektFlags |= kProjektSongWizardBusy;
    // A press before the pass does not count.
    ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE);

    int32_t const bar = SongBarSamples(p);
    int const count = SongInstrumentCount(w);
    std::array<int32_t, kSongWizardInstruments> track {};
    // An instrument that gets no track keeps -1 and is skipped in each stage below.
    track.fill(-1);
    std::vector<int32_t> taken;
    for (int i : SelectedInstruments(w)) {
        track[size_t(i)] = FindInstrumentTrack(p, w.pool->GetInstrumentName(style, i), taken);
        if (track[size_t(i)] >= 0)
            taken.push_back(track[size_t(i)]);
    }

    // Where the pass begins: after what the instruments' tracks hold.
    int32_t base = MarkedStart(p);
    for (int i : SelectedInstruments(w)) {
        if (track[size_t(i)] >= 0)
            base = std::max(base, TrackContentEnd(p, track[size_t(i)]));
    }
    bool const intros
        = std::any_of(w.instrumentSource.begin(), w.instrumentSource.end(), [](auto* s) { return s; });
    if (intros) {
        // Intros are aligned at their end, so that the instruments enter the main part together.
        // With 4 intro bars of 88200 samples from 0 the end is 352800; a 2-bar intro of 176400
        // samples therefore starts at 176400.
        int32_t const e = base + w.introBars * bar;
        for (int i : SelectedInstruments(w)) {
            ProjektInfo* intro = w.instrumentSource[size_t(i)];
            if (!intro || track[size_t(i)] < 0)
                continue;
            int32_t const length = std::min(intro->length, e - base);
            PlaceLoop(w, intro, track[size_t(i)], e - length, length, intro->mediaFile);
        }
        w.instrumentPosition.fill(e);
        base = e;
    } else {
        // Positions handed over by AppendSong or ReplaceInstruments are kept, and just the unknown
        // ones are filled. `base` then becomes the earliest of them, the point from which silent
        // bars are counted.
        for (int i = 0; i < kSongWizardInstruments; ++i)
            if (w.instrumentPosition[size_t(i)] < 0)
                w.instrumentPosition[size_t(i)] = base;
        base = *std::min_element(w.instrumentPosition.begin(), w.instrumentPosition.end());
    }

    // Per instrument: `current` is the group a pattern instrument is playing, or the loop name for
    // others; `repeats` is how many more loops may follow it; `nextFree` is the song bar where its
    // next loop is due.
    std::array<std::string, kSongWizardInstruments> current {};
    std::array<int32_t, kSongWizardInstruments> nextFree {};
    std::array<int32_t, kSongWizardInstruments> repeats {};
    w.lastGroup.fill(std::string());

    for (int32_t m = 0; m < w.songBars && !w.abortRequested; ++m) {
        // Going bar by bar across the instruments lets a variation spread by one loop reach the
        // others that become free later. Escape is polled before each instrument, since loading
        // can take a while.
        for (int i = 0; i < count && !PollEscape(w); ++i) {
            if (!w.instrumentSelected[size_t(i)] || nextFree[size_t(i)] > m || track[size_t(i)] < 0)
                continue;
            std::string const instrument = w.pool->GetInstrumentName(style, i);
            // The pattern index wraps at its end, so an appended part can run over it. A bar still
            // at -1 gets a variation drawn on the spot.
            int32_t const s = (startBar + m) % kSongWizardPatternBars;
            int32_t const v = w.pattern[size_t(s)] == -1 ? Pick(w.variationLimit) + 1 : w.pattern[size_t(s)];
            bool const pattern = w.pool->IsPatternInstrument(style, i);
            std::string loop;
            if (m == 0 && intros && w.instrumentSource[size_t(i)]) {
                // The main part opens with the intro's group.
                std::string const group
                    = w.pool->GetGroupName(style, w.instrumentSource[size_t(i)]->mediaFile);
                // Looks in the bar's variation for a part whose name contains the intro's group.
                // If none does, the normal choice below takes over.
                for (int k = 0, n = w.pool->GetPartCount(style, i, v); k < n && loop.empty(); ++k) {
                    std::string const part = w.pool->GetPartName(style, i, v, k);
                    if (!group.empty() && LowerWizardText(part).find(LowerWizardText(group)) != std::string::npos)
                        loop = part;
                }
                if (!loop.empty()) {
                    int dummy = -1;
                    w.pool->ParseLoopName(loop, current[size_t(i)], dummy);
                    int const index = SampleIndex(w, i, loop);
                    repeats[size_t(i)] = index >= 0 ? w.pool->GetRepeatCount(style, i, index) : 0;
                    // Follow-ups of other instruments are looked up by loop name instead of group,
                    // so the parsed group is replaced.
                    if (!pattern)
                        current[size_t(i)] = loop;
                }
            }
            if (loop.empty() && pattern) {
                // A freshly picked part of an own group gets 4, and each placement takes one off.
                // The picked part and three follow-ups thus play before a new part is drawn. A
                // foreign group gets 0 and is replaced at the next turn.
                if (repeats[size_t(i)] > 0)
                    loop = w.pool->GetFollowUp(style, i, current[size_t(i)], v);
                if (loop.empty() || repeats[size_t(i)] <= 0) {
                    loop = w.pool->GetPartName(style, i, v, Pick(w.pool->GetPartCount(style, i, v)));
                    int dummy = -1;
                    w.pool->ParseLoopName(loop, current[size_t(i)], dummy);
                    repeats[size_t(i)] = IsOwnGroup(w, i, current[size_t(i)]) ? 4 : 0;
                }
            } else if (loop.empty()) {
                if (repeats[size_t(i)] <= 0) {
                    int const samples = w.pool->GetSampleCount(style, i);
                    // Loops without a repeat count cannot open a run, so others are tried at
                    // random. The 32 tries bound the search when the instrument has none with a
                    // count.
                    for (int tries = 0; tries < 32 && samples > 0; ++tries) {
                        int const k = Pick(samples);
                        if (int const r = w.pool->GetRepeatCount(style, i, k); r > 0) {
                            current[size_t(i)] = w.pool->GetSampleName(style, i, k);
                            repeats[size_t(i)] = r;
                            break;
                        }
                    }
                }
                // Follow-ups are gathered across variation numbers 0 to 31 instead of the bar's
                // own, and one is drawn. If there are none, the instrument stays silent.
                std::vector<std::string> followUps;
                for (int k = 0; k < 32; ++k)
                    if (std::string f = w.pool->GetFollowUp(style, i, current[size_t(i)], k); !f.empty())
                        followUps.push_back(f);
                if (!followUps.empty())
                    loop = followUps[size_t(Pick(int(followUps.size())))];
            }

            if (!loop.empty() && v >= 1) {
                // Counted before loading, so a run whose file does not open still comes to its
                // end.
                --repeats[size_t(i)];
                ProjektInfo* source = LoadLoop(w, instrument, loop);
                int32_t bars = source ? std::max(1, LoopBars(p, source)) : 0;
                int32_t length = -1;
                // The loop would run past the main part. With 16 bars, 14 of them filled, a 4-bar
                // loop has room for 2: a part of the same variation with 1 or 2 bars is preferred,
                // otherwise the loop is cut to 2 bars.
                if (source && nextFree[size_t(i)] + bars > w.songBars) {
                    int32_t const room = w.songBars - nextFree[size_t(i)];
                    std::vector<std::string> fitting;
                    for (int k = 0, n = w.pool->GetPartCount(style, i, v); k < n; ++k) {
                        std::string const part = w.pool->GetPartName(style, i, v, k);
                        // The bars of a candidate are known just from its opened file, so each
                        // part is loaded to be measured.
                        ProjektInfo* candidate = LoadLoop(w, instrument, part);
                        if (candidate && LoopBars(p, candidate) >= 1 && LoopBars(p, candidate) <= room)
                            fitting.push_back(part);
                    }
                    if (!fitting.empty()) {
                        loop = fitting[size_t(Pick(int(fitting.size())))];
                        source = LoadLoop(w, instrument, loop);
                        bars = source ? std::max(1, LoopBars(p, source)) : 0;
                    } else {
                        bars = room;
                        length = room * bar;
                    }
                }
                // A loop that does not open leaves the bar to the next try.
                if (!source)
                    continue;
                std::string const path = LoopPath(w, instrument, loop);
                PlayListEntry* o = PlaceLoop(w, source, track[size_t(i)], w.instrumentPosition[size_t(i)],
                    length >= 0 ? length : bars * bar, path);
                if (!o)
                    continue;
                // The next loop joins where this object really ends; `nextFree` moves on by whole
                // bars in the same step. After a failed placement both stay, so the next try fills
                // the same spot.
                w.instrumentPosition[size_t(i)] = o->end;
                std::string group;
                int dummy = -1;
                w.pool->ParseLoopName(loop, group, dummy);
                w.lastGroup[size_t(i)] = group;
                // A loop longer than a bar stamps its variation on the bars it covers. At bar 4
                // with 4 bars it sets 5 to 7, so instruments that become free there match it.
                if (pattern)
                    for (int32_t k = s + 1; k < s + bars && k < kSongWizardPatternBars; ++k)
                        w.pattern[size_t(k)] = v;
                nextFree[size_t(i)] += bars;
            } else {
                // Silent up to the next bar of another variation.
                int32_t k = m + 1;
                // With variation 3 planned for bars 4 and 5 and 5 for bar 6, an instrument silent
                // at bar 4 is due again at bar 6. Its position is counted from `base`, because
                // there is no object end to join.
                while (k < w.songBars && w.pattern[size_t((startBar + k) % kSongWizardPatternBars)] == v)
                    ++k;
                w.instrumentPosition[size_t(i)] = base + k * bar;
                nextFree[size_t(i)] = k;
            }
        }
    }

    if (!w.abortRequested) {
        for (int i : SelectedInstruments(w)) {
            if (track[size_t(i)] < 0)
                continue;
            std::string const instrument = w.pool->GetInstrumentName(style, i);
            // The ending that belongs to the group played last is preferred: for group "Beat1" the
            // name "beat1end.wav", ignoring case. Without a match the ending chosen before the
            // pass is used.
            std::string const wanted = LowerWizardText(w.lastGroup[size_t(i)] + "end.wav");
            ProjektInfo* ending = nullptr;
            std::string path;
            for (int k = 0, n = w.pool->GetEndingCount(style, i); k < n && !w.lastGroup[size_t(i)].empty();
                 ++k)
                if (std::string const name = w.pool->GetEndingName(style, i, k); LowerWizardText(name) == wanted) {
                    ending = LoadLoop(w, instrument, name);
                    path = LoopPath(w, instrument, name);
                    break;
                }
            if (!ending && (ending = w.instrumentEnding[size_t(i)]))
                path = ending->mediaFile;
            // AppendSong relies on this flag to know whether the last object of the track is an
            // ending it has to remove.
            w.endingPlaced[size_t(i)]
                = ending && PlaceLoop(w, ending, track[size_t(i)], w.instrumentPosition[size_t(i)], -1, path);
        }
    }

    w.generated = true;
    int32_t start = 0;
    int32_t end = 0;
    bool const any = WizardObjectsExtent(p, start, end);
    // Rounded up to whole bars: 2700000 samples with bars of 88200 count as 31 bars, 62 seconds at
    // 120 BPM.
    if (any && bar > 0)
        w.lengthSeconds = int32_t(std::lround(double((end - start + bar - 1) / bar) * 240.0 / p->tempo));
    Shell().RedrawProjekt(p);
    p->projektFlags &= ~kProjektSongWizardBusy;
    ++p->changeCounter;
    // The undo step is made for a failed pass as well, so that the undo command below has this
    // pass to take back.
    CreateUndoProjekt(p);
    if (!any || w.abortRequested) {
        // Nothing made, or stopped by Escape: back to the state before.
        SendUndo(w);
    } else {
        // The range now covers the song, so a following CreateSong or ReplaceInstruments finds its
        // objects in it. An end the user marked further out is kept.
        p->markedRange.start = start;
        p->markedRange.end = std::max(end, std::max(p->markedRange.start, p->markedRange.end));
    }
    w.generating = false;
    if (!w.abortRequested && any) {
        Audio().StartPlayback(p, false);
        w.playing = Audio().IsPlaying();
    }
}

bool WizardObjectsExtent(const ProjektInfo* p, int32_t& start, int32_t& end)
{
    // Looks at each track regardless of the marked range. When nothing is found both bounds are 0
    // and the result is false, so callers have to test it before using them.
    bool any = false;
    start = INT32_MAX;
    end = 0;
    for (int32_t t = 0; p && t < p->trackCount; ++t)
        for (const PlayListEntry* o = FirstTrackEntry(TrackAt(p, t)); o; o = NextEntry(o))
            if (o->flags2 & kEntryMadeByWizard) {
                any = true;
                start = std::min(start, o->start);
                end = std::max(end, o->end);
            }
    if (!any)
        start = 0;
    return any;
}

} // namespace vistrel
