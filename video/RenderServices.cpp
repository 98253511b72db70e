#include "video/RenderServices.h"
#include "video/titles/TitleRecord.h"

#include "editing/RubberCurveEditing.h"
#include "imaging/ObjectPictures.h"

#include "imaging/VideoFrameCache.h"
#include "imaging/VideoProjects.h"

#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/RubberListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"
#include "imaging/PictureFitting.h"
#include "imaging/PictureLoader.h"
#include "imaging/PictureProjects.h"
#include "platform/ProgramFolder.h"
#include "platform/win/Profile.h"
#include "video/BlendLayer.h"
#include "video/LayerGeometry.h"
#include "video/effects/KeyMask.h"
#include "video/effects/ObjectPictureEffects.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>
#include <atomic>

namespace vistrel {

namespace {

struct KeptPicture {
    std::string path;
    PackedDIB* picture = nullptr;
};

std::unordered_map<const ProjektInfo*, KeptPicture>& KeptPictures()
{
    static std::unordered_map<const ProjektInfo*, KeptPicture> kept;
    return kept;
}

PackedDIB* DecodePictureFile(const std::string& path)
{
    ToolkitBitmap bitmap;
    if (LoadPictureBitmap(path, bitmap) != ToolkitStatus::Success)
        return nullptr;
    if (ConvertBitmapTo24(bitmap) != ToolkitStatus::Success)
        return nullptr;
    return LeadBitmapToFrameDIB(bitmap);
}

PictureSource s_defaultPictures;
MediaFrameSource s_defaultFrames;
LayerEffects s_defaultEffects;
RenderHost s_defaultHost;
PictureSource* s_pictures = nullptr;
MediaFrameSource* s_frames = nullptr;
LayerEffects* s_effects = nullptr;
RenderHost* s_host = nullptr;
std::atomic<bool> s_exportRendering { false };

} // namespace

std::string ProjektSourcePath(const ProjektInfo* project)
{
    if (!project)
        return {};
    std::filesystem::path path(project->folder);
    path /= project->name;
    return path.string();
}

namespace {

    // A project opened quick (a slideshow's sources as it loads) was decoded
    // from the small picture a camera embeds, which may be turned otherwise
    // than the photo; a frame shows the photo itself. The object's own
    // rotation and de-interlacing replace the project's.
    uint32_t ObjectPictureOptions(const ProjektInfo* project, const PlayListEntry* object)
    {
        uint32_t options = project->pictureOptions & ~kPictureQuick;
        if (object)
            options = (options & ~(kPictureRotationMask | kPictureDeinterlace)) | DecodeOptionsFromObject(object);
        return options;
    }

    // The rectangle an object's picture is fitted to for `area`, and how. An
    // export places a photo that a zoom or pan moves from a copy decoded to
    // cover the largest size the movement places it at (a JPEG reduced by
    // its decoder no further than that allows, the whole photo at most): a
    // copy fitted into the frame would be enlarged, losing detail and making
    // the steps of a slow pan uneven, where this one is only shrunk,
    // low-passed first as the placement does. A still photo and the preview
    // are fitted into the area.
    win::RECT FittedRect(PlayListEntry* object, const win::RECT& area, bool exporting, uint32_t& options)
    {
        double width = 0;
        double height = 0;
        if (!exporting || !object || !LargestPlacement(*object, area, width, height) || !(width >= 1)
            || !(height >= 1))
            return area;
        options |= kPictureCovering;
        return { area.left, area.top, area.left + win::LONG(std::ceil(width)),
            area.top + win::LONG(std::ceil(height)) };
    }

} // namespace

bool PictureSource::PlanObjectPicture(ProjektInfo* project, PlayListEntry* object, const win::RECT& area,
    bool exporting, FittedPictureOrder& order)
{
    if (!project || !IsPictureProjekt(project))
        return false;
    uint32_t options = ObjectPictureOptions(project, object);
    win::RECT const rect = FittedRect(object, area, exporting, options);
    return PlanFittedPictureDecode(project, options, &rect, !exporting, order);
}

const PackedDIB* PictureSource::ObjectPicture(ProjektInfo* project, PlayListEntry* object, const win::RECT& area,
    bool exporting)
{
    if (!project)
        return nullptr;
    // A picture project of the engine holds its own decoded copy, reduced to
    // the size it is shown at (a JPEG decoded reduced by the decoder); the
    // preview scales it the fast way, an export smoothly. The object's own
    // rotation and de-interlacing replace the project's.
    if (IsPictureProjekt(project)) {
        uint32_t options = ObjectPictureOptions(project, object);
        win::RECT const rect = FittedRect(object, area, exporting, options);
        return FitProjectPictureToRect(project, options, &rect, !exporting);
    }
    std::string const path = ProjektSourcePath(project);
    KeptPicture& kept = KeptPictures()[project];
    if (kept.picture && kept.path == path)
        return kept.picture;
    FreeFrameDIB(kept.picture);
    kept.picture = DecodePictureFile(path);
    kept.path = path;
    return kept.picture;
}

const PackedDIB* PictureSource::AlphaPlane(ProjektInfo* project)
{
    // A title project keeps the opacity of its rendered text.
    if (project && (project->sampleFlags & kSampleTitle))
        return static_cast<const PackedDIB*>(project->alphaPlane);
    return nullptr;
}

bool PictureSource::AlphaPlaneFromFile(ProjektInfo*) { return false; }

win::RECT PictureSource::FitPictureRect(ProjektInfo* project, PlayListEntry* object, const win::RECT& area)
{
    double const areaWidth = area.right - area.left;
    double const areaHeight = area.bottom - area.top;
    if (areaWidth <= 0 || areaHeight <= 0)
        return area;
    // A video's frames have the shape they are shown with (turned by the
    // display matrix); a picture's is the decoded picture's.
    double w = 0;
    double h = 0;
    if (IsVideoProjekt(project)) {
        w = project->frameWidth;
        h = project->frameHeight;
    } else if (const PackedDIB* picture = ObjectPicture(project, object, area, false)) {
        w = DIBWidth(picture);
        h = DIBHeight(picture);
    }
    w *= RenderSettings().aspectHorizontal;
    h *= RenderSettings().aspectVertical;
    if (!(w > 0) || !(h > 0))
        return area;
    double fittedWidth = areaWidth;
    double fittedHeight = areaHeight;
    if (w * areaHeight >= h * areaWidth)
        fittedHeight = std::floor(areaWidth * h / w + 0.5);
    else
        fittedWidth = std::floor(areaHeight * w / h + 0.5);
    win::RECT r;
    r.left = area.left + win::LONG((areaWidth - fittedWidth) / 2);
    r.top = area.top + win::LONG((areaHeight - fittedHeight) / 2);
    r.right = r.left + win::LONG(fittedWidth);
    r.bottom = r.top + win::LONG(fittedHeight);
    return r;
}

void PictureSource::ForgetPictures()
{
    for (auto& [project, kept] : KeptPictures())
        FreeFrameDIB(kept.picture);
    KeptPictures().clear();
}

PackedDIB* MediaFrameSource::VideoFrame(ProjektInfo* project, int64_t us, bool)
{
    return GetVideoFrameAtUs(project, us, 0);
}

bool MediaFrameSource::HasVideoStream(ProjektInfo* project) { return ProjektVideoReader(project) != nullptr; }
PackedDIB* MediaFrameSource::TitlePicture(ProjektInfo* project, PlayListEntry*)
{
    if (!project || !(project->sampleFlags & kSampleTitle))
        return nullptr;
    return static_cast<PackedDIB*>(project->picture);
}

namespace {

    // The opacity the fade step gave a title for the frame this thread is
    // composing. Frames are composed on several threads at once, each at its
    // own time, so the level of one frame cannot live in the object's shared
    // title record; the blend that follows on the same thread reads it here.
    struct FadedTitle {
        const PlayListEntry* object = nullptr;
        double opacity = 65535.0;
    };
    thread_local FadedTitle t_fadedTitle;

} // namespace

bool MediaFrameSource::TitlePlacement(PlayListEntry* object, double& horizontal, double& vertical, double& opacity)
{
    horizontal = vertical = 0.5;
    opacity = 65535.0;
    const TitleRecord* record = TitleOf(object);
    if (!record)
        return false;
    horizontal = 1.0 - record->placementX;
    vertical = record->placementY;
    if (t_fadedTitle.object == object)
        opacity = t_fadedTitle.opacity;
    return true;
}

bool MediaFrameSource::SetTitleOpacity(PlayListEntry* object, double opacity)
{
    if (!TitleOf(object))
        return false;
    t_fadedTitle = { object, std::clamp(opacity, 0.0, 65535.0) };
    return true;
}

void LayerEffects::ApplyObjectPictureEffects(PackedDIB* layer, PackedDIB* mask, const win::RECT& area,
    win::RECT* clip, PlayListEntry* object, SampleInfo* track, int32_t time, int32_t layerIndex, int32_t flags)
{
    vistrel::ApplyObjectPictureEffects(layer, mask, area, clip, object, track, time, layerIndex, flags);
}

bool LayerEffects::PictureEffectsKeepPixels(PlayListEntry* object, SampleInfo* track, int32_t time, int32_t flags)
{
    return vistrel::ObjectPictureEffectsKeepPixels(object, track, time, flags);
}

bool LayerEffects::PictureEffectsByRow(PlayListEntry* object, SampleInfo* track, int32_t time, int32_t flags,
    int32_t& factor, bool& smoothPairs)
{
    return vistrel::ObjectPictureEffectsByRow(object, track, time, flags, factor, smoothPairs);
}

bool LayerEffects::BuildPictureKeyMask(PlayListEntry* object, const PackedDIB* source, PackedDIB*)
{
    return source && vistrel::BuildPictureKeyMask(object, source, PackedDIBPixels(source));
}

bool LayerEffects::MixPlugInTransition(PackedDIB*, const PackedDIB*, PlayListEntry*, SampleInfo*, int32_t)
{
    return false;
}

bool LayerEffects::WarpMapBlend(PackedDIB*, const PackedDIB*, PlayListEntry*) { return false; }

void LayerEffects::ReleaseTransitionState(SampleInfo*, int32_t, bool) {}

double RenderHost::CurveValue(PlayListEntry& object, int key, int32_t time)
{
    return GetRubberValueAtExact(&object, time, key);
}

void RenderHost::CalcTrackCrossfades(SampleInfo*) {}
void RenderHost::UpdateTransportDisplay(ProjektInfo* project, int32_t time)
{
    Shell().UpdateTransportDisplay(project, time);
}

int32_t RenderHost::SnapToFrameGrid(ProjektInfo* project, int32_t position)
{
    double const fps = Video().ProgramFrameRate();
    if (!project || project->rate <= 0 || !(fps > 0))
        return position;
    double const samplesPerFrame = project->rate / fps;
    return int32_t(std::floor(position / samplesPerFrame + 0.5) * samplesPerFrame);
}

bool RenderHost::Exporting() { return ExportRendering(); }
bool RenderHost::Playing() { return false; }

bool RenderHost::SourceFileExists(ProjektInfo* project)
{
    std::error_code error;
    return project && std::filesystem::is_regular_file(ProjektSourcePath(project), error);
}

PictureSource& PictureSources() { return s_pictures ? *s_pictures : s_defaultPictures; }
MediaFrameSource& MediaFrames() { return s_frames ? *s_frames : s_defaultFrames; }
LayerEffects& RenderEffects() { return s_effects ? *s_effects : s_defaultEffects; }
RenderHost& RenderHostService() { return s_host ? *s_host : s_defaultHost; }
void RegisterPictureSource(PictureSource* source) { s_pictures = source; }
void RegisterMediaFrameSource(MediaFrameSource* source) { s_frames = source; }
void RegisterLayerEffects(LayerEffects* effects) { s_effects = effects; }
void RegisterRenderHost(RenderHost* host) { s_host = host; }

void SetExportRendering(bool exporting) { s_exportRendering = exporting; }
bool ExportRendering() { return s_exportRendering; }

VideoRenderSettings& RenderSettings()
{
    static VideoRenderSettings settings;
    return settings;
}

void LoadVideoRenderSettings()
{
    std::string const ini = ProgramIniPath().string();
    RenderSettings().stretchThreshold
        = int32_t(win::GetPrivateProfileInt("Video Settings", "VideoRenderStretchThreshold", 11, ini.c_str()));
}

void SetPictureAspectScale(double horizontal, double vertical)
{
    RenderSettings().aspectHorizontal = horizontal;
    RenderSettings().aspectVertical = vertical;
}

} // namespace vistrel
