// Photos dropped on the storyboard in the running program become slides
// without their whole pictures being decoded: each slide's source knows its
// photo's size and holds its thumbnail but not its whole picture (at most the
// monitor's copy of the photo it shows), and the decoder puts out no more
// than reduced pictures. The storyboard shows the thumbnails (screenshot).

#include "controls/tests/SkinTestSupport.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "imaging/JpegDecoder.h"
#include "imaging/PackedDIB.h"
#include "imaging/PictureProjects.h"
#include "platform/testing/TestPaths.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/StoryboardSupport.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::DropFiles;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;
using vistrel::testing::Slides;

TEST(PhotoDropProgram, DroppedPhotosAreNotDecodedWhole)
{
    ProgramHome home;
    const std::filesystem::path media = home.Path() / "Pictures";
    std::filesystem::create_directories(media);
    struct Photo {
        std::string path;
        int width, height;
    };
    const std::vector<Photo> photos { { (media / "A-Wide.jpg").string(), 2400, 1600 },
        { (media / "B-Upright.jpg").string(), 1200, 1800 } };
    for (const Photo& p : photos)
        ASSERT_EQ(RunProgram({ "convert", "-size", std::to_string(p.width) + "x" + std::to_string(p.height),
                      "gradient:orange-navy", "-fill", "white", "-draw", "circle 400,400 400,700", "-quality", "90",
                      p.path }),
            0);

    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        vistrel::testing::Unchanged unchanged { project };
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        int64_t const before = JpegPixelsDecoded();
        ASSERT_TRUE(DropFiles(*view, { photos[0].path, photos[1].path }));
        vistrel::testing::Settle();
        int64_t const decoded = JpegPixelsDecoded() - before;
        const std::vector<PlayListEntry*> slides = Slides(project);
        ASSERT_EQ(slides.size(), 2u);
        // A whole decode of either photo alone puts out more than this.
        int64_t const smallest = std::min(int64_t(2400) * 1600, int64_t(1200) * 1800);
        EXPECT_GT(decoded, 0) << "the thumbnails come from the photos";
        EXPECT_LT(decoded, smallest / 2) << "a photo was decoded whole at the drop";
        for (size_t i = 0; i < slides.size(); ++i) {
            SCOPED_TRACE(photos[i].path);
            ProjektInfo* source = slides[i]->sourceProjekt;
            ASSERT_NE(source, nullptr);
            // At most the monitor's copy of the photo it shows, at its size.
            if (auto* held = static_cast<const PackedDIB*>(source->picture)) {
                EXPECT_TRUE(source->pictureFlags & kPictureDisplayCopy) << "the slide holds its whole photo";
                EXPECT_LT(DIBWidth(held), photos[i].width);
            }
            // The frame size is the photo's, whatever copy is held.
            EXPECT_EQ(source->frameWidth, photos[i].width);
            EXPECT_EQ(source->frameHeight, photos[i].height);
            EXPECT_DOUBLE_EQ(source->aspect, double(photos[i].width) / photos[i].height);
            auto* thumbnail = static_cast<const PackedDIB*>(source->thumbnail);
            ASSERT_NE(thumbnail, nullptr);
            EXPECT_EQ(DIBHeight(thumbnail), 72);
            EXPECT_EQ(DIBWidth(thumbnail), photos[i].width * 72 / photos[i].height);
            EXPECT_GT(slides[i]->end, slides[i]->start);
        }
        frame.repaint();
        EXPECT_TRUE(frame.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/storyboard-dropped-photos.png"));
    });
    EXPECT_EQ(code, 0);
}

} // namespace
