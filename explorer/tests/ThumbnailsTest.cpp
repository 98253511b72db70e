/*
 * Checks the path from a file name to the picture shown for it in the list: the type code picks a
 * fixed image, MakeThumbnail draws a cell from the file, and ThumbnailCache does that on a worker
 * and keeps the result. Real photos come from an external convert program, while take files are
 * built byte by byte so that single header fields can be damaged. Pixels are told apart by the
 * fill colour, which the photos avoid. The cache tests run the event loop until a signal has been
 * counted, since results arrive through it.
 */
#include "explorer/FileTypes.h"
#include "explorer/ListImages.h"
#include "explorer/TakeThumbnail.h"
#include "explorer/ThumbnailCache.h"
#include "explorer/Thumbnails.h"
#include "explorer/tests/EventLoopSupport.h"
#include "imaging/JpegDecoder.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace vistrel {
namespace {

// QImage::pixel returns alpha in the top byte; the mask drops it, so a fill pixel matches whatever
// its alpha.
bool IsFill(QRgb pixel) { return (pixel & 0xFFFFFF) == (kThumbnailFill & 0xFFFFFF); }

// A 640 x 480 photo made by ImageMagick: blue, never the green of the fill.
std::string MakePhoto(const testing::TempDir& dir, const std::string& name, const char* size = "640x480")
{
    const std::string path = (dir / name).string();
    EXPECT_EQ(testing::RunProgram({ "convert", "-size", size, "xc:#2040C0", path }), 0);
    return path;
}

struct ListTypeCase {
    const char* name;
    const char* file;
    int image;
};
// Each row gives a file name and the image number expected for its type. Different types may share
// a number: notes.txt and a.wav both expect 29, and the cut-off extension of x.jp expects 31 like
// p.tiff.
const ListTypeCase kListTypeCases[] = {
    { "UnknownExtension", "notes.txt", 29 },
    { "Wave", "a.wav", 29 },
    { "PrefixOfJpg", "x.jp", 31 },
    { "Video", "clip.avi", 30 },
    { "Visual", "v.vis", 40 },
    { "Picture", "p.tiff", 31 },
    { "CdTrack", "Track01.cda", 44 },
    { "Midi", "m.mid", 33 },
    { "VideoEffect", "e.vfx", 38 },
    { "Title", "t.ttl", 36 },
    { "Take", "r.tak", 43 },
    { "AudioEffect", "a.afx", 37 },
    { "ImageEffect", "i.ifx", 35 },
    { "ThreeD", "d.3fx", 41 },
    { "Sound", "s.snd", 0 },
};
class ImageForListTypeTable : public ::testing::TestWithParam<ListTypeCase> {};

TEST_P(ImageForListTypeTable, GivesTheImageOfTheType)
{
    EXPECT_EQ(ImageForListType(GetFileTypeCode(GetParam().file)), GetParam().image);
}
// The case name becomes part of the test name, so names in the table must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(ListImages, ImageForListTypeTable, ::testing::ValuesIn(kListTypeCases),
    [](const auto& info) { return std::string(info.param.name); });

// The separator found in the path is kept: a path with backslashes gets its side folder with
// backslashes, on this platform too.
TEST(ListImages, SidePathLiesInTheFolderBesideTheFile)
{
    EXPECT_EQ(MakeSidePath("/fx/Fade.vfx", "Icons", "jpg"), "/fx/Icons/Fade.jpg");
    EXPECT_EQ(MakeSidePath("C:\\fx\\Fade.vfx", "Icons", "jpg"), "C:\\fx\\Icons\\Fade.jpg");
}

TEST(Thumbnails, AJpegIsDecodedReducedByTheDecoder)
{
    testing::TempDir dir;
    const std::string photo = MakePhoto(dir, "photo.jpg");
    const QImage picture = LoadReducedPicture(photo, QSize(48, 36));
    // 640 x 480 at 1/8 is 80 x 60, the smallest reduction that covers 48 x 36.
    EXPECT_EQ(picture.size(), QSize(80, 60));
}

TEST(Thumbnails, APictureFillsASmallCellAndIsCentredInALargeOne)
{
    testing::TempDir dir;
    const std::string photo = MakePhoto(dir, "photo.jpg");
    QImage small;
    ASSERT_EQ(MakeThumbnail(photo, GetFileTypeCode("photo.jpg"), QSize(48, 36), small), ThumbnailMade);
    ASSERT_EQ(small.size(), QSize(48, 36));
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 48; ++x)
            ASSERT_FALSE(IsFill(small.pixel(x, y))) << x << "," << y;

    QImage large;
    ASSERT_EQ(MakeThumbnail(photo, GetFileTypeCode("photo.jpg"), QSize(64, 48), large), ThumbnailMade);
    // The box is centred: (64 - 48) / 2 = 8 columns and (48 - 36) / 2 = 6 rows of fill come first.
    // The last picture pixel is therefore 8 + 48 - 1 = 55 across and 6 + 36 - 1 = 41 down, and the
    // checks step over each edge by one pixel.
    EXPECT_EQ(ThumbnailPictureRect(QSize(64, 48)), QRect(8, 6, 48, 36));
    EXPECT_TRUE(IsFill(large.pixel(7, 6)));
    EXPECT_TRUE(IsFill(large.pixel(8, 5)));
    EXPECT_FALSE(IsFill(large.pixel(8, 6)));
    EXPECT_FALSE(IsFill(large.pixel(55, 41)));
    EXPECT_TRUE(IsFill(large.pixel(56, 41)));
    EXPECT_TRUE(IsFill(large.pixel(55, 42)));
}

// A picture keeps its shape in the box: a portrait photo stands upright in
// the middle with the fill left and right of it, a wide one lies across
// the middle with the fill above and below, a 4:3 one fills the box; the
// same for a JPEG (the list's own decoder) and a PNG (the picture loader).
TEST(Thumbnails, APictureKeepsItsShapeInTheBox)
{
    testing::TempDir dir;
    struct Shape {
        const char* size;
        QRect picture; ///< in a 48 x 36 cell
    };
    // The rectangles follow from scaling to the tighter side. 480 x 640 at 36 high is 27 wide,
    // leaving 21 columns, 10 of them on the left; 640 x 360 at 48 wide is 27 high, leaving 9 rows,
    // 4 of them above.
    for (const Shape& shape : { Shape { "480x640", QRect(10, 0, 27, 36) }, Shape { "1200x1600", QRect(10, 0, 27, 36) },
             Shape { "640x360", QRect(0, 4, 48, 27) }, Shape { "640x480", QRect(0, 0, 48, 36) } }) {
        for (const char* name : { "photo.jpg", "photo.png" }) {
            SCOPED_TRACE(std::string(shape.size) + " " + name);
            const std::string path = MakePhoto(dir, name, shape.size);
            QImage image;
            ASSERT_EQ(MakeThumbnail(path, GetFileTypeCode(name), QSize(48, 36), image), ThumbnailMade);
            ASSERT_EQ(image.size(), QSize(48, 36));
            // A pixel is wrong when both tests agree: fill inside the picture's rectangle, or
            // picture colour outside it. Counting them gives one message per image in place of one
            // per pixel.
            int wrong = 0;
            for (int y = 0; y < 36; ++y)
                for (int x = 0; x < 48; ++x)
                    wrong += IsFill(image.pixel(x, y)) == shape.picture.contains(x, y);
            EXPECT_EQ(wrong, 0) << "pixels on the wrong side of " << shape.picture.x() << "," << shape.picture.y()
                                << " " << shape.picture.width() << "x" << shape.picture.height();
        }
    }
}

// A photo with an up and a down and a left and a right shows that way round
// in its thumbnail (the list decodes JPEG itself, rows bottom-up): red over
// blue on the left, green over yellow on the right.
TEST(Thumbnails, APhotoShowsTheRightWayUpAndRound)
{
    testing::TempDir dir;
    for (const char* name : { "photo.jpg" }) {
        const std::string path = (dir / name).string();
        // Within each bracket -append stacks two 320 x 240 fields into a column, and +append sets
        // the two columns side by side. The result is 640 x 480, which fills a 48 x 36 cell with
        // four quarters of 24 x 18.
        ASSERT_EQ(testing::RunProgram({ "convert", "(", "-size", "320x240", "xc:#E01010", "-size", "320x240",
                      "xc:#1010E0", "-append", ")", "(", "-size", "320x240", "xc:#10E010", "-size", "320x240",
                      "xc:#E0E010", "-append", ")", "+append", path }),
            0);
        QImage image;
        ASSERT_EQ(MakeThumbnail(path, GetFileTypeCode(name), QSize(48, 36), image), ThumbnailMade) << name;
        ASSERT_EQ(image.size(), QSize(48, 36));
        // JPEG and the scaling shift colours a little, so 48 steps per channel are allowed. Two of
        // the four colours differ by 208 in at least one channel, so none can pass for another.
        auto near = [](QRgb pixel, int r, int g, int b) {
            return std::abs(qRed(pixel) - r) < 48 && std::abs(qGreen(pixel) - g) < 48 && std::abs(qBlue(pixel) - b) < 48;
        };
        EXPECT_TRUE(near(image.pixel(6, 4), 0xE0, 0x10, 0x10)) << name << ": top left red " << std::hex << image.pixel(6, 4);
        EXPECT_TRUE(near(image.pixel(6, 31), 0x10, 0x10, 0xE0)) << name << ": bottom left blue " << std::hex << image.pixel(6, 31);
        EXPECT_TRUE(near(image.pixel(41, 4), 0x10, 0xE0, 0x10)) << name << ": top right green " << std::hex << image.pixel(41, 4);
        EXPECT_TRUE(near(image.pixel(41, 31), 0xE0, 0xE0, 0x10)) << name << ": bottom right yellow " << std::hex << image.pixel(41, 31);
    }
}

TEST(Thumbnails, EffectFilesShowTheirSidePictureElseTheDefaultOne)
{
    testing::TempDir dir;
    fs::create_directory(dir / "Icons");
    std::ofstream(dir / "own.vfx") << "x";
    std::ofstream(dir / "plain.vfx") << "x";
    MakePhoto(dir, "Icons/own.jpg", "64x48");
    const int type = GetFileTypeCode("own.vfx");
    QImage image;
    // This must run before _default_.jpg is made: plain.vfx has no picture of its own, and with
    // the default in place the same call succeeds, as the last check shows.
    EXPECT_EQ(MakeThumbnail((dir / "plain.vfx").string(), type, QSize(48, 36), image), NoThumbnail);
    EXPECT_EQ(MakeThumbnail((dir / "own.vfx").string(), type, QSize(48, 36), image), ThumbnailMade);
    MakePhoto(dir, "Icons/_default_.jpg", "64x48");
    EXPECT_EQ(MakeThumbnail((dir / "plain.vfx").string(), type, QSize(48, 36), image), ThumbnailMade);
}

TEST(Thumbnails, WaveAndUnknownFilesGetNone)
{
    testing::TempDir dir;
    std::ofstream(dir / "a.wav") << "x";
    QImage image;
    EXPECT_EQ(MakeThumbnail((dir / "a.wav").string(), 0, QSize(48, 36), image), NoThumbnail);
    EXPECT_TRUE(image.isNull());
    // A picture file that does not exist and one that exists but cannot be decoded give different
    // results, so a caller can tell them apart.
    EXPECT_EQ(MakeThumbnail((dir / "missing.jpg").string(), 105, QSize(48, 36), image), ThumbnailNoProject);
    std::ofstream(dir / "broken.jpg") << "not a picture";
    EXPECT_EQ(MakeThumbnail((dir / "broken.jpg").string(), 105, QSize(48, 36), image), ThumbnailNoPicture);
}

// A take file with a stored thumbnail: RIFF "PRDL" holding "tmbi" (the
// header) and "tmbd" (the rows); the fields are the header's.
struct TakeThumb {
    // The defaults describe a whole take: 4 pixels of 24 bits make a row of 12 bytes, and 3 rows
    // make 36 bytes.
    int32_t width = 4;
    int32_t height = 3;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    // How many header bytes are written. The size field inside the header stays 40, so a smaller
    // number here gives a header that is cut short.
    uint32_t infoBytes = 40;
    int64_t dataBytes = -1; ///< -1: exactly what the header needs
};

// Writes the low byte first, as RIFF wants it, whatever the byte order of the machine.
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
// Copies exactly four characters without the closing zero, so `id` must have at least four.
void PutId(std::vector<uint8_t>& b, const char* id) { b.insert(b.end(), id, id + 4); }

// Builds the file from the inside out: header and rows first, then the chunks around them, then
// the RIFF frame, so that each length is known when it is written.
std::string WriteTake(const testing::TempDir& dir, const std::string& name, const TakeThumb& t)
{
    std::vector<uint8_t> info;
    Put32(info, 40);
    Put32(info, uint32_t(t.width));
    Put32(info, uint32_t(t.height));
    info.push_back(1);
    info.push_back(0);
    info.push_back(uint8_t(t.bitCount));
    info.push_back(uint8_t(t.bitCount >> 8));
    Put32(info, t.compression);
    // Filled up to a full header first and cut to infoBytes afterwards, so the fields that remain
    // keep their places.
    while (info.size() < 40)
        info.push_back(0);
    info.resize(t.infoBytes);
    // Rows are padded to 4 bytes: 4 x 24 = 96 bits give (96 + 31) / 32 = 3 words, or 12 bytes. The
    // 64-bit type keeps a width of 0x7FFFFFFF from overflowing here.
    const int64_t stride = ((int64_t(t.width) * t.bitCount + 31) / 32) * 4;
    const int64_t need = stride * std::abs(int64_t(t.height));
    // An explicit dataBytes is taken as it is, which keeps the file small when the header claims a
    // huge picture. The 0x80 bytes show up as the grey 0x808080.
    std::vector<uint8_t> data(size_t(t.dataBytes >= 0 ? t.dataBytes : std::max<int64_t>(need, 0)), 0x80);
    std::vector<uint8_t> body;
    PutId(body, "PRDL");
    PutId(body, "tmbi");
    Put32(body, uint32_t(info.size()));
    body.insert(body.end(), info.begin(), info.end());
    // RIFF chunks start at even offsets; the padding byte is not counted in the chunk's length.
    if (info.size() % 2)
        body.push_back(0);
    PutId(body, "tmbd");
    Put32(body, uint32_t(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    if (data.size() % 2)
        body.push_back(0);
    std::vector<uint8_t> file;
    PutId(file, "RIFF");
    // The RIFF length covers the form name and both chunks but not its own 8 bytes. For the
    // defaults it is 4 + 8 + 40 + 8 + 36 = 96.
    Put32(file, uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return path;
}

TEST(TakeThumbnail, AStoredThumbnailIsDrawnIntoTheCorner)
{
    testing::TempDir dir;
    const std::string take = WriteTake(dir, "rec.tak", {});
    QImage stored;
    ASSERT_TRUE(ReadTakeThumbnail(take, stored));
    EXPECT_EQ(stored.size(), QSize(4, 3));
    EXPECT_EQ(stored.pixel(0, 0) & 0xFFFFFF, 0x808080u);
    QImage cell;
    // Unlike a photo, which is centred in a 64 x 48 cell, the stored picture starts at pixel 0,0
    // and covers 48 x 36 from there.
    ASSERT_EQ(MakeThumbnail(take, 187, QSize(64, 48), cell), ThumbnailMade);
    EXPECT_FALSE(IsFill(cell.pixel(0, 0)));
    EXPECT_FALSE(IsFill(cell.pixel(47, 35)));
    EXPECT_TRUE(IsFill(cell.pixel(48, 36)));
}

struct DamagedTake {
    const char* name;
    TakeThumb thumb;
};
// Each row breaks one rule while the rest stays plausible. 35 bytes are one short of the 36
// needed; a height of 1 << 30 needs 12 x 2^30 bytes, which wraps to 0 in 32 bits; INT32_MIN has no
// positive counterpart in 32 bits. The last row holds all its 2000 x 3 = 6000 bytes, so its width
// alone is the reason to refuse it.
const DamagedTake kDamagedTakes[] = {
    { "DataShorterThanTheRows", { 4, 3, 24, 0, 40, 35 } },
    { "HugeWidthSmallData", { 0x7FFFFFFF, 3, 24, 0, 40, 36 } },
    { "HugeHeight", { 4, 1 << 30, 24, 0, 40, 36 } },
    { "NegativeWidth", { -4, 3, 24, 0, 40, 36 } },
    { "ZeroHeight", { 4, 0, 24, 0, 40, 0 } },
    { "MostNegativeHeight", { 4, INT32_MIN, 24, 0, 40, 36 } },
    { "PalettedDepth", { 4, 3, 8, 0, 40, 12 } },
    { "OddDepth", { 4, 3, 13, 0, 40, 36 } },
    { "Compressed", { 4, 3, 24, 1, 40, 36 } },
    { "HeaderCutShort", { 4, 3, 24, 0, 12, 36 } },
    { "AboveTheSideLimit", { 2000, 1, 24, 0, 40, 6000 } },
};
class DamagedTakeTable : public ::testing::TestWithParam<DamagedTake> {};

// The reader and the thumbnail maker must both refuse the file and leave the image null, so that
// no half-filled picture reaches the list.
TEST_P(DamagedTakeTable, ShowsNoThumbnail)
{
    testing::TempDir dir;
    const std::string take = WriteTake(dir, "bad.tak", GetParam().thumb);
    QImage stored;
    EXPECT_FALSE(ReadTakeThumbnail(take, stored));
    EXPECT_TRUE(stored.isNull());
    QImage cell;
    EXPECT_EQ(MakeThumbnail(take, 187, QSize(48, 36), cell), NoThumbnail);
    EXPECT_TRUE(cell.isNull());
}
INSTANTIATE_TEST_SUITE_P(TakeThumbnail, DamagedTakeTable, ::testing::ValuesIn(kDamagedTakes),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ThumbnailCache, MakesThumbnailsOnTheWorkerAndKeepsThemWhileTheFileIsUnchanged)
{
    testing::TempDir dir;
    const std::string photo = MakePhoto(dir, "photo.jpg");
    ThumbnailCache cache;
    int ready = 0;
    // A connection without a receiver object runs the lambda in the thread that emits, and `ready`
    // is a plain int. The count is sound because the result is delivered through this thread's
    // event loop.
    QObject::connect(&cache, &ThumbnailCache::ThumbnailReady, [&](const QString& path, const QImage& image) {
        EXPECT_EQ(path.toStdString(), photo);
        EXPECT_EQ(image.size(), QSize(48, 36));
        ++ready;
    });
    cache.Request(photo, 105, QSize(48, 36));
    // The result comes through the event loop, never within the request.
    EXPECT_EQ(ready, 0);
    EXPECT_FALSE(cache.Cached(photo, 105, QSize(48, 36)));
    ASSERT_TRUE(WaitUntil([&] { return ready == 1; }, vistrel::testing::kStateDeadlineMs));
    ASSERT_TRUE(cache.Cached(photo, 105, QSize(48, 36)));
    // The cell size is part of what is looked up: a picture made for 48 x 36 does not answer for
    // 64 x 48.
    EXPECT_FALSE(cache.Cached(photo, 105, QSize(64, 48)));

    // A request for something already held queues no work, so the pending count stays 0.
    cache.Request(photo, 105, QSize(48, 36));
    EXPECT_EQ(cache.PendingCount(), 0);

    // Another picture under the same name and size: the time tells.
    MakePhoto(dir, "photo.jpg", "640x480");
    // Set five seconds ahead, so that the times differ even on a file system that stores whole
    // seconds.
    fs::last_write_time(photo, fs::last_write_time(photo) + std::chrono::seconds(5));
    EXPECT_FALSE(cache.Cached(photo, 105, QSize(48, 36)));
    cache.Request(photo, 105, QSize(48, 36));
    ASSERT_TRUE(WaitUntil([&] { return ready == 2; }, vistrel::testing::kStateDeadlineMs));
}

// The nice value of each thread of this process, by thread id.
std::map<int, int> ThreadNiceValues()
{
    std::map<int, int> values;
    // Linux keeps one folder per thread here, named by its thread id.
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
        std::ifstream in(entry.path() / "stat");
        std::string line;
        std::getline(in, line);
        // The fields after the command's closing bracket; nice is the 19th
        // of the whole line.
        const size_t close = line.rfind(')');
        // A thread may end between the listing and the read; its line is then empty and it is left
        // out.
        if (close == std::string::npos)
            continue;
        // The command name may hold blanks and brackets itself, so counting starts after the last
        // bracket. Skipping the bracket and one blank leads to field 3, hence the loop's start.
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        for (int i = 3; i <= 19 && rest >> field; ++i)
            if (i == 19)
                values[std::stoi(entry.path().filename().string())] = std::stoi(field);
    }
    return values;
}

TEST(ThumbnailCache, TheWorkerDecodesTenNiceStepsBelowTheThreadThatMadeTheCache)
{
    testing::TempDir dir;
    const std::string photo = MakePhoto(dir, "photo.jpg");
    // Taken before the cache exists, so that threads started for it stand out by their ids.
    const std::map<int, int> before = ThreadNiceValues();
    const int mine = before.at(int(gettid()));
    ThumbnailCache cache;
    int ready = 0;
    QObject::connect(&cache, &ThumbnailCache::ThumbnailReady, [&](const QString&, const QImage&) { ++ready; });
    cache.Request(photo, 105, QSize(48, 36));
    ASSERT_TRUE(WaitUntil([&] { return ready == 1; }, vistrel::testing::kStateDeadlineMs));
    const std::map<int, int> after = ThreadNiceValues();
    std::vector<int> started;
    for (const auto& [thread, nice] : after)
        if (!before.count(thread))
            started.push_back(nice);
    // Other threads may have started too, so one with the expected value is enough. Nice values
    // end at 19: from 0 the worker goes to 10, from 12 to 19 and not to 22.
    EXPECT_NE(std::find(started.begin(), started.end(), std::min(mine + 10, 19)), started.end());
    // The thread that answers the user keeps its own.
    EXPECT_EQ(after.at(int(gettid())), mine);
}

TEST(ThumbnailCache, AFileWithoutThumbnailIsKeptAsSuch)
{
    testing::TempDir dir;
    // Five bytes of rows where 36 are needed, so the take has no usable picture.
    const std::string take = WriteTake(dir, "bad.tak", { 4, 3, 24, 0, 40, 5 });
    ThumbnailCache cache;
    int failed = 0;
    QObject::connect(&cache, &ThumbnailCache::ThumbnailFailed, [&](const QString&, int result) {
        EXPECT_EQ(result, NoThumbnail);
        ++failed;
    });
    cache.Request(take, 187, QSize(48, 36));
    ASSERT_TRUE(WaitUntil([&] { return failed == 1; }, vistrel::testing::kStateDeadlineMs));
    // An entry holding a null image says that the file was tried and has no thumbnail; no entry at
    // all says that it has not been tried. The first spares the list from asking again.
    const auto kept = cache.Cached(take, 187, QSize(48, 36));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isNull());
}

TEST(Thumbnails, AVideoIsShownByItsMiddleFrameButNeverLaterThanOneSecond)
{
    // Half the length with the remainder dropped, capped at 1000: 1500 gives 750, while 2001 gives
    // 1000 by the division and 10000 by the cap.
    const std::pair<int64_t, int64_t> cases[] = { { 0, 0 }, { 400, 200 }, { 1500, 750 }, { 2000, 1000 }, { 2001, 1000 },
        { 10000, 1000 } };
    for (const auto& [length, position] : cases)
        EXPECT_EQ(VideoThumbnailPosition(length), position) << length;
    // Without a frame source a video keeps its fixed image.
    QImage out;
    EXPECT_EQ(MakeThumbnail("/nowhere/clip.avi", 38, QSize(48, 36), out), NoThumbnail);
    EXPECT_TRUE(out.isNull());
}

} // namespace
} // namespace vistrel
