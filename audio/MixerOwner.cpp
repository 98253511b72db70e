/*
 * Answers the control kit's questions about the mixer and passes its control events on to the
 * mixer's value functions. The kit holds one registered service object and calls it with a root, a
 * control or a track; the service finds the mixer tree through the project and returns sections,
 * strips or meters from it. Requests that do not belong to the mixer's tree get null or an empty
 * list. GetRootProjekt also remembers the project it returned, and GetTrackMeter depends on that,
 * since a track alone does not name its project.
 */
#include "audio/MixerOwner.h"

#include "audio/FaderTaper.h"
#include "audio/LevelMeters.h"
#include "audio/MixerParameters.h"
#include "audio/MixerTree.h"
#include "controls/kit/SctrlKit.h"
#include "engine/core/Lists.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"

namespace vistrel {

namespace {

    MixerTree* TreeOfRoot(SctrlRoot* root) { return root ? MixerTreeOf(root->project) : nullptr; }

    class MixerOwnerService final : public SctrlOwnerService {
    public:
        SctrlControl* GetMixerSectionRecord(SctrlRoot* root, int32_t id) override
        {
            MixerTree* tree = TreeOfRoot(root);
            // A project may be bound to a root other than the mixer's, so the root itself is
            // compared too.
            if (!tree || &tree->root != root)
                return nullptr;
            switch (id) {
            case 700:
                return &tree->head;
            case 701:
                return &tree->trackArea;
            case 702:
                return &tree->master;
            case 703:
                return &tree->tail;
            case 705:
                return &tree->surround;
            default:
                return nullptr;
            }
        }

        std::vector<SctrlControl*> TrackStrips(SctrlControl* container) override
        {
            std::vector<SctrlControl*> out;
            MixerTree* tree = container ? TreeOfRoot(container->root) : nullptr;
            // Only the track area holds strips; other containers get an empty list.
            if (!tree || container != &tree->trackArea)
                return out;
            // Walking the project's track list gives the strips in track order. A track that has
            // no strip yet is skipped.
            for (ListNode* n = FirstNode(&tree->project->tracks); n; n = NextNode(n)) {
                auto it = tree->strips.find(AsTrack(n));
                if (it != tree->strips.end())
                    out.push_back(&it->second->group);
            }
            return out;
        }

        void MixerControlChanged(SctrlControl* control, int flags) override
        {
            // The namespace must be named here: the plain name would find this member function and
            // call it again without end. The same holds for the two curve functions below.
            vistrel::MixerControlChanged(control, flags);
        }
        void MixerBeginValueEdit(SctrlControl* control) override { BeginValueEdit(control); }
        void MixerEndValueEdit(SctrlControl* control, bool accept) override { EndValueEdit(control, accept); }
        double MapFaderCurve(double x) override { return vistrel::MapFaderCurve(x); }
        double UnmapFaderCurve(double y) override { return vistrel::UnmapFaderCurve(y); }

        void* GetTrackMeter(SampleInfo* track, int32_t n) override
        {
            if (!track || n < 0 || n > 1)
                return nullptr;
            // Searches the project seen last by GetRootProjekt, so that call has to come first.
            for (ProjektInfo* p : { boundProject })
                if (MixerStrip* strip = MixerStripOf(p, track))
                    return &strip->meters[n];
            return nullptr;
        }
        void* GetMasterMeter(ProjektInfo* project, int32_t n) override
        {
            MixerTree* tree = MixerTreeOf(project);
            return tree && n >= 0 && n <= 1 ? &tree->masterMeters[n] : nullptr;
        }
        void LayoutLevelMeter(void* meter, int x, int y, int width, int height, int options) override
        {
            // The untyped pointer must be a MeterRecord, as handed out by the two meter getters.
            if (meter)
                LayoutMeter(*static_cast<MeterRecord*>(meter), x, y, width, height, options);
        }
        // Meters drawn without pictures: each segment in its lit or unlit colour.
        void PaintLevelMeter(SctrlRoot* root, void* meter, gdi::DeviceContext& dc) override
        {
            if (!meter)
                return;
            const auto& record = *static_cast<MeterRecord*>(meter);
            // The zoom factors count in zoom mode 3 only; otherwise the rectangles are used
            // unscaled.
            const double zx = root && root->zoomMode == 3 ? root->zoomX : 1.0;
            const double zy = root && root->zoomMode == 3 ? root->zoomY : 1.0;
            for (const MeterSegment& s : record.segments) {
                // The hold segment stays lit above the current value. The comparison is exact, so
                // hold must be equal to a segment's threshold to light it.
                const bool lit = record.value >= s.threshold || (record.hold > 0 && s.threshold == record.hold);
                dc.FillSolidRect(int(s.rect.left * zx), int(s.rect.top * zy), int((s.rect.right - s.rect.left) * zx),
                                 int((s.rect.bottom - s.rect.top) * zy), lit ? s.litColour : s.unlitColour);
            }
        }
        ProjektInfo* GetRootProjekt(SctrlRoot* root) override
        {
            ProjektInfo* p = SctrlOwnerService::GetRootProjekt(root);
            boundProject = p;
            return p;
        }

    private:
        ProjektInfo* boundProject = nullptr;
    };

    MixerOwnerService s_owner;

} // namespace

void InstallMixerOwner(bool on) { RegisterSctrlOwnerService(on ? &s_owner : nullptr); }

}  // namespace vistrel
