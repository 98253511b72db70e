#include "shell/services/ListDrop.h"

#include "editing/DropFiles.h"
#include "editing/MouseHandler.h"
#include "editing/RangesTrackViews.h"
#include "editing/PlaceSources.h"
#include "editing/Snapping.h"
#include "editing/StoryboardLayout.h"
#include "editing/ZoomCommands.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/ShellService.h"
#include "engine/services/MediaService.h"
#include "engine/wave/MediaOpen.h"
#include "engine/wave/SoundImport.h"
#include "engine/wave/WaveFile.h"
#include "explorer/FolderListing.h"
#include "explorer/frame/ExplorerHost.h"
#include "explorer/frame/InputFrameWnd.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"
#include "imaging/DropThumbnailsAhead.h"
#include "imaging/PictureDecoding.h"
#include "shell/arranger/ProjektDrawState.h"
#include "shell/arranger/TrackViewPainting.h"
#include "shell/arranger/ViewRegions.h"
#include "shell/documents/OpenFiles.h"
#include "shell/services/PlacedObjects.h"
#include "video/effects/PictureCorrection.h"

#include <QDropEvent>
#include <QMimeData>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace vistrel {

namespace {

    /// "Flags2": grid snapping is off while grouped pictures go in.
    constexpr int32_t kFlags2UnsnappedGroups = 0x2000000;
    constexpr int32_t kPictureTypeId = 51;
    constexpr int32_t kSlideshowTypeId = 100;

    bool IsRemote(const std::string& path)
    {
        return QString::fromStdString(path).startsWith(QStringLiteral("ftp://"), Qt::CaseInsensitive);
    }

    bool LessIgnoringCase(const std::string& a, const std::string& b)
    {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    }

    std::string NameOf(const std::string& path)
    {
        size_t const slash = path.find_last_of("/\\");
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    void CopyText(char* field, size_t bytes, const std::string& text)
    {
        std::strncpy(field, text.c_str(), bytes - 1);
        field[bytes - 1] = '\0';
    }

    /// One file to place: the local file, and the remote path it is a copy
    /// of (empty for a local file).
    struct DroppedFile {
        std::string file;
        std::string remote;
        int32_t typeId = 0;
    };

    /// The track under `at` (the one `tool` chose, when it chose one) and
    /// the drop position there (on the storyboard row the slot under `at`);
    /// track 0 at the end of its objects when no track view is there.
    void TrackAndPositionAt(
        ProjektInfo* project, QPoint at, IMouseHandler* tool, int64_t length, int32_t& track, int32_t& position)
    {
        track = std::max(TrackAtPoint(project, at.x(), at.y()), 0);
        if (tool) {
            int32_t const chosen = tool->GetFreePosition();
            if (chosen >= 0 && chosen < project->trackCount)
                track = chosen;
        }
        if (IsStoryboardRow(track, project)) {
            position = SlotIndexAtX(project, TrackAt(project, track), nullptr, at.x());
            return;
        }
        int32_t const dropped = DropPositionAtPoint(project, at.x(), at.y(), length);
        position = dropped < 0 ? kEndMark : dropped;
    }

    /// The track a title file goes to on the storyboard
    /// (DefaultTrackForFile).
    constexpr int32_t kStoryboardTitleRow = 2;

    /// The time of storyboard slot `slot` of `row`: the start of the object
    /// in that slot, the end of the last object one past the last, 0 on an
    /// empty row.
    int32_t SlotTime(const SampleInfo* row, int32_t slot)
    {
        const PlayListEntry* last = nullptr;
        int32_t index = 0;
        for (ListNode* n = row ? FirstNode(&row->playList) : nullptr; n; n = NextNode(n), ++index) {
            if (index == slot)
                return AsEntry(n)->start;
            last = AsEntry(n);
        }
        return last ? last->end : 0;
    }

    /// The pictures of `folder` (files that are not empty), sorted by name
    /// ignoring case.
    std::vector<std::string> FolderPictures(const std::string& folder)
    {
        std::vector<std::string> pictures;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            std::error_code statError;
            if (entry.is_directory(statError) || !entry.is_regular_file(statError))
                continue;
            if (entry.file_size(statError) == 0 || statError)
                continue;
            std::string const path = entry.path().string();
            if (GetFileTypeId(path) == kPictureTypeId)
                pictures.push_back(path);
        }
        std::sort(pictures.begin(), pictures.end(), LessIgnoringCase);
        return pictures;
    }

    /// A remote file's object carries the remote path and name; a take
    /// dropped from a local folder its own path.
    void NameObject(ProjektInfo* project, PlayListEntry* object, const DroppedFile& dropped)
    {
        if (!dropped.remote.empty()) {
            CopyText(object->text, sizeof object->text, dropped.remote);
            RefreshTrackLabel(project, FindTrackOfEntryIn(project, object));
            CopyText(object->name, sizeof object->name, NameOf(dropped.remote));
            object->flags |= kEntryChanged;
            Shell().RedrawDirtyTrackViews(project);
        } else if (QString::fromStdString(dropped.file).endsWith(QStringLiteral(".tak"), Qt::CaseInsensitive)) {
            CopyText(object->text, sizeof object->text, dropped.file);
            RefreshTrackLabel(project, FindTrackOfEntryIn(project, object));
        }
    }

} // namespace

std::vector<std::string> DraggedPaths(CAppListView& list, const QMimeData* dragged)
{
    std::vector<std::string> paths;
    QString const format = QString::fromLatin1(kListDragFormat);
    if (dragged && dragged->hasFormat(format)) {
        for (const QString& path : QString::fromUtf8(dragged->data(format)).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            paths.push_back(path.toStdString());
        return paths;
    }
    std::vector<int> rows = list.SelectedRows();
    std::sort(rows.begin(), rows.end());
    for (int row : rows)
        if (const ListedItem* item = list.Model().Item(list.Model().index(row, 0)))
            paths.push_back(item->GetPath());
    return paths;
}

std::string FirstDraggedPath(CAppListView& list, const QMimeData* dragged)
{
    std::vector<std::string> const paths = DraggedPaths(list, dragged);
    return paths.empty() ? std::string() : paths.front();
}

int64_t ProbeDraggedFile(const ProjektInfo* project, const std::string& path)
{
    ResetProbedFile();
    int32_t const typeId = GetFileTypeId(path);
    if (typeId == kPictureTypeId)
        SetProbedFileLength(DefaultPictureLength(project));
    else if (typeId == kFileTypeWave && GetProbedFileLength() > 0)
        SetProbedFileLength(GetProbedSampleCount());
    return GetProbedFileLength();
}

void StoryboardDropTarget(
    const ProjektInfo* project, const std::string& file, int32_t& track, int32_t& position)
{
    if (!IsStoryboardRow(track, project))
        return;
    // The slot under the pointer. A file that belongs on another track goes
    // there: a title at the slot's time, under its slide; music (and any
    // other sound) starts with the pictures, wherever on the storyboard it
    // was dropped.
    int32_t const row = track;
    int32_t const fileTrack = DefaultTrackForFile(file);
    track = std::clamp(fileTrack, 0, std::max(project->trackCount - 1, 0));
    if (!IsStoryboardRow(track, project))
        position = fileTrack == kStoryboardTitleRow ? SlotTime(TrackAt(project, row), position) : 0;
}

CAppListView* ListOfDrop(const QDropEvent& drop)
{
    for (QObject* o = drop.source(); o; o = o->parent())
        if (auto* list = qobject_cast<CAppListView*>(o))
            return list;
    if (!drop.mimeData() || !drop.mimeData()->hasFormat(QString::fromLatin1(kListDragFormat)))
        return nullptr;
    CInputFrameWnd* manager = GetInputFrame(0);
    return manager ? manager->PaneHost()->GetListPane() : nullptr;
}

void DropItems(CAppListView& list, const QMimeData* dragged, ProjektInfo* project, QWidget* window, QPoint at,
    IMouseHandler* tool)
{
    FileListModel& model = list.Model();
    // The drag carries the files themselves: every one of them goes in,
    // whether the list still shows it or was filled again meanwhile.
    std::vector<std::string> const paths = DraggedPaths(list, dragged);
    if (paths.empty() || !project)
        return;
    auto isFolder = [&](const std::string& path) {
        if (IsRemote(path)) {
            QModelIndex const row = model.IndexOfPath(path);
            return row.isValid() && list.IsFolderRow(row.row());
        }
        std::error_code error;
        return std::filesystem::is_directory(path, error);
    };

    // The first file decides whether a slideshow opens instead; a remote
    // one is fetched first.
    std::string first = paths.front();
    if (IsRemote(first)) {
        const ListedItem* item = model.Item(model.IndexOfPath(first));
        int64_t const size = item && item->GetFindData() ? int64_t(item->GetFindData()->size) : -1;
        std::string const local = list.FetchRemoteFile(first, size);
        if (!local.empty())
            first = local;
    }
    if (GetFileTypeId(first) == kSlideshowTypeId) {
        shell::OpenSlideshow(first);
        return;
    }

    list.StopAllPreviews();
    auto* timelineTool = dynamic_cast<CBigCursorMouseHandler*>(tool);
    int64_t const length = timelineTool ? timelineTool->FileLength() : ProbeDraggedFile(project, first);
    int32_t track = 0;
    int32_t position = 0;
    TrackAndPositionAt(project, at, tool, length, track, position);

    // The files in list order; folder rows are passed over, except that a
    // selection ending with a folder adds that folder's pictures.
    std::string const cacheFolder = GetExplorerHost() ? GetExplorerHost()->InternetDirectory() : std::string();
    std::vector<DroppedFile> files;
    bool allPictures = true;
    for (const std::string& path : paths) {
        if (isFolder(path))
            continue;
        DroppedFile dropped;
        dropped.file = path;
        if (IsRemote(dropped.file)) {
            dropped.remote = dropped.file;
            dropped.file = CAppListView::GetLocalCopyPath(dropped.remote, cacheFolder);
        }
        dropped.typeId = GetFileTypeId(dropped.file);
        allPictures = allPictures && dropped.typeId == kPictureTypeId;
        files.push_back(dropped);
    }
    if (isFolder(paths.back()))
        for (const std::string& picture : FolderPictures(paths.back()))
            files.push_back({ picture, {}, kPictureTypeId });
    if (files.empty())
        return;
    // The track is the first file's (a folder leading the selection has
    // none).
    StoryboardDropTarget(project, files.front().file, track, position);

    // Two or more pictures become one group of their own.
    bool const grouping = allPictures && files.size() >= 2;
    int32_t const group = grouping ? NewGroupId() : 0;
    bool const storyboard = IsStoryboardRow(track, project);
    // The photos' thumbnails are decoded ahead while the files are placed.
    std::vector<std::string> ahead;
    for (const DroppedFile& dropped : files)
        ahead.push_back(dropped.file);
    DropThumbnailsAhead thumbnails(std::move(ahead));
    for (size_t i = 0; i < files.size(); ++i) {
        const DroppedFile& dropped = files[i];
        std::string const name = dropped.remote.empty() ? dropped.file : dropped.remote;
        bool const reuse = MayReuseOpenProjekt(dropped.typeId);
        PlayListEntry* object = nullptr;
        if (grouping) {
            bool const unsnapped = (Settings().Flags2 & kFlags2UnsnappedGroups) != 0;
            int32_t const snapSwitch = project->gridSwitch;
            if (unsnapped)
                project->gridSwitch = 0;
            object = InsertFileAtPosition(dropped.file, name.c_str(), track, position, project, kInsertAll, reuse, 0, 0);
            project->gridSwitch = snapSwitch;
            if (object) {
                // Placed off the grid, the picture ends on it again, so
                // that the next one starts on a frame.
                if (unsnapped && !storyboard) {
                    int32_t const length = SnapToTimeGrid(*project, object->end - object->start, 1.0);
                    object->end = SnapToTimeGrid(*project, object->start + length, 0.5);
                    object->displayEnd = object->end;
                }
                object->previousGroupId = object->groupId;
                object->groupId = group;
            }
        } else if (files.size() == 1 && ApplyBorderToPhotos(dropped.file, position)) {
            continue;
        } else {
            object = InsertFileAtPosition(
                dropped.file, name.c_str(), track, position, project, kInsertAll, reuse, 0, i == 0 ? 0 : 1);
        }
        FinishPlacedObject(object);
        LoadVideoRestorationSettings(object);
        if (!object)
            continue;
        // The next file follows without a gap (behind the last object
        // anyway when the drop was off the tracks).
        if (position != kEndMark)
            position = storyboard ? position + 1 : object->end;
        NameObject(project, object, dropped);
    }
    if (grouping) {
        UpdateProjektLength(project, true);
        ZoomToProjektEnd(project, true);
    }
    CreateUndoProjekt(project);
    if (window)
        window->setFocus(Qt::OtherFocusReason);
}

} // namespace vistrel
