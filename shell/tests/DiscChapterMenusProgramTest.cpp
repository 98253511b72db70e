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
#include "engine/testing/SystemLanguageScope.h"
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
#include <optional>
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
using vistrel::testing::SavePhotoShow;
using vistrel::testing::SystemLanguageScope;

namespace fs = std::filesystem;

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
std::vector<long> DvdFrameColours(const fs::path& stream)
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

bool NearDvdColour(long colour, long expected, int tolerance = 24)
{
    for (int shift : { 0, 8, 16 })
        if (std::abs(((colour >> shift) & 255) - ((expected >> shift) & 255)) > tolerance)
            return false;
    return true;
}

// Bytes [from, to) of `file` into `out`.
void CopyDvdBytes(const fs::path& file, int64_t from, int64_t to, const fs::path& out)
{
    std::ifstream in(file, std::ios::binary);
    in.seekg(from);
    std::string bytes(size_t(to - from), '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    std::ofstream(out, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

QJsonObject ReadDvdStructure(const fs::path& videoTs)
{
    std::string out;
    const fs::path script = fs::path(VISTREL_TEST_DATA) / "dvd-structure.py";
    EXPECT_EQ(RunProgram({ "python3", script.string(), videoTs.string() }, &out), 0) << out;
    return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
}

// The disc of two slideshows, made on a system whose language gives PAL
// (Germany) or NTSC (the United States).
void CheckDiscOfTwoSlideshows(bool ntsc)
{
    ProgramHome home;
    SystemLanguageScope language(ntsc ? "en_US.UTF-8" : "de_DE.UTF-8");
    // One flat colour per slide, far apart; films as long as the frames
    // given (lengths that are no whole number of the encoder's groups of
    // pictures, and short ones down to 0.48 s), photos (0) 10 s. The second
    // movie's seven chapters take two pages of its chapter menu.
    struct Slide {
        const char* colour;
        long rgb;
        int frames;
        const char* text;
    };
    const std::vector<std::vector<Slide>> shows {
        { { "e02020", 0xe02020, 171, "Harbour" }, { "20c020", 0x20c020, 0, "Lighthouse" },
            { "2040e0", 0x2040e0, 0, "Dunes" } },
        { { "e0e020", 0xe0e020, 163, "Meadow" }, { "20e0e0", 0x20e0e0, 17, "Brook" },
            { "f08020", 0xf08020, 26, "Mill" }, { "808080", 0x808080, 31, "Bridge" },
            { "8020c0", 0x8020c0, 12, "Orchard" }, { "e0e0e0", 0xe0e0e0, 40, "Village" },
            { "e020e0", 0xe020e0, 0, "Summit" } },
    };
    std::vector<fs::path> files;
    std::vector<std::vector<std::string>> photos(shows.size());
    for (size_t s = 0; s < shows.size(); ++s) {
        files.push_back(home.Path() / (s == 0 ? "Coast.dsq" : "Hills.dsq"));
        for (size_t p = 0; p < shows[s].size(); ++p) {
            const Slide& slide = shows[s][p];
            const std::string name = "Slide" + std::to_string(s) + std::to_string(p);
            if (slide.frames > 0) {
                photos[s].push_back((home.Path() / (name + ".avi")).string());
                const std::string length = QString::number(slide.frames / 25.0, 'f', 2).toStdString();
                ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                              std::string("color=c=0x") + slide.colour + ":s=320x240:r=25:d=" + length, "-f",
                              "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", length, "-c:v", "mpeg4",
                              "-q:v", "2", "-c:a", "pcm_s16le", photos[s].back() }),
                    0);
            } else {
                photos[s].push_back((home.Path() / (name + ".png")).string());
                ASSERT_EQ(RunProgram({ "convert", "-size", "320x240", std::string("xc:#") + slide.colour,
                              photos[s].back() }),
                    0);
            }
        }
    }
    std::string image;
    ui::ScriptedRequesters requesters;
    const int code = RunProgramInProcess({}, [&](CMainFrame& frame) {
        SavePhotoShow(GetActiveProjekt(), photos[0], files[0]);
        frame.OnCmdMsg(cmd::NewSlideshow, 0);
        SavePhotoShow(GetActiveProjekt(), photos[1], files[1]);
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
            ASSERT_EQ(tree->topLevelItem(m)->childCount(), int(shows[size_t(m)].size()));
            for (int c = 0; c < tree->topLevelItem(m)->childCount(); ++c)
                TypeMenuText(tree, tree->topLevelItem(m)->child(c), shows[size_t(m)][size_t(c)].text);
        }
        for (int m = 0; m < 2; ++m)
            for (int c = 0; c < tree->topLevelItem(m)->childCount(); ++c)
                EXPECT_EQ(tree->topLevelItem(m)->child(c)->text(2), shows[size_t(m)][size_t(c)].text);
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
    const QJsonObject structure = ReadDvdStructure(videoTs);
    const QJsonArray titles = structure["titles"].toArray();
    ASSERT_EQ(titles.size(), 2);

    // Each chapter's cell, decoded from its first sector to its last alone,
    // opens on its slide's colour, and as many frames come before it as come
    // before the slide's first frame in the whole movie.
    for (int t = 0; t < 2; ++t) {
        const QJsonObject title = titles[t].toObject();
        const int vts = title["vts"].toInt();
        const fs::path vob = videoTs / QString::asprintf("VTS_%02d_1.VOB", vts).toStdString();
        const std::vector<long> movie = DvdFrameColours(vob);
        const QJsonArray cells = title["cells"].toArray();
        const QJsonArray chapterCells = title["chapterCells"].toArray();
        ASSERT_EQ(chapterCells.size(), qsizetype(shows[size_t(t)].size()));
        int framesBefore = 0;
        for (qsizetype k = 0; k < chapterCells.size(); ++k) {
            SCOPED_TRACE("movie " + std::to_string(t + 1) + ", chapter " + std::to_string(k + 1));
            const QJsonObject cell = cells[chapterCells[k].toInt() - 1].toObject();
            const fs::path part = home.Path() / "cell.vob";
            CopyDvdBytes(
                vob, int64_t(cell["first"].toInt()) * 2048, (int64_t(cell["last"].toInt()) + 1) * 2048, part);
            const std::vector<long> frames = DvdFrameColours(part);
            ASSERT_FALSE(frames.empty());
            const long colour = shows[size_t(t)][size_t(k)].rgb;
            EXPECT_TRUE(NearDvdColour(frames.front(), colour))
                << std::hex << frames.front() << " for " << colour;
            size_t first = 0;
            while (first < movie.size() && !NearDvdColour(movie[first], colour))
                ++first;
            ASSERT_LT(first, movie.size()) << "the slide is not in the movie";
            EXPECT_EQ(framesBefore, int(first))
                << "frames between the cell's start and the slide's first frame";
            framesBefore += int(frames.size());
        }
        EXPECT_EQ(framesBefore, int(movie.size()));

        // and the chapters' key frames keep the DVD's longest group of
        // pictures (15 frames in PAL, 18 in NTSC).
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
        EXPECT_LE(longest, ntsc ? 18 : 15);
    }

    // The menus: the disc's menu leads to each movie's chapter menu, whose
    // pages' buttons play the chapters in order, lead from page to page and
    // back to the disc's menu.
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
        auto findPage = [&](auto&& matches) -> const QJsonObject* {
            for (const QJsonObject& menu : menus)
                if (menu["domain"].toString() == "vtsm" && menu["vts"].toInt() == vts && matches(menu))
                    return &menu;
            return nullptr;
        };
        const QJsonObject* page
            = findPage([](const QJsonObject& m) { return m["entry"].toString() == "root"; });
        ASSERT_NE(page, nullptr) << "the movie's button leads to no menu";
        size_t chapter = 0;
        int pages = 0, previousPgc = 0;
        while (page) {
            const int pgc = (*page)["pgc"].toInt();
            SCOPED_TRACE("page " + std::to_string(++pages));
            ASSERT_LE(pages, 5);
            // The page as a player shows it: decoded from its cell's sectors.
            const fs::path menuVob = videoTs / QString::asprintf("VTS_%02d_0.VOB", vts).toStdString();
            const fs::path part = home.Path() / "menu-part.vob";
            CopyDvdBytes(menuVob, int64_t((*page)["sector"].toInt()) * 2048,
                (int64_t((*page)["last"].toInt()) + 1) * 2048, part);
            const fs::path still = fs::path(VISTREL_SCREENSHOT_DIR)
                / (std::string(ntsc ? "disc-ntsc-chapter-menu-" : "disc-chapter-menu-")
                    + std::to_string(t + 1) + "-" + std::to_string(pages) + ".png");
            fs::create_directories(still.parent_path());
            ASSERT_EQ(RunProgram({ "ffmpeg", "-v", "error", "-y", "-i", part.string(), "-map", "0:v:0",
                          "-frames:v", "1", still.string() }),
                0);
            const QImage picture(QString::fromStdString(still.string()));
            ASSERT_EQ(picture.size(), QSize(720, ntsc ? 480 : 576));
            bool backToDisc = false, backAPage = previousPgc == 0;
            int nextPgc = 0;
            for (const QJsonValue& value : (*page)["buttons"].toArray()) {
                const QJsonObject button = value.toObject();
                const QJsonObject command = button["command"].toObject();
                const QString op = command["op"].toString();
                if (op == "jumpSS") {
                    backToDisc = command["to"].toString() == "vmgmPgc"
                        ? command["pgc"].toInt() == 1
                        : command["menu"].toString() == "title";
                    continue;
                }
                if (op == "linkPgcn") {
                    if (command["pgc"].toInt() == previousPgc)
                        backAPage = true;
                    else
                        nextPgc = command["pgc"].toInt();
                    continue;
                }
                // A chapter's button: it plays the next chapter, shows the
                // slide's colour at its left and the text typed for it.
                SCOPED_TRACE("chapter " + std::to_string(chapter + 1));
                ASSERT_LT(chapter, shows[size_t(t)].size()) << "more chapter buttons than chapters";
                const Slide& slide = shows[size_t(t)][chapter];
                EXPECT_EQ(op, "jumpVtsPtt");
                EXPECT_EQ(command["title"].toInt(), 1);
                EXPECT_EQ(command["chapter"].toInt(), int(chapter + 1));
                const QRect box(QPoint(button["x0"].toInt(), button["y0"].toInt()),
                    QPoint(button["x1"].toInt(), button["y1"].toInt()));
                const QRgb thumb = picture.pixel(box.left() + 30, box.center().y());
                EXPECT_TRUE(NearDvdColour(long(thumb & 0xFFFFFF), slide.rgb, 40))
                    << std::hex << (thumb & 0xFFFFFF);
                const fs::path label = home.Path() / "label.png";
                ASSERT_TRUE(picture.copy(box.adjusted(64, 0, 0, 0))
                                .scaled(box.width() * 3 - 192, box.height() * 3, Qt::IgnoreAspectRatio,
                                    Qt::SmoothTransformation)
                                .save(QString::fromStdString(label.string())));
                std::string read;
                ASSERT_EQ(RunProgram({ "tesseract", label.string(), "stdout", "--psm", "7" }, &read), 0);
                EXPECT_EQ(QString::fromStdString(read).trimmed().toStdString(), slide.text);
                ++chapter;
            }
            EXPECT_TRUE(backToDisc) << "no button leads back to the disc's menu";
            EXPECT_TRUE(backAPage) << "no button leads back to the page before";
            previousPgc = pgc;
            page = nextPgc ? findPage([&](const QJsonObject& m) { return m["pgc"].toInt() == nextPgc; })
                           : nullptr;
            if (nextPgc) {
                ASSERT_NE(page, nullptr) << "the next page's button leads nowhere";
            }
        }
        EXPECT_EQ(chapter, shows[size_t(t)].size()) << "chapters without a button";
        EXPECT_EQ(pages, t == 0 ? 1 : 2);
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

TEST(DiscChapterMenusProgram, PalChaptersStartOnTheirSlidesAndEachMovieHasAChapterMenu)
{
    CheckDiscOfTwoSlideshows(false);
}

TEST(DiscChapterMenusProgram, NtscChaptersStartOnTheirSlidesAndEachMovieHasAChapterMenu)
{
    CheckDiscOfTwoSlideshows(true);
}

} // namespace
