/*
 * Checks that the list stream presents several files as one video with a continuous time. A
 * PieceList in memory describes the pieces and is handed to Open in place of a file name; Start is
 * where a piece that cannot be opened shows up. Frames are recognised by colour, since FrameColour
 * gives the expected red for a frame number.
 */
#include "media/ovv/JpegVideoListStream.h"

#include "media/ovv/tests/OvvTestFiles.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vistrel {
namespace {

    // Only kind 1 holds items. Kind 0 is accepted but empty, with a count of 0 and no item to
    // fetch, and other kinds fail.
    class PieceList : public VideoExportList {
    public:
        std::vector<ExportListItem> pieces;
        win::HRESULT GetListCount(int32_t kind, int32_t* count) override
        {
            if (!count)
                return win::E_POINTER;
            *count = kind == 1 ? int32_t(pieces.size()) : 0;
            return kind == 1 || kind == 0 ? win::S_OK : win::E_FAIL;
        }
        win::HRESULT GetListItem(int32_t kind, int32_t index, ExportListItem* item) override
        {
            if (!item)
                return win::E_POINTER;
            if (kind != 1 || index < 0 || index >= int32_t(pieces.size()))
                return win::E_FAIL;
            *item = pieces[size_t(index)];
            return win::S_OK;
        }
        void Add(const std::string& file, double start, double end)
        {
            ExportListItem item;
            std::strncpy(item.fileName, file.c_str(), sizeof item.fileName - 1);
            item.start = start;
            item.end = end;
            item.timeFormat = 2;
            pieces.push_back(item);
        }
    };

    TEST(JpegVideoListStream, PiecesJoinEndToEnd)
    {
        testing::TempDir dir;
        PieceList list;
        for (int p = 0; p < 3; ++p) {
            std::string const path = (dir / ("piece" + std::to_string(p) + ".ovv")).string();
            std::vector<int64_t> numbers;
            for (int64_t k = 0; k < 25; ++k)
                numbers.push_back(100 * p + k);
            ASSERT_TRUE(ovvtest::WriteNumberedFrames(path, numbers, 32, 32));
            list.Add(path, 0.0, 1000.6);
        }
        auto* stream = new CJpegVideoListStream();
        stream->AddRef();
        ASSERT_EQ(stream->Open(reinterpret_cast<const char*>(&list), MEDIASUBTYPE_RGB24, 0), win::S_OK);
        int64_t end = 0;
        ASSERT_EQ(stream->GetTimeRange(2, 2, &end), win::S_OK);
        // The ends are cut to whole milliseconds piece by piece. Adding 1000.6 three times first
        // would give 3001.8 and so 3001.
        EXPECT_EQ(end, 3000) << "joined ends 1000, 2000, 3000";
        ASSERT_EQ(stream->Start(2, 0, 0), win::S_OK);
        auto red = [&](int64_t& time) {
            PackedDIB* picture = nullptr;
            // -1 lies outside the range of a colour byte, so a failed read cannot pass for a
            // picture.
            return stream->GetFrame(2, &time, nullptr, &picture, 0, 0) == win::S_OK ? PackedDIBPixels(picture)[2] : -1;
        };
        auto redOf = [](int32_t number) {
            uint8_t b, g, r;
            ovvtest::FrameColour(number, b, g, r);
            return int(r);
        };
        // 1000 is both the end of the first piece and the start of the second, and the second has
        // to win.
        int64_t t = 1000;
        EXPECT_NEAR(red(t), redOf(100), 8) << "piece 2 at 0 ms";
        EXPECT_EQ(t, 1000);
        // No piece follows here, so the end itself still belongs to the last one.
        t = 3000;
        EXPECT_NEAR(red(t), redOf(224), 8) << "piece 3 at its end: its last frame";
        // One millisecond before the joint, the last frame of the first piece must still show.
        t = 999;
        EXPECT_NEAR(red(t), redOf(24), 8);
        t = 3001;
        EXPECT_EQ(red(t), -1);
        EXPECT_EQ(stream->Stop(), win::S_OK);
        stream->Release();
    }

    // Open succeeds although the file is missing, so the error has to come from Start. A failed
    // start must not leave a half-opened list that still answers GetInfo.
    TEST(JpegVideoListStream, APieceThatFailsFailsTheStart)
    {
        testing::TempDir dir;
        PieceList list;
        list.Add((dir / "missing.ovv").string(), 0.0, 1000.0);
        auto* stream = new CJpegVideoListStream();
        stream->AddRef();
        ASSERT_EQ(stream->Open(reinterpret_cast<const char*>(&list), MEDIASUBTYPE_RGB24, 0), win::S_OK);
        EXPECT_EQ(stream->Start(2, 0, 0), win::E_FAIL);
        VideoStreamInfo info;
        EXPECT_EQ(stream->GetInfo(&info), win::E_FAIL) << "the pieces are released";
        stream->Release();
    }

} // namespace
} // namespace vistrel
