// The AVI writer's compressors as the user meets them: every one the
// settings dialog offers makes a film that ffprobe reads and ffmpeg decodes
// to its last frame; a film the compressor refuses is told once and the
// export reports failure.

#include "media/export/tests/ExportFixture.h"

#include "controls/DialogFrameSkin.h"
#include "controls/SkinFiles.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/tests/DialogRunnerScope.h"
#include "controls/tests/SkinTestSupport.h"
#include "media/export/ExportDriver.h"
#include "media/writers/AVIExport.h"
#include "media/writers/AviCompressors.h"
#include "media/writers/AviExportDlg.h"
#include "media/writers/VideoExportSettings.h"
#include "platform/ui/ScriptedRequesters.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace vistrel::testing {
namespace {

class AviCompressorFilms : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        SkinFolder();
        ASSERT_TRUE(LoadDialogFrameSkin(skin));
        SetDialogFrameSkin(&skin);
        ExportSettings() = VideoExportSettings {};
    }
    void TearDown() override
    {
        SetDialogFrameSkin(nullptr);
        ExportSettings() = VideoExportSettings {};
        ExportTest::TearDown();
    }

    // The AVI export of the show into `path` as the user answers the
    // settings dialog: `row` of the compressor list, 160 x 120, 25 frames
    // a second, OK. The list's entries are kept in `offered`.
    win::HRESULT ExportWithRow(int row, const std::string& path, std::vector<std::string>* offered = nullptr,
        const char* userRate = nullptr)
    {
        DialogRunnerScope runner([row, offered, userRate](QDialog& d) {
            auto& dialog = static_cast<CAviExportDlg&>(d);
            dialog.show();
            QCoreApplication::processEvents();
            auto* list = static_cast<QListWidget*>(dialog.Control(kCompressorList));
            if (offered)
                for (int k = 0; k < list->count(); ++k)
                    offered->push_back(list->item(k)->text().toStdString());
            list->setCurrentRow(row);
            static_cast<QAbstractButton*>(dialog.Control(kSize160))->click();
            static_cast<QAbstractButton*>(dialog.Control(userRate ? kRateUser : kRate25))->click();
            if (userRate) {
                auto* edit = static_cast<QLineEdit*>(dialog.Control(kUserRate));
                edit->selectAll();
                QTest::keyClicks(edit, userRate);
            }
            static_cast<QAbstractButton*>(dialog.Control(1))->click();
            return dialog.isVisible() ? int(QDialog::Rejected) : dialog.result();
        });
        char name[kExportFileNameBytes] = {};
        std::strncpy(name, path.c_str(), sizeof name - 1);
        return ExportSlideshow(slideshow->Project(), &CreateAviExporter, 178, ".avi", ".wav", 0, 0, nullptr, nullptr,
            name, 0, 0, nullptr);
    }

    testing::ProgramHome home;
    DialogFrameSkin skin;
};

TEST_F(AviCompressorFilms, EveryOfferedCompressorMakesAFilmFfmpegDecodes)
{
    MakeShow(21168); // 12 frames at 25 a second
    std::vector<std::string> offered;
    ui::ScriptedRequesters requesters;
    ASSERT_EQ(ExportWithRow(0, PathOf("row0.avi"), &offered), win::S_OK);
    ASSERT_FALSE(offered.empty());
    for (size_t row = 0; row < offered.size(); ++row) {
        SCOPED_TRACE(offered[row]);
        std::string const film = PathOf("row" + std::to_string(row) + ".avi");
        if (row > 0) {
            EXPECT_EQ(ExportWithRow(int(row), film), win::S_OK);
        }
        ASSERT_TRUE(std::filesystem::exists(film)) << "no film written";
        std::string probe;
        EXPECT_EQ(RunProgram({ "ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                      "stream=codec_name,width,height,nb_read_frames", "-of", "default=nw=1", film },
                      &probe),
            0);
        EXPECT_NE(probe.find("width=160"), std::string::npos) << probe;
        EXPECT_NE(probe.find("height=120"), std::string::npos) << probe;
        EXPECT_NE(probe.find("nb_read_frames=12"), std::string::npos) << probe;
    }
    for (const ui::ShownRequest& shown : requesters.Shown())
        ADD_FAILURE() << "a message: " << shown.text;
}

// MPEG-4 Part 2 counts time in steps of at most 1/65535 s: at a user rate
// of 100000 frames a second the compressor refuses the film.
TEST_F(AviCompressorFilms, ARefusedFilmIsAFailureToldOnce)
{
    MakeShow(21168);
    std::vector<std::string> offered;
    ui::ScriptedRequesters requesters;
    ASSERT_EQ(ExportWithRow(0, PathOf("first.avi"), &offered), win::S_OK);
    auto const mpeg4 = std::find(offered.begin(), offered.end(), "MPEG-4 Part 2");
    ASSERT_NE(mpeg4, offered.end());
    (void)requesters.Shown();
    std::string const film = PathOf("fast.avi");
    win::HRESULT const result = ExportWithRow(int(mpeg4 - offered.begin()), film, nullptr, "100000");
    EXPECT_NE(result, win::S_OK) << "an export that wrote nothing reported success";
    EXPECT_FALSE(std::filesystem::exists(film));
    std::vector<ui::ShownRequest> const& shown = requesters.Shown();
    ASSERT_EQ(shown.size(), 1u) << "the refusal is told once";
    EXPECT_EQ(shown[0].kind, ui::RequestKind::MessageBox);
    EXPECT_NE(shown[0].text.find("Cannot use this AVI compressor"), std::string::npos) << shown[0].text;
}

} // namespace
} // namespace vistrel::testing
