/*
 * Keeps the sorted list of known title presets and moves looks between presets and title objects.
 * Scanning a folder and saving a preset both end in InsertSorted, which keeps one entry per
 * version and description; the list is reached under its lock and handed out only as copies.
 * ApplyPresetToTitle changes the title record and text, recolours the text when the background
 * switched, gives the title a project of its own and renders it last. SaveTitleAsPreset goes the
 * other way.
 */
#include "video/titles/TitlePresetList.h"

#include "engine/core/Exceptions.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Projects.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "platform/Text.h"
#include "video/VideoFields.h"
#include "video/titles/RichText.h"
#include "video/titles/TitleProjects.h"
#include "video/titles/TitleRecord.h"
#include "video/titles/TitleRendering.h"
#include "video/titles/TitleText.h"

#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <filesystem>
#include <list>
#include <mutex>

namespace vistrel {

namespace {

    // The lock guards the list; a function that holds it must not call another that takes it,
    // because the mutex is not recursive.
    struct PresetList {
        std::mutex lock;
        std::list<CTitlePreset> presets;
    };

    PresetList& List()
    {
        // Created on first use, which the language makes safe against two threads arriving
        // together.
        static PresetList s_list;
        return s_list;
    }

    /// Inserts a copy of `preset` before the first listed preset that is
    /// not less than it, unless that one is equal. True when added.
    bool InsertSorted(const CTitlePreset& preset)
    {
        PresetList& list = List();
        std::lock_guard guard(list.lock);
        auto p = list.presets.begin();
        // As the list is sorted, an equal preset can only stand where this walk stops, so one
        // comparison after it finds a duplicate.
        while (p != list.presets.end() && *p < preset)
            ++p;
        if (p != list.presets.end() && *p == preset)
            return false;
        list.presets.insert(p, preset);
        return true;
    }

    bool HasTptExtension(const std::filesystem::path& path)
    {
        return QString::fromStdString(path.extension().string()).compare(".tpt", Qt::CaseInsensitive) == 0;
    }

    // Red is in the low byte: 0x0000FF is pure red, not blue.
    QColor ColourOf(uint32_t c) { return QColor(int(c & 255), int((c >> 8) & 255), int((c >> 16) & 255)); }

    /// Switches the key mode of `object` to white (`white`) or black
    /// background; true when it changed.
    bool SwitchKeyMode(PlayListEntry* object, bool white)
    {
        uint32_t& video = VideoFlags(*object);
        uint32_t const wanted = white ? kTitleWhiteBackground : kTitleBlackBackground;
        // Both bits are compared together, so an object with neither or both set counts as changed
        // and ends up with just the wanted one.
        if ((video & (kTitleBlackBackground | kTitleWhiteBackground)) == wanted)
            return false;
        video = (video & ~(kTitleBlackBackground | kTitleWhiteBackground)) | wanted;
        return true;
    }

    /// Gives the whole text the new background colour and turns every
    /// character drawn in that colour into the old background colour, so
    /// that no text vanishes into the key.
    void RecolourForKey(PlayListEntry* object, uint32_t newBackground, uint32_t oldBackground)
    {
        QTextDocument& document = TitleScratchDocument();
        if (!LoadTitleText(object, document))
            return;
        QTextCursor all(&document);
        all.select(QTextCursor::Document);
        QTextCharFormat back;
        back.setBackground(ColourOf(newBackground));
        // Merging sets only the background; fonts, sizes and text colours stay.
        all.mergeCharFormat(back);
        QColor const hidden = ColourOf(newBackground);
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                QTextFragment const fragment = it.fragment();
                // When switching to white, white letters become black and red ones stay red.
                if (fragment.charFormat().foreground().color() != hidden)
                    continue;
                QTextCursor c(&document);
                c.setPosition(fragment.position());
                c.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                QTextCharFormat f;
                f.setForeground(ColourOf(oldBackground));
                c.mergeCharFormat(f);
            }
        StoreTitleText(object, document);
    }

} // namespace

// Reads the files of a folder before going into its subfolders. The result counts presets newly
// listed, so duplicates and unreadable files add nothing, and a folder that cannot be opened gives
// 0.
int32_t ScanTitlePresetFolder(const std::string& folder, bool withSubFolders)
{
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    if (ec)
        return 0;
    std::vector<std::filesystem::path> files, folders;
    // The error-code forms are used throughout the walk so that a failing step ends it instead of
    // throwing; what was found before is still read.
    for (; it != end; it.increment(ec)) {
        if (ec)
            break;
        if (it->is_directory(ec))
            folders.push_back(it->path());
        else if (HasTptExtension(it->path()))
            files.push_back(it->path());
    }
    int32_t added = 0;
    for (const auto& file : files) {
        CTitlePreset preset;
        // No error string is passed: a damaged file is skipped without a message.
        if (ReadTitlePresetFile(file.string(), preset))
            added += InsertSorted(preset) ? 1 : 0;
    }
    if (withSubFolders)
        for (const auto& sub : folders)
            added += ScanTitlePresetFolder(sub.string(), true);
    return added;
}

// Lists the preset only once its file exists. The result speaks of the file alone: it is 1 even
// when an equal preset was already listed and stays in place.
int32_t AddTitlePresetToList(const CTitlePreset& preset)
{
    if (!WriteTitlePresetFile(preset))
        return 0;
    InsertSorted(preset);
    return 1;
}

// Returns a copy made under the lock, so it stays valid whatever happens to the list. The index is
// a position in sorted order and can shift when another preset is added.
CTitlePreset GetTitlePreset(int32_t index)
{
    PresetList& list = List();
    std::lock_guard guard(list.lock);
    if (index < 0 || size_t(index) >= list.presets.size())
        ThrowIndexOutOfRange();
    return *std::next(list.presets.begin(), index);
}

int32_t TitlePresetCount()
{
    PresetList& list = List();
    std::lock_guard guard(list.lock);
    return int32_t(list.presets.size());
}

// With `all` the title takes over everything, even an empty text. Without it the title keeps its
// words and gets only the effects the preset has switched on, plus the character format and
// alignment of the preset's text.
int32_t ApplyPresetToTitle(PlayListEntry* object, const CTitlePreset& p, bool all)
{
    TitleRecord* t = TitleOf(object);
    if (!t)
        return 0;
    auto setBit = [&](uint32_t bit, bool on) { t->flags = on ? (t->flags | bit) : (t->flags & ~bit); };
    auto shadow = [&] {
        setBit(kTitleShadowOn, p.shadowOn != 0);
        t->shadowColour = p.shadowColour;
        t->shadowDx = p.shadowDx;
        t->shadowDy = p.shadowDy;
    };
    auto outline = [&] {
        setBit(kTitleOutlineOn, p.outlineOn != 0);
        t->outlineColour = p.outlineColour;
        t->outlineFill = p.outlineFill;
        t->outlineWidth = p.outlineWidth;
    };
    auto depth = [&] {
        setBit(kTitleDepthOn, p.depthOn != 0);
        t->depthColour = p.depthColour;
        t->depthDx = p.depthDx;
        t->depthDy = p.depthDy;
    };
    auto layoutAndPlacement = [&] {
        object->titleWord = p.layout;
        t->placementX = float(p.x);
        t->placementY = float(p.y);
    };
    if (all) {
        shadow();
        outline();
        depth();
        layoutAndPlacement();
    } else {
        // A preset with only the shadow on changes the shadow and leaves outline, depth, layout
        // and placement alone. One with no effect on is taken as a layout preset.
        if (p.depthOn)
            depth();
        if (p.outlineOn)
            outline();
        if (p.shadowOn)
            shadow();
        if (!p.depthOn && !p.outlineOn && !p.shadowOn)
            layoutAndPlacement();
    }
    // The background follows the preset in both modes, whichever groups were copied.
    bool const white = p.keyColour != 0;
    bool const switched = SwitchKeyMode(object, white);

    if (all) {
        t->text = p.text;
    } else if (!p.text.empty()) {
        QTextDocument presetText;
        if (ReadRtf(p.text, presetText)) {
            QTextCursor first(&presetText);
            // A cursor reports the format of the character before it, so it steps over the first
            // character to get that one's format.
            first.movePosition(QTextCursor::NextCharacter);
            QTextCharFormat const format = first.charFormat();
            Qt::Alignment const alignment = presetText.begin().blockFormat().alignment();
            QTextDocument& document = TitleScratchDocument();
            if (LoadTitleText(object, document)) {
                QTextCursor whole(&document);
                whole.select(QTextCursor::Document);
                whole.mergeCharFormat(format);
                QTextBlockFormat block;
                // The title word may just have come from the preset, so this tests the new layout.
                // Single-line titles stay left-aligned; others take the horizontal part of the
                // preset's alignment.
                if (object->titleWord & kTitleSingleLine)
                    block.setAlignment(Qt::AlignLeft);
                else
                    block.setAlignment(alignment & Qt::AlignHorizontal_Mask);
                whole.mergeBlockFormat(block);
                StoreTitleText(object, document);
            }
        }
    }
    // Runs after the text was stored, so colours that came with the preset are corrected too.
    if (switched)
        RecolourForKey(object, white ? 0xFFFFFF : 0x000000, white ? 0x000000 : 0xFFFFFF);
    MoveTitleToClonedProject(object);
    QTextDocument& scratch = TitleScratchDocument();
    // The shared scratch document may hold nothing of this title yet, for example after `all`, so
    // the stored text is loaded again for the rendering.
    LoadTitleText(object, scratch);
    return RenderTitleToDIB(scratch, object, 0, 0);
}

// Fills a local preset and replaces the caller's at the end. Description and path are not part of
// a title and are carried over from `preset`.
int32_t SaveTitleAsPreset(const PlayListEntry* object, CTitlePreset* preset)
{
    const TitleRecord* t = TitleOf(object);
    if (!preset || !t)
        return 0;
    CTitlePreset n;
    // The version comes first because the setters consult it; at 21 the group rules change
    // nothing, so the title's values survive.
    n.version = 21;
    // The masked flag is stored as it is, not as 1, so the on-fields may only be tested against
    // zero.
    n.SetDepthOn(int32_t(t->flags & kTitleDepthOn));
    n.depthColour = t->depthColour;
    n.SetDepthDx(t->depthDx);
    n.SetDepthDy(t->depthDy);
    n.SetOutlineOn(int32_t(t->flags & kTitleOutlineOn));
    n.outlineColour = t->outlineColour;
    n.outlineFill = t->outlineFill;
    n.SetOutlineWidth(t->outlineWidth);
    n.SetShadowOn(int32_t(t->flags & kTitleShadowOn));
    n.shadowColour = t->shadowColour;
    n.SetShadowDx(t->shadowDx);
    n.SetShadowDy(t->shadowDy);
    // A title without the white flag is saved as black.
    n.SetKeyColour((VideoFlags(*object) & kTitleWhiteBackground) ? 0xFFFFFF : 0);
    n.SetLayout(object->titleWord);
    n.x = t->placementX;
    n.y = t->placementY;
    n.description = preset->description;
    n.path = preset->path;
    n.text = t->text;
    *preset = std::move(n);
    return 1;
}

// One object for the whole program, returned by reference, so a caller's changes are seen by the
// next; there is no lock around it.
CTitlePreset& LastTitleSettings()
{
    static CTitlePreset s_last;
    return s_last;
}

// Starts as false, which tells the untouched defaults of LastTitleSettings from settings really
// stored there.
bool& LastTitleSettingsValid()
{
    static bool s_valid = false;
    return s_valid;
}

// Creates a one-track project with the length, rate, name, folder, tempo and media file of the
// original. Gives null for a null project or when the creation fails.
ProjektInfo* CloneTitleProject(const ProjektInfo* project)
{
    if (!project)
        return nullptr;
    NewProjektInfo info;
    // The defaults must be filled in before the fields below, or they would overwrite them.
    InitNewProjektInfo(&info);
    info.length = project->length;
    info.bits = 16;
    info.sampleFlags = kSampleTitle;
    info.tracks = 1;
    info.kind = kProjektWave;
    info.rate = project->rate;
    info.name = project->name;
    info.folder = project->folder;
    ProjektInfo* clone = CreateProjekt(&info, 0);
    if (!clone)
        return nullptr;
    clone->aspect = 1.0;
    clone->tempo = project->tempo;
    clone->changeCounter = 0;
    CopyTextField(clone->mediaFile, sizeof clone->mediaFile, project->mediaFile);
    // The clone names the same title file: a slideshow using it can be
    // saved as one using the original could.
    clone->hasFileName = project->hasFileName;
    return clone;
}

// Changes the object only after the clone exists, so a failure leaves project and track as they
// were.
bool MoveTitleToClonedProject(PlayListEntry* object)
{
    if (!IsTitleObject(object))
        return false;
    ProjektInfo* clone = CloneTitleProject(object->sourceProjekt);
    if (!clone)
        return false;
    SampleInfo* oldTrack = object->sourceTrack;
    object->sourceProjekt = clone;
    object->sourceTrack = AsTrack(FirstNode(&clone->tracks));
    // The new track is locked before the old one is released, so the object refers to a locked
    // track throughout the exchange.
    LockSample(object->sourceTrack);
    UnLockSample(oldTrack);
    return true;
}

} // namespace vistrel
