// vistrel_stretch IN.wav OUT.wav SPEED: one whole process that stretches a
// WAVE file the way a user does in the program, for the audio benchmark
// (stretch-music) to time against a whole soundstretch process. The engine
// starts with the program's mixing extensions; a new slideshow, made as the
// New command makes one, gets the file dropped on its first track; in the
// stretch mouse mode the object's end is dragged to the length the speed
// gives; the slideshow is mixed down into OUT.wav; everything is closed
// again. Exit code 0 when OUT.wav was written.

#include "editing/DropFiles.h"
#include "editing/EditingServices.h"
#include "editing/ObjectDrag.h"
#include "editing/PlaceSources.h"
#include "editing/Rud4Doc.h"
#include "editing/TrackObjects.h"
#include "audio/Mixdown.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "shell/arranger/MixCrossfades.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace vistrel;

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: vistrel_stretch IN.wav OUT.wav SPEED\n");
        return 2;
    }
    std::string const in = argv[1];
    std::string const out = argv[2];
    double const speed = std::atof(argv[3]);
    if (!(speed >= kMinEntrySpeed && speed <= kMaxEntrySpeed)) {
        std::fprintf(stderr, "vistrel_stretch: speed %s outside %g..%g\n", argv[3], kMinEntrySpeed, kMaxEntrySpeed);
        return 2;
    }
    if (InitEngine() != 1)
        return 1;
    RegisterEditingServices();
    InstallMixCrossfades(true);
    // The program's sound folder beside the output.
    std::string const folder = std::filesystem::path(out).parent_path().string() + "/";
    Settings().HDDirectory = folder;

    // A new slideshow as the program's New command makes one: its volume
    // step is the new-slideshow setting (0 dB unless the user chose another).
    Settings().ProjectPath = folder;
    ProjektInfo* show = NewSlideshow(0);
    int result = 1;
    if (show) {
        // Samples as the time unit, so that the end lands where it is dragged.
        show->timeFormat = 2;
        // Dropped over the first track, it goes to the track its kind
        // belongs on.
        PlayListEntry* object = InsertFileAtPosition(in, in.c_str(), 0, 0, show, kInsertAll, true, 0, 1);
        if (object) {
            // The object selected; its end dragged in the stretch mode.
            DeselectObjectsInRange(show, 0, INT32_MAX);
            ToggleSelection(show);
            MouseMode() = kMouseModeStretch;
            DragState() = ObjectDragState {};
            DragState().edit = DragEdit::TrimEnd;
            int32_t const length = object->end - object->start;
            PlayListEntry const reference = *object;
            CaptureDragSpeeds(show, object);
            BeginObjectDrag(show, object, object->end, GetEntryTrackNum(show, object), 0);
            int32_t distance = int32_t(std::lround(length / speed)) - length;
            ApplyObjectDrag(show, show, distance, 0, &reference, object, false);
            EndObjectDrag(show, false);
            // The button let go: as the arranger does, the slideshow's
            // length (and its end marker) follows the stretched object.
            ValidateCrossfadeFlags(show);
            UpdateProjektLength(show, false);
            MouseMode() = 0;
            if (MixdownProjektToWave(show, out, object->end, false, -1) == 1)
                result = 0;
        }
        show->changeCounter = 0;
        CloseProjekt(show);
    }
    while (ListNode* n = FirstNode(&Engine()->waveProjekts))
        DeleteProjekt(AsProjekt(n));
    InstallMixCrossfades(false);
    ExitEngine();
    return result;
}
