/*
 * StillTitleLayer turns away titles that Keepable refuses, then has DescribeState write the inputs
 * of the drawing into a byte string. When that string equals the one of this thread's last
 * drawing, the kept pictures are handed out again; otherwise RenderObjectLayer draws into them and
 * the new string replaces the old. All of this lives in one thread-local KeptTitle, so the
 * generation counter is the only state here that threads share. A new input to the drawing of a
 * title has to be added to DescribeState as well, or an outdated layer would be reused.
 */
#include "video/StillTitleLayer.h"

#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "video/BlendLayer.h"
#include "video/GraphicBuffers.h"
#include "video/LayerGeometry.h"
#include "video/LayerRendering.h"
#include "video/RenderServices.h"
#include "video/VideoFields.h"
#include "video/effects/ObjectPictureEffects.h"
#include "video/titles/TitleRecord.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

namespace vistrel {

namespace {

// Part of every state string, so raising it makes each thread's kept string differ at the next
// comparison.
std::atomic<uint64_t> s_generation { 0 };

// The last still title drawn on this thread: its layer, mask and clip, and
// the bytes of everything the drawing read.
struct KeptTitle {
    // Both pictures are owned here and freed by Free; callers of StillTitleLayer only borrow them,
    // until the thread's next call may redraw or free them.
    PackedDIB* layer = nullptr;
    PackedDIB* mask = nullptr;
    win::RECT clip {};
    bool drawn = false; ///< the rendering gave a picture
    // Says that state, clip and drawn belong to the same finished drawing; it is separate from
    // drawn because a title that gave no picture is remembered too.
    bool valid = false;
    /// The mask's runs, found at the layer's first reuse (a title drawn
    /// afresh on every frame never pays for them).
    std::vector<MaskRun> runs;
    bool runsFound = false;
    // state describes the kept drawing and scratch the present request. They are swapped after a
    // drawing, so both keep their memory from frame to frame.
    std::vector<uint8_t> state;
    std::vector<uint8_t> scratch;

    ~KeptTitle() { Free(); }
    void Free()
    {
        FreeFrameDIB(layer);
        FreeFrameDIB(mask);
        layer = mask = nullptr;
        valid = false;
        runsFound = false;
    }
};

// Opaque stretches shorter than this are left to the mixed blocks around them.
constexpr int32_t kMinOpaqueRun = 8;
// The key's blocks: it mixes a title 16 pixels at a time.
constexpr int32_t kRunBlock = 16;

// The two limits leave 3 to 252 as the values that need mixing; 0 to 2 count as uncovered and 253
// to 255 as fully covered.
bool MaskClear(uint8_t k) { return k <= 2; }
bool MaskOpaque(uint8_t k) { return k >= 253; }

thread_local KeptTitle s_kept;

template <class T>
void Append(std::vector<uint8_t>& bytes, const T& value)
{
    auto const* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
}

void AppendBytes(std::vector<uint8_t>& bytes, const void* from, size_t count)
{
    auto const* p = static_cast<const uint8_t*>(from);
    bytes.insert(bytes.end(), p, p + count);
}

// Any curve switch set in any word rules the title out, as a curve can change the layer from frame
// to frame.
bool NoCurves(const PlayListEntry& object)
{
    for (int w = 0; w < CFlagSet::kWordCount; ++w)
        if (object.curveSwitches.GetWord(w))
            return false;
    return true;
}

// A title whose layer depends only on what the state below holds.
bool Keepable(PlayListEntry* object, SampleInfo* track, const FrameBuffers& buffers)
{
    // The pointer tests come first because DescribeState follows titleData, the project and both
    // buffers without testing them again.
    return buffers.layer && buffers.mask && object->titleData && object->sourceProjekt && NoCurves(*object)
        && !IsEffectRendered(object, track, VideoEffectSet()) && !KeyedOnMask(*object)
        && !(VideoFlags(*object) & kVideoRelief) && UsesAlphaPlane(*object, true);
}

// Everything the title's layer is drawn from, as bytes.
void DescribeState(std::vector<uint8_t>& bytes, ProjektInfo* project, SampleInfo* track, PlayListEntry* object,
    int32_t time, int32_t layerIndex, const win::RECT& area, const FrameBuffers& buffers, double fade)
{
    bytes.clear();
    Append(bytes, s_generation.load(std::memory_order_acquire));
    Append(bytes, project);
    Append(bytes, track);
    // The whole record is compared byte by byte, so a change to any field causes a new drawing.
    // Pointers inside it count by address only, which is why the title record's values are added
    // separately below.
    AppendBytes(bytes, object, sizeof(PlayListEntry));
    const TitleRecord* record = object->titleData;
    // The record's plain values, from the created size to the depth.
    AppendBytes(bytes, &record->createdHeight,
        size_t(reinterpret_cast<const uint8_t*>(&record->depthDx + 1)
            - reinterpret_cast<const uint8_t*>(&record->createdHeight)));
    const PackedDIB* picture = MediaFrames().TitlePicture(project, object);
    // Only the picture's address is compared; a picture drawn again at the same address is noticed
    // through the generation.
    Append(bytes, picture);
    Append(bytes, project->alphaPlane);
    if (track) {
        Append(bytes, track->effectSwitches);
        Append(bytes, track->volume);
    }
    // Time enters the state only through this geometry and the fade level. Appending the time
    // itself would make every frame differ and nothing would ever be reused.
    LayerGeometry const g = ComputeGeometry(*object, track, time, area, picture);
    Append(bytes, g.left);
    Append(bytes, g.top);
    Append(bytes, g.width);
    Append(bytes, g.height);
    Append(bytes, g.animated);
    Append(bytes, area);
    Append(bytes, layerIndex);
    Append(bytes, fade);
    Append(bytes, Settings().FlagsZoom);
    // The kept pictures are made to the size and depth of the buffers, so a change of either must
    // count as a new state.
    for (const PackedDIB* dib : { static_cast<const PackedDIB*>(buffers.layer), static_cast<const PackedDIB*>(buffers.mask) }) {
        Append(bytes, DIBWidth(dib));
        Append(bytes, DIBHeight(dib));
        Append(bytes, DIBBitCount(dib));
    }
}

bool Fits(const PackedDIB* kept, const PackedDIB* like)
{
    return kept && DIBWidth(kept) == DIBWidth(like) && DIBHeight(kept) == DIBHeight(like)
        && DIBBitCount(kept) == DIBBitCount(like);
}

// Keeps the present pictures when both fit and otherwise replaces both. After a failure neither is
// left, so a half-made pair is never used.
bool Allocate(KeptTitle& kept, const FrameBuffers& buffers)
{
    if (Fits(kept.layer, buffers.layer) && Fits(kept.mask, buffers.mask))
        return true;
    kept.Free();
    const PackedDIB* like[2] = { buffers.layer, buffers.mask };
    PackedDIB** slot[2] = { &kept.layer, &kept.mask };
    for (int i = 0; i < 2; ++i)
        if (!AllocPackedDIB(*slot[i], DIBWidth(like[i]), DIBHeight(like[i]), DIBBitCount(like[i]), kMemFramePicture)) {
            kept.Free();
            return false;
        }
    return true;
}

} // namespace

bool StillTitleLayer(ProjektInfo* sourceProject, SampleInfo* track, PlayListEntry* object, int32_t sourcePosition,
    int32_t time, int32_t layerIndex, const win::RECT& area, const FrameBuffers& buffers, win::RECT& clip,
    const PackedDIB*& layer, const PackedDIB*& mask, const std::vector<MaskRun>*& runs)
{
    layer = mask = nullptr;
    runs = nullptr;
    // Matching the object's project, which Keepable requires to be set, also ensures that
    // sourceProject is not null further down.
    if (!object || !(SourceKind(object) & kSampleTitle) || sourceProject != object->sourceProjekt
        || !Keepable(object, track, buffers))
        return false;
    KeptTitle& kept = s_kept;
    double const fade = FadeLevel(object, track, time);
    DescribeState(kept.scratch, sourceProject, track, object, time, layerIndex, area, buffers, fade);
    if (kept.valid && kept.scratch == kept.state) {
        // The fade's side effects, as the drawing makes them; the layer
        // already holds the fade's level.
        SetGlobalAlpha(std::min(255, int32_t(fade / 256)));
        MediaFrames().SetTitleOpacity(object, fade);
        clip = kept.clip;
        if (kept.drawn) {
            // The search runs once per drawing; later reuses hand out the same list until a new
            // drawing clears runsFound.
            if (!kept.runsFound) {
                kept.runs = FindMaskRuns(PackedDIBPixels(kept.mask), DIBWidth(kept.mask), DIBHeight(kept.mask),
                    int32_t(DIBRowStride(DIBWidth(kept.mask), 8)));
                kept.runsFound = true;
            }
            layer = kept.layer;
            mask = kept.mask;
            runs = &kept.runs;
        }
        return true;
    }
    // Cleared before the pictures are touched, so that leaving early below cannot make old state
    // vouch for changed or freed pictures.
    kept.valid = false;
    kept.runsFound = false;
    if (!Allocate(kept, buffers))
        return false;
    kept.clip = clip;
    kept.drawn = RenderObjectLayer(sourceProject, track, object, sourcePosition, time, layerIndex, area, kept.layer,
        kept.mask, &kept.clip, 0);
    // The state is taken over only after the rendering has returned, and also when it gave no
    // picture, so that an empty title is not rendered again each frame.
    kept.state.swap(kept.scratch);
    kept.valid = true;
    clip = kept.clip;
    if (kept.drawn) {
        layer = kept.layer;
        mask = kept.mask;
    }
    return true;
}

// Works on each row in two passes: long opaque stretches first, then the blocks that still hold
// something to mix. In a row of 70 pixels with 4 to 59 opaque, 3 and 60 half covered and the rest
// clear, the runs are opaque 4 to 60 and mixed 0 to 16 and 48 to 64, ends exclusive; the blocks
// from 16 to 48 need no mixing.
std::vector<MaskRun> FindMaskRuns(const uint8_t* mask, int32_t width, int32_t height, int32_t maskStride)
{
    std::vector<MaskRun> runs;
    if (!mask)
        return runs;
    // Marks the pixels of the current row that an opaque run already covers; it is cleared for
    // every row.
    std::vector<uint8_t> copied(size_t(std::max(width, 0)));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* m = mask + int64_t(y) * maskStride;
        std::fill(copied.begin(), copied.end(), 0);
        for (int32_t x = 0; x < width;) {
            if (!MaskOpaque(m[x])) {
                ++x;
                continue;
            }
            int32_t j = x;
            while (j < width && MaskOpaque(m[j]))
                ++j;
            // A shorter stretch stays unmarked, so the second pass counts its pixels as ones to
            // mix and none is lost.
            if (j - x >= kMinOpaqueRun) {
                runs.push_back({ y, x, j, true });
                std::fill(copied.begin() + x, copied.begin() + j, 1);
            }
            x = j;
        }
        // The blocks that hold a pixel to mix, consecutive ones as one run.
        int32_t open = -1;
        for (int32_t b = 0; b < width; b += kRunBlock) {
            // The last block is cut at the row's end when the width is not a multiple of 16.
            int32_t const e = std::min(b + kRunBlock, width);
            bool mixes = false;
            for (int32_t x = b; x < e && !mixes; ++x)
                mixes = !MaskClear(m[x]) && !copied[size_t(x)];
            if (mixes && open < 0)
                open = b;
            if (!mixes && open >= 0) {
                runs.push_back({ y, open, b, false });
                open = -1;
            }
        }
        // A run still open at the row's end is closed at the width, so runs never cross into the
        // next row.
        if (open >= 0)
            runs.push_back({ y, open, width, false });
    }
    return runs;
}

// Frees nothing itself: each thread redraws its own layer when it next finds the number changed,
// so no thread touches another's pictures.
void ForgetStillTitleLayers() { s_generation.fetch_add(1, std::memory_order_acq_rel); }

} // namespace vistrel
