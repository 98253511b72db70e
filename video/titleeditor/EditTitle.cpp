/*
 * Inserts title objects into a project, opens the title editor on them and removes those marked as
 * discarded. An insertion picks a file from the title folder or asks the user for one, places it
 * as an object, loads the title and runs the editor. The discard flag in the title's record then
 * decides whether the object stays. Two global flags are raised for the whole of that sequence,
 * and the project's change counter is put back if nothing remains.
 */
#include "video/titleeditor/EditTitle.h"

#include "editing/PlaceSources.h"
#include "editing/Rud4Doc.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/ShellService.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"
#include "platform/ui/Requesters.h"
#include "video/Titles.h"
#include "video/titleeditor/VideoTitleDialog.h"
#include "video/titles/TitleProjects.h"
#include "video/titles/TitleRecord.h"
#include "video/titles/ShippedTitlePresets.h"

#include "controls/dialogs/DialogRun.h"

#include <QDialog>
#include <QString>

#include <algorithm>
#include <filesystem>

namespace vistrel {

namespace {

    std::string TitleFolder()
    {
        std::filesystem::path folder(Settings().TitleDirectory);
        // A relative setting is resolved against the program folder, so the result doesn't depend
        // on the current directory.
        if (folder.is_relative())
            folder = ProgramFolder() / folder;
        // A new install's own title folder gets the shipped presets.
        FillTitleFolder(folder.string());
        return folder.string();
    }

    bool EndsWithNoCase(const QString& name, const char* extension)
    {
        return name.endsWith(QString(extension), Qt::CaseInsensitive);
    }

} // namespace

// Returns Rejected without opening a dialog if an argument is null or the object has no title.
// Otherwise the selection changes and playback stops even if the user cancels; the name, change
// counter and undo step are touched only on acceptance.
int EditTitleObject(PlayListEntry* object, ProjektInfo* project)
{
    if (!object || !project || !TitleOf(object))
        return QDialog::Rejected;
    // The selection is cleared on every track first, so the edited object ends up as the only
    // selected one.
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n))
            AsEntry(n)->flags &= ~kEntrySelected;
    object->flags |= kEntrySelected;
    Audio().StopPlayback();

    CVideoTitle editor(object, project);
    int const result = RunDialog(editor);
    if (result == QDialog::Accepted) {
        // The whole field is zeroed first, so a shorter new name leaves no bytes of the old one
        // behind it.
        std::memset(object->name, 0, sizeof object->name);
        CopyTextField(object->name, sizeof object->name, editor.TitleName());
        object->flags |= kEntryChanged;
        ++project->changeCounter;
        Shell().RedrawProjekt(project);
        CreateUndoProjekt(project);
    }
    return result;
}

// Returns the object if it stays and null if it was removed or there was none. An object that is
// no title, isn't marked as discarded or is found on no track stays.
PlayListEntry* RemoveDiscardedTitle(PlayListEntry** object, ProjektInfo* project)
{
    if (!object || !*object)
        return nullptr;
    const TitleRecord* record = TitleOf(*object);
    if (!IsTitleObject(*object) || !record || !(record->flags & kTitleDiscard))
        return *object;
    // The project may be null. The track is then searched for without it, and the redraw, the
    // counter and the undo step are skipped.
    SampleInfo* track = project ? FindTrackOfEntryIn(project, *object) : FindTrackOfEntry(*object);
    if (!track)
        return *object;
    RemoveObjectFromTrack(track, *object);
    *object = nullptr;
    if (project) {
        Shell().RedrawProjekt(project);
        ++project->changeCounter;
        CreateUndoProjekt(project);
    }
    return nullptr;
}

// Returns the full path of the best match, or an empty string. With "A.tpt", "_b.tpt" and "c.rtf"
// in the folder the result is "_b.tpt", because the leading underscore outranks the alphabet.
std::string FindDefaultTitleFile(const std::string& folder)
{
    // With an error code, a folder that can't be read gives an empty list instead of an exception.
    std::error_code ec;
    std::vector<QString> names;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            names.push_back(QString::fromStdString(it->path().filename().string()));
    // Directory order is unspecified, so sorting makes the choice repeatable.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    auto find = [&](auto&& accept) -> std::string {
        for (const QString& n : names)
            if (accept(n))
                return (std::filesystem::path(folder) / n.toStdString()).string();
        return {};
    };
    // Each rule is tried on all names before the next, weaker one.
    for (auto accept : std::initializer_list<bool (*)(const QString&)> {
             [](const QString& n) { return n.compare("_design1.tpt", Qt::CaseInsensitive) == 0; },
             [](const QString& n) { return n.startsWith('_') && EndsWithNoCase(n, ".tpt"); },
             [](const QString& n) { return EndsWithNoCase(n, ".tpt"); },
             [](const QString& n) { return EndsWithNoCase(n, ".rtf"); } })
        if (std::string found = find(accept); !found.empty())
            return found;
    return {};
}

PlayListEntry* InsertDefaultTitle(ProjektInfo* project, int32_t position)
{
    std::string const folder = TitleFolder();
    std::string path = FindDefaultTitleFile(folder);
    if (path.empty()) {
        ui::FileDialogRequest request;
        request.title = "Open title file:";
        request.folder = folder;
        request.filter = "Title files (*.tpt)|*.tpt|RTF file (*.rtf)|*.rtf|";
        if (!ui::ShowFileDialog(request) || request.chosenPaths.empty())
            return nullptr;
        path = request.chosenPaths.front();
        QString const name = QString::fromStdString(path);
        if (!EndsWithNoCase(name, ".tpt") && !EndsWithNoCase(name, ".rtf")) {
            MessageBoxText("Selected file has not a valid extension!");
            return nullptr;
        }
    }
    if (!project)
        project = CurrentProjekt;
    if (!project)
        return nullptr;
    // Inserting, editing and removing may each raise the counter, so its value is kept for the
    // case that no object remains.
    int32_t const changes = project->changeCounter;
    // The inner maximum keeps the upper bound at 0 for a project without tracks, since std::clamp
    // needs bounds in order. With 2 tracks, a default of 5 becomes 1.
    int32_t const track = std::clamp(DefaultTrackForFile(path), 0, std::max(project->trackCount - 1, 0));

    // Both flags are reset by plain assignments further down, so an early return added in between
    // would leave them set.
    NewTitleFlag() = true;
    TitleInsertingFlag() = true;
    PlayListEntry* object = nullptr;
    if (ProjektInfo* source = CreateTitleProject(path, project)) {
        object = InsertProjektAt(source, path.c_str(), track, position, project, 0, 0, 0);
        if (object && IsTitleObject(object)) {
            LoadTitleFile(object);
            // The dialog's result is not used: a cancelled title stays unless its record carries
            // the discard flag.
            EditTitleObject(object, project);
        }
    }
    NewTitleFlag() = false;
    TitleInsertingFlag() = false;
    RemoveDiscardedTitle(&object, project);
    if (!object)
        project->changeCounter = changes;
    return object;
}

} // namespace vistrel
