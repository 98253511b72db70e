// A video DVD of two slideshows made in the running program, read back as a
// player reads it: the IFO files' cell tables and the menus' navigation
// packets (shell/tests/data/dvd-structure.py), the pictures decoded by
// ffmpeg from the sectors the cells name, the menu texts read by tesseract.
// Each chapter's cell starts on its slide's first frame; each movie's
// button leads to its chapter menu, whose buttons show the chapter texts
// typed into the "DVD Movie Tree" and play the movie from each chapter;
// every menu's buttons are all reached with each arrow key.

#include "editing/ArrangementQueries.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "publishing/disc/DiscProject.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/tests/DiscSupport.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/ProgramInProcess.h"

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace vistrel;
using vistrel::testing::ChooseFromToolMenu;
using vistrel::testing::ClickToolButton;
using vistrel::testing::DropFiles;
using vistrel::testing::FindShown;
using vistrel::testing::ProgramHome;
using vistrel::testing::RunProgram;
using vistrel::testing::RunProgramInProcess;

namespace fs = std::filesystem;

// A slideshow of the photos, saved by the program as `dsq`.
void SaveChapterShow(ProjektInfo* project, const std::vector<std::string>& photos, const fs::path& dsq)
{
    auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(DropFiles(*view, photos));
    ASSERT_EQ(SaveProjektFile(project, dsq.string(), 1, 0), 1);
    project->changeCounter = 0;
}

// Types `text` into the tree's menu text column of `item` as a user does:
// F2 opens the editor, the keys go in, Return closes it.
void TypeMenuText(QTreeWidget* tree, QTreeWidgetItem* item, const QString& text)
{
    tree->setFocus();
    tree->setCurrentItem(item, 2);
    QTest::keyClick(tree->viewport(), Qt::Key_F2);
    QLineEdit* editor = nullptr;
    for (QLineEdit* line : tree->viewport()->findChildren<QLineEdit*>())
        if (line->isVisible())
            editor = line;
    ASSERT_NE(editor, nullptr) << "F2 opened no editor";
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// The mean colour (0xRRGGBB) of every frame of an MPEG program stream, from
// its middle 16 x 16 pixels.
std::vector<long> FrameColours(const fs::path& stream)
{
    std::string bytes;
    EXPECT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-i", stream.string(), "-map", "0:v:0", "-vf",
                             "crop=16:16:(iw-16)/2:(ih-16)/2,scale=1:1:flags=area", "-f", "rawvideo",
                             "-pix_fmt", "rgb24", "-" },
                  &bytes),
        0);
    std::vector<long> colours;
    for (size_t i = 0; i + 3 <= bytes.size(); i += 3)
        colours.push_back(
            long(uint8_t(bytes[i])) << 16 | long(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]));
    return colours;
}

bool NearColour(long colour, long expected, int tolerance = 24)
{
    for (int shift : { 0, 8, 16 })
        if (std::abs(((colour >> shift) & 255) - ((expected >> shift) & 255)) > tolerance)
            return false;
    return true;
}

// Bytes [from, to) of `file` into `out`.
void CopyBytes(const fs::path& file, int64_t from, int64_t to, const fs::path& out)
{
    std::ifstream in(file, std::ios::binary);
    in.seekg(from);
    std::string bytes(size_t(to - from), '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    std::ofstream(out, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

QJsonObject ReadDvd(const fs::path& videoTs)
{
    std::string out;
    const fs::path script = fs::path(VISTREL_TEST_DATA) / "dvd-structure.py";
    EXPECT_EQ(RunProgram({ "python3", script.string(), videoTs.string() }, &out), 0) << out;
    return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
}

TEST(DiscChapterMenusProgram, ChaptersStartOnTheirSlidesAndEachMovieHasAChapterMenu)
{
    ProgramHome home;
    // Flat colours, one per slide, far apart. The first slide of each
    // movie is a film whose length is no whole number of the encoder's
    // groups of pictures (171 and 163 frames); the others are photos.
    const std::vector<std::vector<std::pair<const char*, long>>> shows {
        { { "#e02020", 0xe02020 }, { "#20c020", 0x20c020 }, { "#2040e0", 0x2040e0 } },
        { { "#e0e020", 0xe0e020 }, { "#e020e0", 0xe020e0 } },
    };
    const std::vector<std::vector<QString>> texts { { "Harbour", "Lighthouse", "Dunes" },
        { "Meadow", "Summit" } };
    std::vector<fs::path> files;
    std::vector<std::vector<std::string>> photos(shows.size());
    for (size_t s = 0; s < shows.size(); ++s) {
        files.push_back(home.Path() / (s == 0 ? "Coast.dsq" : "Hills.dsq"));
        for (size_t p = 0; p < shows[s].size(); ++p) {
            const std::string colour = std::string("0x") + (shows[s][p].first + 1);
            if (p == 0) {
                photos[s].push_back((home.Path() / ("Film" + std::to_string(s) + ".avi")).string());
                const std::string length = s == 0 ? "6.84" : "6.52";
                ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                              "color=c=" + colour + ":s=320x240:r=25:d=" + length, "-f", "lavfi", "-i",
                              "anullsrc=r=44100:cl=stereo", "-t", length, "-c:v", "mpeg4", "-q:v", "2",
                              "-c:a", "pcm_s16le", photos[s].back() }),
                    0);
            } else {
                photos[s].push_back(
                    (home.Path() / ("Slide" + std::to_string(s) + std::to_string(p) + ".png")).string());
                ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", std::string("xc:") + shows[s][p].first,
                              photos[s].back() }),
                    0);
            }
        }
    }
    std::string image;
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        SaveChapterShow(GetActiveProjekt(), photos[0], files[0]);
        frame.OnCmdMsg(cmd::NewSlideshow, 0);
        SaveChapterShow(GetActiveProjekt(), photos[1], files[1]);
        ClickToolButton(frame, 3);
        ASSERT_EQ(frame.GetWorkspace(), 1);
        ClickToolButton(frame, 6);
        for (const fs::path& show : files) {
            requesters.QueueFileDialogAnswer({ true, { show.string() }, 0 });
            ChooseFromToolMenu(frame, 0, { "Load slideshow..." });
        }
        auto* tree = FindShown<QTreeWidget>("MovieTree");
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->topLevelItemCount(), 2);
        for (int m = 0; m < 2; ++m) {
            ASSERT_EQ(tree->topLevelItem(m)->childCount(), int(texts[size_t(m)].size()));
            for (int c = 0; c < tree->topLevelItem(m)->childCount(); ++c)
                TypeMenuText(tree, tree->topLevelItem(m)->child(c), texts[size_t(m)][size_t(c)]);
        }
        for (int m = 0; m < 2; ++m)
            for (int c = 0; c < tree->topLevelItem(m)->childCount(); ++c)
                EXPECT_EQ(tree->topLevelItem(m)->child(c)->text(2), texts[size_t(m)][size_t(c)]);
        FindShown<QPushButton>("MakeDiscImage")->click();
        image = (fs::path(Settings().HDDirectory) / "New.iso").string();
        EXPECT_EQ(FindShown<QLabel>("DiscStatus")->text().toStdString(),
            "The disc image was written to " + image + ".");
        for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
            AsProjekt(n)->changeCounter = 0;
        GetDiscProject()->changeCounter = 0;
        ClickToolButton(frame, 2);
    });
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(fs::exists(image));
    const fs::path dvd = home.Path() / "dvd";
    ASSERT_EQ(RunProgram({ "xorriso", "-osirrox", "on", "-indev", image, "-extract", "/VIDEO_TS",
                  (dvd / "VIDEO_TS").string() }),
        0);
    const fs::path videoTs = dvd / "VIDEO_TS";
    const QJsonObject structure = ReadDvd(videoTs);
    const QJsonArray titles = structure["titles"].toArray();
    ASSERT_EQ(titles.size(), 2);

    // Each chapter's cell, decoded from its first sector to its last alone,
    // opens on its slide's colour, and as many frames come before it as come
    // before the slide's first frame in the whole movie.
    for (int t = 0; t < 2; ++t) {
        const QJsonObject title = titles[t].toObject();
        const int vts = title["vts"].toInt();
        const fs::path vob = videoTs / QString::asprintf("VTS_%02d_1.VOB", vts).toStdString();
        const std::vector<long> movie = FrameColours(vob);
        const QJsonArray cells = title["cells"].toArray();
        const QJsonArray chapterCells = title["chapterCells"].toArray();
        ASSERT_EQ(chapterCells.size(), qsizetype(shows[size_t(t)].size()));
        int framesBefore = 0;
        for (qsizetype k = 0; k < chapterCells.size(); ++k) {
            SCOPED_TRACE("movie " + std::to_string(t + 1) + ", chapter " + std::to_string(k + 1));
            const QJsonObject cell = cells[chapterCells[k].toInt() - 1].toObject();
            const fs::path part = home.Path() / "cell.vob";
            CopyBytes(
                vob, int64_t(cell["first"].toInt()) * 2048, (int64_t(cell["last"].toInt()) + 1) * 2048, part);
            const std::vector<long> frames = FrameColours(part);
            ASSERT_FALSE(frames.empty());
            const long colour = shows[size_t(t)][size_t(k)].second;
            EXPECT_TRUE(NearColour(frames.front(), colour))
                << std::hex << frames.front() << " for " << colour;
            size_t first = 0;
            while (first < movie.size() && !NearColour(movie[first], colour))
                ++first;
            ASSERT_LT(first, movie.size()) << "the slide is not in the movie";
            EXPECT_EQ(framesBefore, int(first))
                << "frames between the cell's start and the slide's first frame";
            framesBefore += int(frames.size());
        }
        EXPECT_EQ(framesBefore, int(movie.size()));

        // and the chapters' key frames keep the DVD's longest group of
        // pictures (15 frames in PAL).
        std::string types;
        ASSERT_EQ(RunProgram({ "ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                                 "frame=pict_type", "-of", "compact", vob.string() },
                      &types),
            0);
        int frame = 0, lastKey = 0, longest = 0;
        QRegularExpression const type(QStringLiteral("pict_type=([IPB])"));
        for (auto it = type.globalMatch(QString::fromStdString(types)); it.hasNext(); ++frame)
            if (it.next().captured(1) == QLatin1String("I")) {
                longest = std::max(longest, frame - lastKey);
                lastKey = frame;
            }
        EXPECT_EQ(frame, int(movie.size()));
        EXPECT_LE(longest, 15);
    }

    // The menus: the disc's menu leads to each movie's chapter menu; its
    // buttons play the chapters and one leads back.
    std::vector<QJsonObject> menus;
    for (const QJsonValue& menu : structure["menus"].toArray())
        if (!menu.toObject()["buttons"].toArray().isEmpty())
            menus.push_back(menu.toObject());
    ASSERT_FALSE(menus.empty());
    ASSERT_EQ(menus[0]["domain"].toString(), "vmgm");
    ASSERT_EQ(menus[0]["entry"].toString(), "title");
    const QJsonArray movieButtons = menus[0]["buttons"].toArray();
    ASSERT_EQ(movieButtons.size(), 2);
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE("movie " + std::to_string(t + 1));
        const QJsonObject jump = movieButtons[t].toObject()["command"].toObject();
        EXPECT_EQ(jump["op"].toString(), "jumpSS");
        EXPECT_EQ(jump["to"].toString(), "vtsm");
        EXPECT_EQ(jump["menu"].toString(), "root");
        const int vts = jump["vts"].toInt();
        EXPECT_EQ(vts, titles[t].toObject()["vts"].toInt());
        const QJsonObject* chapterMenu = nullptr;
        for (const QJsonObject& menu : menus)
            if (menu["domain"].toString() == "vtsm" && menu["vts"].toInt() == vts
                && menu["entry"].toString() == "root")
                chapterMenu = &menu;
        ASSERT_NE(chapterMenu, nullptr) << "the movie's button leads to no menu";
        const QJsonArray buttons = (*chapterMenu)["buttons"].toArray();
        const size_t chapters = texts[size_t(t)].size();
        ASSERT_EQ(buttons.size(), qsizetype(chapters + 1));
        const QJsonObject back = buttons[qsizetype(chapters)].toObject()["command"].toObject();
        EXPECT_EQ(back["op"].toString(), "jumpSS");
        EXPECT_TRUE(back["to"].toString() == "vmgmPgc" ? back["pgc"].toInt() == 1
                                                       : back["menu"].toString() == "title")
            << "the last button does not lead back to the disc's menu";

        // The menu's picture as a player shows it: each chapter's button
        // has the slide's colour at its left and the typed text.
        const fs::path menuVob = videoTs / QString::asprintf("VTS_%02d_0.VOB", vts).toStdString();
        const fs::path part = home.Path() / "menu-part.vob";
        CopyBytes(menuVob, int64_t((*chapterMenu)["sector"].toInt()) * 2048,
            (int64_t((*chapterMenu)["last"].toInt()) + 1) * 2048, part);
        const fs::path still
            = fs::path(VISTREL_SCREENSHOT_DIR) / ("disc-chapter-menu-" + std::to_string(t + 1) + ".png");
        fs::create_directories(still.parent_path());
        ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-i", part.string(), "-map", "0:v:0",
                      "-frames:v", "1", still.string() }),
            0);
        const QImage picture(QString::fromStdString(still.string()));
        ASSERT_FALSE(picture.isNull());
        for (size_t k = 0; k < chapters; ++k) {
            SCOPED_TRACE("chapter " + std::to_string(k + 1));
            const QJsonObject button = buttons[qsizetype(k)].toObject();
            const QJsonObject play = button["command"].toObject();
            EXPECT_EQ(play["op"].toString(), "jumpVtsPtt");
            EXPECT_EQ(play["title"].toInt(), 1);
            EXPECT_EQ(play["chapter"].toInt(), int(k + 1));
            const QRect box(QPoint(button["x0"].toInt(), button["y0"].toInt()),
                QPoint(button["x1"].toInt(), button["y1"].toInt()));
            const QRgb thumb = picture.pixel(box.left() + 30, box.center().y());
            EXPECT_TRUE(NearColour(long(thumb & 0xFFFFFF), shows[size_t(t)][k].second, 40))
                << std::hex << (thumb & 0xFFFFFF);
            const fs::path label = home.Path() / "label.png";
            ASSERT_TRUE(picture.copy(box.adjusted(64, 0, 0, 0))
                            .scaled(box.width() * 3 - 192, box.height() * 3, Qt::IgnoreAspectRatio,
                                Qt::SmoothTransformation)
                            .save(QString::fromStdString(label.string())));
            std::string read;
            ASSERT_EQ(RunProgram({ "tesseract", label.string(), "stdout", "--psm", "7" }, &read), 0);
            EXPECT_EQ(
                QString::fromStdString(read).trimmed().toStdString(), texts[size_t(t)][k].toStdString());
        }
    }

    // Every menu's buttons, walked with each arrow key from the first: each
    // key visits every button once and comes back to the first.
    for (const QJsonObject& menu : menus) {
        const QJsonArray buttons = menu["buttons"].toArray();
        for (const char* key : { "up", "down", "left", "right" }) {
            SCOPED_TRACE(menu["domain"].toString().toStdString() + " " + std::to_string(menu["vts"].toInt())
                + " menu " + std::to_string(menu["pgc"].toInt()) + ", " + key);
            std::vector<int> visits(size_t(buttons.size()) + 1, 0);
            int at = 1;
            for (qsizetype step = 0; step < buttons.size(); ++step) {
                ++visits[size_t(at)];
                at = buttons[at - 1].toObject()[key].toInt();
                ASSERT_GE(at, 1);
                ASSERT_LE(at, buttons.size());
            }
            EXPECT_EQ(at, 1) << "the walk does not come back to the first button";
            for (size_t b = 1; b < visits.size(); ++b)
                EXPECT_EQ(visits[b], 1) << "button " << b;
        }
    }
}

} // namespace
