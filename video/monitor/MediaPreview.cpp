/*
 * Shows a title, a picture or a video in the monitor and keeps a video preview moving.
 * PreviewSelectedObject finds the selected object and, for a video, fills the shared
 * MediaPreviewState and draws the first picture. After that AdvanceMediaPreview, called by a
 * timer, turns the elapsed time into a position and draws again through PreviewMediaInMonitor and
 * DrawMediaPreview, until an end condition makes HideMediaPlayer clear the state. The state holds
 * plain pointers, so the project is looked up among the open ones before it is used. Transition
 * previews have their own step counting.
 */
#include "video/monitor/MediaPreview.h"

#include "engine/core/EngineState.h"
#include "engine/core/Messages.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/ExplorerService.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureFitting.h"
#include "imaging/PictureProjects.h"
#include "imaging/VideoProjects.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/KeyTracker.h"
#include "platform/ui/Requesters.h"
#include "platform/win/Sync.h"
#include "video/FilmStrips.h"
#include "video/FrameRenderer.h"
#include "video/LayerGeometry.h"
#include "video/RenderServices.h"
#include "video/monitor/TitlePreview.h"
#include "video/titles/TitleRecord.h"
#include "video/monitor/VideoMonitor.h"
#include "video/transitions/TransitionPreview.h"

#include <QApplication>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <filesystem>

namespace vistrel {

namespace {

    constexpr int32_t kPreviewFramesPerSecond = 25;
    constexpr int32_t kDummySteps = 25;
    constexpr int32_t kWaveSteps = 15;
    constexpr long kNoPreviewObject = 2063;
    // 40 ms gives 25 ticks a second. The position comes from the clock and not from counting
    // ticks, so a late tick skips pictures and does not slow the preview down.
    constexpr int kOwnTimerMs = 40;

    // The first track decides the kind of the whole project. Without a track the result is 0,
    // which matches none of the kind flags, so nothing is drawn.
    int32_t FirstTrackKind(const ProjektInfo* project)
    {
        const SampleInfo* track = TrackAt(project, 0);
        return track ? track->sampleFlags : 0;
    }

    // Compares addresses only and never reads through the given pointer, so it can be asked about
    // a project that may have been closed since.
    bool IsOpenWaveProjekt(const ProjektInfo* project)
    {
        const EngineInfo* engine = Engine();
        if (!engine || !project)
            return false;
        for (ListNode* n = FirstNode(&engine->waveProjekts); n; n = NextNode(n))
            if (AsProjekt(n) == project)
                return true;
        return false;
    }

    // The timer that stands in for the file list's while that does not
    // advance the preview.
    QTimer& OwnTimer()
    {
        // Created on first use as a child of qApp, which is why the callers test qApp before they
        // come here.
        static QTimer* timer = [] {
            auto* t = new QTimer(qApp);
            t->setInterval(kOwnTimerMs);
            QObject::connect(t, &QTimer::timeout, [] {
                // Escape counts only while one of the program's windows is active. The key is
                // polled first, on every tick, even when the window test then fails.
                bool const escape = ui::KeyPressedSinceLastPoll(ui::VK_ESCAPE) && QApplication::activeWindow();
                AdvanceMediaPreview(MediaPreviewClockMs(), escape);
            });
            return t;
        }();
        return *timer;
    }

    void StartPreviewTimer()
    {
        if (!Explorer().AdvancesMediaPreview() && qApp)
            OwnTimer().start();
    }

    // A title: a moving one goes to the animated title preview, which frees
    // it later; a still one is drawn once and freed.
    void PreviewTitle(PlayListEntry* object, int32_t position, const win::RECT& rect)
    {
        if (!object)
            return;
        // The object is given up in both branches, to the title preview here or freed below, so
        // the caller must not use it after this call.
        if (object->titleWord != 0 && object->sourceProjekt) {
            const PackedDIB* picture = GetProjectPicture(object->sourceProjekt);
            bool const horizontal = (object->titleWord & kTitleSingleLine) != 0;
            int32_t const size = picture ? (horizontal ? DIBWidth(picture) : DIBHeight(picture)) : 0;
            int32_t const extent = horizontal ? rect.right - rect.left : rect.bottom - rect.top;
            int32_t const seconds = std::max(4, extent > 0 ? size * 4 / extent : 0);
            object->end = object->start + seconds * object->sourceProjekt->rate;
            StartTitlePreview(object, true);
            return;
        }
        DrawObjectPreview(object, position, 0);
        // The track is reached through the object, so it has to be unlocked before the object is
        // freed.
        UnLockSample(object->sourceTrack);
        FreePlayListEntry(object);
    }

    void DrawPicturePreview(ProjektInfo* project, gdi::DeviceContext& dc, const win::RECT& rect)
    {
        PackedDIB* picture = GetProjectPicture(project);
        if (!picture)
            picture = DecodeProjectPicture(project, project->pictureOptions);
        // Only 24-bit pictures are drawn, as the frame they are scaled into below is 24-bit too.
        if (!picture || DIBBitCount(picture) != 24)
            return;
        CGraphics* monitor = VideoMonitor();
        const PackedDIB* buffer = monitor ? monitor->Buffers().frame : nullptr;
        // The picture is fitted into a frame of the monitor's size, not of the target rectangle,
        // so that it sits as it would in the monitor. Without a monitor buffer the rectangle's own
        // size is used.
        int32_t const frameWidth = buffer ? DIBWidth(buffer) : rect.right - rect.left;
        int32_t const frameHeight = buffer ? DIBHeight(buffer) : rect.bottom - rect.top;
        win::RECT const frameRect { 0, 0, frameWidth, frameHeight };
        win::RECT fitted = FitPictureRect(project, &frameRect);
        // When the fitted picture covers exactly the target, it is drawn directly and the frame in
        // between is saved.
        if (fitted.left == rect.left && fitted.top == rect.top && fitted.right == rect.right
            && fitted.bottom == rect.bottom) {
            DrawProjectFrame(project, dc, rect.left, rect.top, rect.right, rect.bottom, picture, 0, 0,
                DIBWidth(picture), DIBHeight(picture));
            return;
        }
        PackedDIB* frame = AllocClearedFrameDIB(frameWidth, frameHeight, 24);
        if (!frame)
            return;
        // The picture goes into its place in a cleared frame, and the whole frame is then
        // stretched to the target, so the empty borders come along in proportion.
        ScaleIntoRect(frame, nullptr, picture, nullptr, fitted, false);
        DrawProjectFrame(project, dc, rect.left, rect.top, rect.right, rect.bottom, frame, 0, 0, frameWidth,
            frameHeight);
        FreeFrameDIB(frame);
    }

} // namespace

MediaPreviewState& MonitorPreviewState()
{
    static MediaPreviewState s_state;
    return s_state;
}

int64_t MediaPreviewClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The first matching kind wins, in the order title, picture, video. A title does not use the
// device context, and its object is given up in PreviewTitle.
void DrawMediaPreview(ProjektInfo* project, int32_t position, PlayListEntry* object, gdi::DeviceContext& dc,
    const win::RECT& rect)
{
    if (!project || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    int32_t const kind = FirstTrackKind(project);
    if (kind & kSampleTitle) {
        PreviewTitle(object, position, rect);
    } else if (kind & kSamplePicture) {
        DrawPicturePreview(project, dc, rect);
    } else if (kind & kSampleVideo) {
        // One tile as high as the rectangle, or lower and centred where a
        // tile that high would be wider than the rectangle.
        int32_t const width = rect.right - rect.left;
        int32_t height = rect.bottom - rect.top;
        // The test for a positive frame size also protects the division. In an area 200 wide and
        // 300 high, a 640 x 480 video whose tile would be too wide gets the height 199 * 480 / 640
        // = 149, and its top lies (300 - 149) / 2 = 75 below the area's.
        if (project->frameWidth > 0 && project->frameHeight > 0
            && FilmStripTileWidth(height, project->frameWidth, project->frameHeight) > width)
            height = int32_t(int64_t(width - 1) * project->frameHeight / project->frameWidth);
        int32_t const tileWidth = FilmStripTileWidth(height, project->frameWidth, project->frameHeight);
        int32_t const left = rect.left + std::max(0, (width - tileWidth) / 2);
        int32_t const top = rect.top + (rect.bottom - rect.top - height) / 2;
        // Positions run at 44100 a second, so 44100 / 44.1 gives 1000 ms.
        int64_t const ms = int64_t(std::llround(position / 44.1));
        DrawVideoFilmStrip(dc, project, FilmStripView {}, ms, { left, top, left + tileWidth, top + height }, object,
            object ? FindTrackOfEntry(object) : nullptr, height, kStripNoInterrupt);
    }
}

void PreviewMediaInMonitor(ProjektInfo* project, int32_t position, PlayListEntry* object)
{
    CGraphics* monitor = VideoMonitor();
    if (!project || !monitor)
        return;
    int32_t const kind = FirstTrackKind(project);
    win::RECT const area = monitor->VideoArea();
    if (kind & kSampleTitle) {
        // Drawn into the monitor's own frame.
        PreviewTitle(object, position, { 0, 0, area.right - area.left, area.bottom - area.top });
        return;
    }
    // At least one pixel each way, because a QImage of size zero is null and cannot be painted on.
    QImage picture(std::max<int>(area.right - area.left, 1), std::max<int>(area.bottom - area.top, 1),
        QImage::Format_RGB32);
    // A new QImage has undefined contents. Whatever the preview leaves uncovered, or does not draw
    // at all, stays black.
    picture.fill(Qt::black);
    {
        // The block ends the device context, and with it the drawing on the picture, before the
        // picture is handed to the monitor.
        gdi::DeviceContext dc(picture);
        DrawMediaPreview(project, position, object, dc, { 0, 0, picture.width(), picture.height() });
    }
    monitor->ShowMediaPicture(picture, (kind & kSampleVideo) != 0);
}

// Only the media pointer is cleared. The paths and the end time stay, because
// PreviewSelectedObject calls this first and then reads them to recognise a repeated request.
void HideMediaPlayer()
{
    MonitorPreviewState().media = nullptr;
    if (CGraphics* monitor = VideoMonitor())
        monitor->EndMediaPicture();
    if (qApp)
        OwnTimer().stop();
}

// Returns true while the preview goes on, and false when there was none or it has just ended.
bool AdvanceMediaPreview(int64_t nowMs, bool escape)
{
    MediaPreviewState& state = MonitorPreviewState();
    if (!state.media)
        return false;
    int64_t const position = int64_t((nowMs - state.startMs) * 44.1);
    // The check for an open project must come before the length is read, since the stored pointer
    // may belong to a project that has been closed. After 2000 ms the position is 88200; the
    // preview ends once it passes the length or the clock passes endMs.
    if (RenderHostService().Playing() || !IsOpenWaveProjekt(state.media) || position > state.media->length
        || nowMs > state.endMs || escape) {
        HideMediaPlayer();
        return false;
    }
    PreviewMediaInMonitor(state.media, int32_t(position), state.object);
    return true;
}

// With an object the count follows its duration: 88200 samples at a rate of 44100 are 2 seconds
// and give 50 steps, and a very short object still gets 1. Without one, the plug-in's file name
// alone decides, whatever its folder or case.
int32_t TransitionPreviewSteps(const std::string& pluginFile, const PlayListEntry* object, int32_t sourceRate)
{
    if (object && sourceRate > 0) {
        double const seconds = (double(object->end) - object->start) / sourceRate;
        return std::max<int32_t>(1, int32_t(std::lround(seconds * kPreviewFramesPerSecond)));
    }
    QString const name = QString::fromStdString(std::filesystem::path(pluginFile).filename().string());
    return name.compare("wave.vfx", Qt::CaseInsensitive) == 0 ? kWaveSteps : kDummySteps;
}

// Draws steps + 1 pictures, as both ends are included, and returns how many were drawn; the one at
// which the drawer returns false is counted. The step is rounded once, so the last position can
// miss the end slightly: a length of 1000 in 3 steps gives 333 and ends at 999.
int32_t RunTransitionPreview(int32_t steps, const PlayListEntry* object, const TransitionFrameDrawer& draw)
{
    if (steps <= 0 || !draw)
        return 0;
    int64_t const step = object ? std::llround((double(object->end) - object->start) / steps) : 0;
    int32_t drawn = 0;
    for (int32_t m = 0; m <= steps; ++m) {
        int64_t const position = object ? object->start + step * m : 0;
        ++drawn;
        if (!draw(m, int32_t(position)))
            break;
    }
    return drawn;
}

// Returns the first match in track order, then in play list order. An entry without a source track
// is passed over, so PreviewSelectedObject can read the track's flags without a test of its own.
PlayListEntry* FindPreviewObject(ProjektInfo* project)
{
    if (!project)
        return nullptr;
    for (ListNode* t = FirstNode(&project->tracks); t; t = NextNode(t))
        for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n)) {
            PlayListEntry* e = AsEntry(n);
            if (!(e->flags & kEntrySelected) || !e->sourceTrack)
                continue;
            if (e->sourceTrack->sampleFlags & (kSamplePicture | kSampleVisualEffect | kSampleVideo))
                return e;
        }
    return nullptr;
}

PlayListEntry*& PreviewObject()
{
    static PlayListEntry* s_object = nullptr;
    return s_object;
}

PlayListEntry* PreviewSelectedObject(ProjektInfo* project)
{
    HideMediaPlayer();
    // The remembered object is replaced even when nothing was found, so no earlier selection stays
    // behind.
    PlayListEntry* object = PreviewObject() = FindPreviewObject(project);
    if (!object) {
        MessageBoxId(kNoPreviewObject, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        return nullptr;
    }
    ProjektInfo* source = object->sourceProjekt;
    // Effects and videos are started here; a picture is only remembered and returned to the
    // caller.
    int32_t const kind = object->sourceTrack->sampleFlags;
    if (kind & kSampleVisualEffect) {
        PreviewTransitionInMonitor(source, FindTrackOfEntry(object));
    } else if ((kind & kSampleVideo) && source) {
        MediaPreviewState& state = MonitorPreviewState();
        std::string const path = (std::filesystem::path(source->folder) / source->name).string();
        int64_t const now = MediaPreviewClockMs();
        // Asking again for the same video before its end time stops it: HideMediaPlayer has
        // already ended it above, and setting endMs to 0 lets the next request start it anew.
        // While the slideshow is playing, a repeated request does not start it either.
        if (path == state.lastPath
            && ((state.previewingPath == path && now < state.endMs) || RenderHostService().Playing())) {
            state.endMs = 0;
        } else {
            state.lastPath = path;
            // A negative length counts as 0. The end time is then the start time, so the first
            // picture is shown and the preview ends as soon as the clock has moved on.
            int64_t const duration = std::max<int64_t>(QueryVideoFileLength(path, nullptr), 0);
            state.startMs = now;
            state.media = source;
            state.object = object;
            state.previewingPath = path;
            state.endMs = now + duration;
            PreviewMediaInMonitor(source, 0, object);
            StartPreviewTimer();
        }
    }
    return object;
}

} // namespace vistrel
