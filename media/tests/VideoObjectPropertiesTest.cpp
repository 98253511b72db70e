// The video properties dialog on videos made by ffmpeg: for a video of a
// known import module (AVI) the reading options are offered, stored as flag
// bits in the import properties and in the ".avd" companion file (read back
// with Python's struct module), and shown again; for a video of another
// module (MP4) they are disabled and OK stores the first choices.

#include "editing/EditingServices.h"
#include "engine/core/EngineState.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "imaging/ImagingServices.h"
#include "imaging/VideoFrameCache.h"
#include "imaging/VideoProjects.h"
#include "media/VideoImportProperties.h"
#include "media/properties/VideoObjectProperties.h"
#include "media/registry/FileImportController.h"
#include "media/tests/MediaFixtures.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vistrel {
namespace {

    using testing::RunTool;

    // The first and second property flags and the name in the "vdpr" chunk
    // of a companion file, as Python's struct module reads them.
    std::string StoredWithPython(const std::string& path)
    {
        // Walks the chunks from byte 12, just past the RIFF id, the size and the form name. An
        // odd-sized chunk is followed by a pad byte, hence size & 1: a body of 5 bytes moves the
        // position by 8 + 5 + 1 = 14. Within the record the two flag words sit at bytes 324 and
        // 328, and the name, ended by a zero byte, starts at 332.
        const std::string script = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:4] == b'RIFF' and data[8:12] == b'PRDL'
pos = 12
while pos + 8 <= len(data):
    name, size = data[pos:pos + 4], struct.unpack_from('<I', data, pos + 4)[0]
    if name == b'vdpr':
        body = data[pos + 8:pos + 8 + size]
        first, second = struct.unpack_from('<ii', body, 324)
        print('%d %d %s' % (first, second, body[332:845].split(b'\0')[0].decode()))
    pos += 8 + size + (size & 1)
)";
        std::string out;
        // A failed assert in the script ends Python with a nonzero code, so a file with the wrong
        // form fails here.
        EXPECT_EQ(testing::RunProgram({ "/usr/bin/python3", "-c", script, path }, &out), 0);
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    // Fixture whose tests drive the real dialog by its controls, then compare three views of the
    // result: the project's import properties in memory, the companion file on disk, and a dialog
    // opened afresh.
    class VideoObjectPropertiesTest : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(InitEngine(), 1);
            RegisterImagingServices();
            RegisterEditingServices();
            CreateImportController();
        }
        void TearDown() override
        {
            // Ends only because DeleteProjekt lowers the count; the projects have to go before the
            // import controller and the engine are shut down.
            while (Engine()->waveProjektCount)
                DeleteProjekt(AsProjekt(FirstNode(&Engine()->waveProjekts)));
            FreeVideoScratchPicture();
            DestroyImportController();
            ExitEngine();
        }

        // Makes a clip of 25 frames, one second long, and opens it as a video project. The
        // extension of the name decides the container ffmpeg writes, and with it the import
        // module: "clip.avi" gives the known one, "clip.mp4" another.
        ProjektInfo* Video(const char* name)
        {
            std::string const clip = (dir / name).string();
            RunTool("ffmpeg",
                { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-frames:v", "25",
                    "-c:v", "mpeg4", QString::fromStdString(clip), "-nostdin" });
            EXPECT_TRUE(std::filesystem::exists(clip));
            ProjektInfo* video = CreateVideoProject(clip, nullptr);
            EXPECT_NE(video, nullptr) << clip;
            return video;
        }

        // The dialog's controls carry their numeric id as Qt object name. findChild returns null
        // for an id that is absent, and the callers use the result directly, so the id must exist
        // in the dialog.
        static QRadioButton* Radio(QDialog& dialog, int id)
        {
            return dialog.findChild<QRadioButton*>(QString::number(id));
        }

        static void Ok(QDialog& dialog) { dialog.findChild<QPushButton*>(QStringLiteral("1"))->click(); }

        ui::ScriptedRequesters requesters;
        testing::TempDir dir;
    };

    TEST_F(VideoObjectPropertiesTest, AChoiceOfAKnownModuleIsStoredAsItsBitAndShownAgain)
    {
        ProjektInfo* video = Video("clip.avi");
        ASSERT_NE(video, nullptr);
        {
            CVideoObjectProperties dialog(video);
            EXPECT_TRUE(dialog.Recognised());
            EXPECT_EQ(dialog.Info().toStdString().substr(dialog.Info().indexOf(',')),
                ", 25.000 frames/s, Internal AVI Import, 160 x 120");
            // Two independent groups: 1262 to 1265 for the first option and 1258 to 1260 for the
            // second.
            for (int id : { 1262, 1263, 1264, 1265, 1258, 1259, 1260 })
                EXPECT_TRUE(Radio(dialog, id)->isEnabled()) << id;
            Radio(dialog, 1265)->click(); // choice 3 of group 1262
            Radio(dialog, 1260)->click(); // choice 2 of group 1258
            dialog.findChild<QLineEdit*>(QStringLiteral("101"))->setText(QStringLiteral("Harbour"));
            Ok(dialog);
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
        // The pointer is kept for the rest of the test, so the later dialogs are expected to
        // change this same record in place.
        auto* record = static_cast<VideoImportProperties*>(video->importProperties);
        ASSERT_NE(record, nullptr);
        // Choices count from 0 and do not map to bits in order: choice 3 of the first group is
        // stored as 4, while choice 1 is stored as 8.
        EXPECT_EQ(record->sourceClass & 0xF, 4) << "bit 2 alone among bits 0-3";
        EXPECT_EQ(record->handlingFlags & 0x7, 4);
        // Compares the whole flag words, not just the masked option bits, so the file must also
        // agree with memory in the bits that the dialog's choices do not cover.
        EXPECT_EQ(StoredWithPython((dir / "clip.avd").string()), std::to_string(record->sourceClass) + " "
                + std::to_string(record->handlingFlags) + " Harbour");

        // A second dialog on the same project has to turn the stored bits back into choice
        // numbers, 4 into 3 for the first group and 4 into 2 for the second.
        CVideoObjectProperties again(video);
        EXPECT_EQ(again.Option1(), 3);
        EXPECT_EQ(again.Option2(), 2);
        EXPECT_TRUE(Radio(again, 1265)->isChecked());
        EXPECT_EQ(again.findChild<QLineEdit*>(QStringLiteral("101"))->text(), "Harbour");

        // The choices and their bits, each alone among the group's bits.
        struct Case {
            int radio;
            // Expected value of the group's bits; -1 means the case leaves that group unchecked.
            int32_t first;
            int32_t second;
        };
        // The cases run on one record, so each starts from the bits of the one before. Going from
        // 1262 to 1263 must give 8; a result of 9 would mean the old bit 1 had stayed set.
        for (Case c : { Case { 1262, 1, -1 }, Case { 1263, 8, -1 }, Case { 1264, 2, -1 }, Case { 1258, -1, 1 },
                 Case { 1259, -1, 2 } }) {
            CVideoObjectProperties dialog(video);
            Radio(dialog, c.radio)->click();
            Ok(dialog);
            if (c.first >= 0) {
                EXPECT_EQ(record->sourceClass & 0xF, c.first) << c.radio;
            }
            if (c.second >= 0) {
                EXPECT_EQ(record->handlingFlags & 0x7, c.second) << c.radio;
            }
        }
    }

    TEST_F(VideoObjectPropertiesTest, AVideoOfAnotherModuleHasTheOptionsDisabledAndStoresTheFirstChoices)
    {
        ProjektInfo* video = Video("clip.mp4");
        ASSERT_NE(video, nullptr);
        auto* record = static_cast<VideoImportProperties*>(video->importProperties);
        ASSERT_NE(record, nullptr);
        // Presets the values of the second choice in both groups, 8 for 1263 and 2 for 1259, so
        // that the first choices seen below cannot simply come from the record.
        record->sourceClass = 8;
        record->handlingFlags = 2;
        CVideoObjectProperties dialog(video);
        EXPECT_FALSE(dialog.Recognised());
        EXPECT_TRUE(dialog.Info().contains("Internal Quicktime Import")) << dialog.Info().toStdString();
        for (int id : { 1263, 1264, 1265, 1259, 1260 })
            EXPECT_FALSE(Radio(dialog, id)->isEnabled()) << id;
        // The first choices are checked although the record says otherwise: for this module the
        // dialog does not show the stored bits.
        EXPECT_TRUE(Radio(dialog, 1262)->isChecked());
        EXPECT_TRUE(Radio(dialog, 1258)->isChecked());
        Ok(dialog);
        // OK replaces the preset 8 and 2 by 1 and 1, even though the user could not change the
        // options.
        EXPECT_EQ(record->sourceClass & 0xF, 1);
        EXPECT_EQ(record->handlingFlags & 0x7, 1);
        // The companion of "clip.mp4" is also "clip.avd", with the extension replaced rather than
        // appended. The expected text ends in a space because the stored name is empty.
        EXPECT_EQ(StoredWithPython((dir / "clip.avd").string()), "1 1 ");
    }

    // A null project is an accepted argument and is answered with 0.
    TEST_F(VideoObjectPropertiesTest, WithoutAProjectNothingOpens) { EXPECT_EQ(OpenVideoObjectProperties(nullptr), 0); }

} // namespace
} // namespace vistrel
