// vistrel_picfx_job: one picture effect on one photo through the program's
// own code, as one process that the picture-effect benchmark starts fresh
// and times from outside: the engine starts (with the palette effect's
// colour table installed and loaded, as at the program's start), the JPEG is
// decoded by the program's JPEG reader at its full size, a new object of a
// slideshow gets the effect (its switch and value, PictureEffectSetups.h),
// then for each of kEffectFrames frames the decoded picture is copied into
// a frame and the renderer's picture effects run on it for that object half
// a second into it; the last frame is written as a 24-bit Windows bitmap by
// the program's bitmap writer (the bitmap-series export's), and the engine
// ends.
//
//   vistrel_picfx_job EFFECT PHOTO.jpg OUTPUT.bmp
//   vistrel_picfx_job --list
//
// --list prints the effects a still photo can show, one a line (not those
// that look at the frame before).
// Exit code 0 when the bitmap was written.

#include "PictureEffectSetups.h"

#include "controls/SkinFiles.h"
#include "engine/core/EngineState.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/testing/FakeSlideshow.h"
#include "imaging/PackedDIB.h"
#include "imaging/PalEffect.h"
#include "imaging/PictureDecoding.h"
#include "media/export/BMPSeriesExport.h"
#include "video/RenderServices.h"

#include <cstdio>
#include <string>

using namespace vistrel;

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const bench::PictureEffectSetup& s : bench::PictureEffectSetups())
            if (!s.needsPreviousFrame)
                std::printf("%s\n", s.name);
        return 0;
    }
    const bench::PictureEffectSetup* effect = argc == 4 ? bench::FindPictureEffectSetup(argv[1]) : nullptr;
    if (!effect) {
        std::fprintf(stderr, "usage: vistrel_picfx_job EFFECT PHOTO.jpg OUTPUT.bmp\n");
        return 2;
    }
    InitEngine();
    InstallShippedBitmap("Palette.bmp");
    CreateGlobalPalEffect();
    bool written = false;
    {
        testing::FakeSlideshow show(1);
        PlayListEntry* object = show.AddObject(0, 0, 4 * bench::kEffectRate);
        object->sourceEnd = 4 * bench::kEffectRate;
        effect->setup(*object);
        PackedDIB* picture = nullptr;
        int32_t size = 0;
        if (ReadJpegPicture(argv[2], picture, size, 0) && picture) {
            win::RECT const area { 0, 0, DIBWidth(picture), DIBHeight(picture) };
            PackedDIB* frame = nullptr;
            bool copied = true;
            for (int i = 0; i < bench::kEffectFrames && copied; ++i) {
                FreeFrameDIB(frame);
                frame = nullptr;
                copied = CloneFrameDIB(frame, picture) > 0 && frame;
                if (!copied)
                    break;
                win::RECT clip = area;
                RenderEffects().ApplyObjectPictureEffects(
                    frame, nullptr, area, &clip, object, show.Track(0), bench::kEffectTime, 1, 0);
            }
            written = copied && WriteBmpFile(argv[3], frame);
            FreeFrameDIB(frame);
            FreeFrameDIB(picture);
        } else {
            std::fprintf(stderr, "%s could not be decoded\n", argv[2]);
        }
    }
    DeleteGlobalPalEffect();
    ExitEngine();
    return written ? 0 : 1;
}
