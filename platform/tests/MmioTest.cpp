#include "platform/testing/TestPaths.h"
#include "platform/win/Mmio.h"

#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

using namespace win;
using vistrel::testing::RunProgram;
using vistrel::testing::TempDir;

constexpr FOURCC kWave = MakeFourCC("WAVE");
constexpr FOURCC kFmt = MakeFourCC("fmt ");
constexpr FOURCC kData = MakeFourCC("data");
constexpr FOURCC kInfo = MakeFourCC("INFO");
constexpr FOURCC kInam = MakeFourCC("INAM");
constexpr FOURCC kIart = MakeFourCC("IART");

// The test file: 8-bit mono WAVE at 8000 Hz with an INFO list whose name
// text has an odd size, and 1001 bytes of data (odd as well). Offsets:
//   0 RIFF(1060) WAVE, 12 "fmt "(16), 36 LIST(30) INFO, 48 INAM(5) + pad,
//   62 IART(4), 74 data(1001) + pad, file size 1084.
constexpr int kSampleCount = 1001;
const std::string kName = "Dawn"; // written with its zero: 5 bytes
const std::string kArtist = "Kai"; // written with its zero: 4 bytes
constexpr int kPythonHasNoChunkModule = 3; // exit code of mmio-riff-walk.py

uint8_t SampleAt(int i) { return uint8_t(128 + (i * 37) % 100 - 50); }

// Little-endian bytes of `values`, each `width` bytes wide.
std::vector<uint8_t> Bytes(std::initializer_list<uint32_t> values, int width)
{
    std::vector<uint8_t> out;
    for (uint32_t w : values)
        for (int i = 0; i < width; ++i)
            out.push_back(uint8_t(w >> (8 * i)));
    return out;
}

void WriteChunk(HMMIO h, FOURCC id, const void* data, int64_t bytes, DWORD presetSize)
{
    MMCKINFO ck;
    ck.ckid = id;
    ck.cksize = presetSize;
    ASSERT_EQ(mmioCreateChunk(h, &ck, 0), MMSYSERR_NOERROR) << MmioLastError();
    ASSERT_EQ(mmioWrite(h, data, bytes), bytes) << MmioLastError();
    ASSERT_EQ(mmioAscend(h, &ck, 0), MMSYSERR_NOERROR) << MmioLastError();
    EXPECT_EQ(ck.cksize, DWORD(bytes));
}

// Writes the test file with every size left to the ascends except the
// format chunk's, which is given up front and so must be kept as it is.
void WriteTestWave(const std::string& path)
{
    HMMIO h = mmioOpen(path.c_str(), MMIO_CREATE | MMIO_WRITE | MMIO_DENYWRITE);
    ASSERT_NE(h, nullptr) << MmioLastError();
    MMCKINFO riff;
    riff.fccType = kWave;
    ASSERT_EQ(mmioCreateChunk(h, &riff, MMIO_CREATERIFF), MMSYSERR_NOERROR);
    EXPECT_EQ(riff.dwDataOffset, 8);
    EXPECT_EQ(mmioSeek(h, 0, MMIO_SEEK_CUR), 12);

    std::vector<uint8_t> fmt = Bytes({ 1, 1 }, 2); // PCM, mono
    auto rest = Bytes({ 8000, 8000 }, 4); // rate, bytes per second
    fmt.insert(fmt.end(), rest.begin(), rest.end());
    rest = Bytes({ 1, 8 }, 2); // block align, bits
    fmt.insert(fmt.end(), rest.begin(), rest.end());
    WriteChunk(h, kFmt, fmt.data(), int64_t(fmt.size()), 16);

    MMCKINFO list;
    list.fccType = kInfo;
    ASSERT_EQ(mmioCreateChunk(h, &list, MMIO_CREATELIST), MMSYSERR_NOERROR);
    WriteChunk(h, kInam, kName.c_str(), int64_t(kName.size() + 1), 0);
    WriteChunk(h, kIart, kArtist.c_str(), int64_t(kArtist.size() + 1), 0);
    ASSERT_EQ(mmioAscend(h, &list, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(list.cksize, 30u);

    std::vector<uint8_t> samples(kSampleCount);
    for (int i = 0; i < kSampleCount; ++i)
        samples[size_t(i)] = SampleAt(i);
    WriteChunk(h, kData, samples.data(), kSampleCount, 0);
    ASSERT_EQ(mmioAscend(h, &riff, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(riff.cksize, 1076u);
    EXPECT_EQ(mmioClose(h), MMSYSERR_NOERROR);
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

TEST(Mmio, WrittenWaveIsReadByIndependentReaders)
{
    TempDir dir;
    std::string const path = dir / "nested.wav";
    WriteTestWave(path);
    EXPECT_EQ(std::filesystem::file_size(path), 1084u);

    std::string out;
    ASSERT_EQ(RunProgram({ "sox", "--i", path }, &out), 0);
    for (const char* line :
        { "Channels       : 1\n", "Sample Rate    : 8000\n", "Precision      : 8-bit\n", "= 1001 samples" })
        EXPECT_NE(out.find(line), std::string::npos) << "missing '" << line << "' in:\n" << out;

    // sox hands back the samples exactly as written.
    std::string raw = dir / "samples.u8";
    ASSERT_EQ(RunProgram({ "sox", path, "-t", "raw", raw }), 0);
    std::vector<uint8_t> samples = ReadFileBytes(raw);
    ASSERT_EQ(samples.size(), size_t(kSampleCount));
    for (int i = 0; i < kSampleCount; ++i)
        ASSERT_EQ(samples[size_t(i)], SampleAt(i)) << "sample " << i;

    ASSERT_EQ(RunProgram({ "sndfile-info", path }, &out), 0);
    EXPECT_NE(out.find("LIST : 30"), std::string::npos) << out;
    EXPECT_NE(out.find("INAM : " + kName), std::string::npos) << out;
    EXPECT_NE(out.find("IART : " + kArtist), std::string::npos) << out;

    std::vector<uint8_t> bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes[61], 0) << "pad byte after the odd name text";
    EXPECT_EQ(bytes[1083], 0) << "pad byte after the odd data";

    int const walked
        = RunProgram({ "python3", std::string(VISTREL_TEST_DATA) + "/mmio-riff-walk.py", path }, &out);
    ASSERT_NE(walked, kPythonHasNoChunkModule) << "Debian's python3, which scripts/setup installs, has the chunk module";
    ASSERT_EQ(walked, 0);
    EXPECT_EQ(out,
        "RIFF 1076 WAVE\n"
        "  fmt  16\n"
        "  LIST 30 INFO\n"
        "    INAM 5\n"
        "    IART 4\n"
        "  data 1001\n");
}

struct DescendCase {
    const char* name;
    UINT flags;
    FOURCC ckid;
    FOURCC fccType;
    UINT wantResult;
    DWORD wantSize;
    int64_t wantDataOffset;
    int64_t wantPosAfterDescend;
    int64_t wantPosAfterAscend;
};

void PrintTo(const DescendCase& c, std::ostream* os) { *os << c.name; }

// Each search starts at the first chunk inside the RIFF form.
const DescendCase kDescendCases[] = {
    { "FmtById", MMIO_FINDCHUNK, kFmt, 0, 0, 16, 20, 20, 36 },
    { "DataPastList", MMIO_FINDCHUNK, kData, 0, 0, 1001, 82, 82, 1084 },
    { "InfoByListType", MMIO_FINDLIST, 0, kInfo, 0, 30, 44, 48, 74 },
    { "OtherListTypeIsNotFound", MMIO_FINDLIST, 0, MakeFourCC("adtl"), MMIOERR_CHUNKNOTFOUND, 0, 0, 1084, 0 },
    { "MissingChunkStopsAtParentEnd", MMIO_FINDCHUNK, MakeFourCC("smpl"), 0, MMIOERR_CHUNKNOTFOUND, 0, 0,
        1084, 0 },
    { "NoFlagTakesNextHeader", 0, 0, 0, 0, 16, 20, 20, 36 },
};

class MmioDescend : public ::testing::TestWithParam<DescendCase> { };

TEST_P(MmioDescend, FindsTheChunkAndAscendLandsOnTheNext)
{
    const DescendCase& c = GetParam();
    TempDir dir;
    std::string const path = dir / "nested.wav";
    WriteTestWave(path);
    HMMIO h = mmioOpen(path.c_str(), MMIO_READ);
    ASSERT_NE(h, nullptr) << MmioLastError();
    MMCKINFO riff;
    riff.fccType = kWave;
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR) << MmioLastError();
    EXPECT_EQ(riff.cksize, 1076u);
    EXPECT_EQ(riff.dwDataOffset, 8);

    MMCKINFO ck;
    ck.ckid = c.ckid;
    ck.fccType = c.fccType;
    EXPECT_EQ(mmioDescend(h, &ck, &riff, c.flags), c.wantResult);
    EXPECT_EQ(mmioSeek(h, 0, MMIO_SEEK_CUR), c.wantPosAfterDescend);
    if (c.wantResult != MMSYSERR_NOERROR) {
        EXPECT_NE(MmioLastError().find("mmioDescend: '" + path + "'"), std::string::npos) << MmioLastError();
        mmioClose(h);
        return;
    }
    EXPECT_EQ(ck.cksize, c.wantSize);
    EXPECT_EQ(ck.dwDataOffset, c.wantDataOffset);
    EXPECT_EQ(mmioAscend(h, &ck, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(mmioSeek(h, 0, MMIO_SEEK_CUR), c.wantPosAfterAscend);
    EXPECT_EQ(mmioClose(h), MMSYSERR_NOERROR);
}

INSTANTIATE_TEST_SUITE_P(Mmio, MmioDescend, ::testing::ValuesIn(kDescendCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Mmio, DescendsIntoListAndReadsTheTextAfterAnOddChunk)
{
    TempDir dir;
    std::string const path = dir / "nested.wav";
    WriteTestWave(path);
    HMMIO h = mmioOpen(path.c_str(), MMIO_READ);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff, list, item;
    riff.fccType = kWave;
    list.fccType = kInfo;
    item.ckid = kIart;
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioDescend(h, &list, &riff, MMIO_FINDLIST), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioDescend(h, &item, &list, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
    char text[4] = {};
    EXPECT_EQ(mmioRead(h, text, 4), 4);
    EXPECT_EQ(std::string(text), kArtist);
    // Nothing follows inside the list, even though the data chunk follows in the file.
    ASSERT_EQ(mmioAscend(h, &item, 0), MMSYSERR_NOERROR);
    item.ckid = kData;
    EXPECT_EQ(mmioDescend(h, &item, &list, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
    EXPECT_EQ(mmioSeek(h, 0, MMIO_SEEK_CUR), 74);
    mmioClose(h);
}

TEST(Mmio, ReadsTheDataOfAWaveWrittenBySox)
{
    TempDir dir;
    std::string const path = dir / "sox.wav";
    ASSERT_EQ(RunProgram({ "sox", "-r", "8000", "-n", "-c", "1", "-b", "8", "--comment", "", "-D", path,
                  "synth", "1001s", "sine", "440" }),
        0);
    std::string const raw = dir / "sox.u8";
    ASSERT_EQ(RunProgram({ "sox", path, "-t", "raw", raw }), 0);
    std::vector<uint8_t> expected = ReadFileBytes(raw);
    ASSERT_EQ(expected.size(), 1001u);

    HMMIO h = mmioOpen(path.c_str(), MMIO_READ | MMIO_DENYNONE);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff, data;
    riff.fccType = kWave;
    data.ckid = kData;
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
    ASSERT_EQ(mmioDescend(h, &data, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR) << MmioLastError();
    ASSERT_EQ(data.cksize, 1001u);
    std::vector<uint8_t> got(data.cksize);
    EXPECT_EQ(mmioRead(h, got.data(), data.cksize), int64_t(data.cksize));
    EXPECT_EQ(got, expected);
    mmioClose(h);
}

struct CutCase {
    const char* name;
    uintmax_t keepBytes;
    FOURCC sought;
    UINT wantResult;
    int64_t wantRead; ///< bytes of the found chunk's data that can still be read
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

// The file cut at various points: a search cannot step over a chunk that is
// cut off, a chunk that is itself cut off is entered and reads short.
const CutCase kCutCases[] = {
    { "InsideData", 500, kData, MMSYSERR_NOERROR, 500 - 82 },
    { "InsideFmtDataSoughtFmt", 30, kFmt, MMSYSERR_NOERROR, 10 },
    { "InsideListSoughtData", 60, kData, MMIOERR_CHUNKNOTFOUND, 0 },
    { "InsideFmtHeader", 17, kFmt, MMIOERR_CHUNKNOTFOUND, 0 },
    { "RightAfterList", 74, kData, MMIOERR_CHUNKNOTFOUND, 0 },
    { "InsideDataHeader", 78, kData, MMIOERR_CHUNKNOTFOUND, 0 },
};

class MmioCutFile : public ::testing::TestWithParam<CutCase> { };

TEST_P(MmioCutFile, IsReportedNotMisread)
{
    const CutCase& c = GetParam();
    TempDir dir;
    std::string const path = dir / "cut.wav";
    WriteTestWave(path);
    std::filesystem::resize_file(path, c.keepBytes);

    HMMIO h = mmioOpen(path.c_str(), MMIO_READ);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff, ck;
    riff.fccType = kWave;
    ck.ckid = c.sought;
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
    EXPECT_EQ(riff.cksize, 1076u) << "the header still claims the whole file";
    ASSERT_EQ(mmioDescend(h, &ck, &riff, MMIO_FINDCHUNK), c.wantResult) << MmioLastError();
    if (c.wantResult == MMSYSERR_NOERROR) {
        std::vector<uint8_t> data(ck.cksize);
        EXPECT_EQ(mmioRead(h, data.data(), ck.cksize), c.wantRead);
        EXPECT_EQ(mmioRead(h, data.data(), 1), 0);
    } else {
        EXPECT_EQ(mmioSeek(h, 0, MMIO_SEEK_CUR), int64_t(c.keepBytes))
            << "search ends at the end of the file";
    }
    mmioClose(h);
}

INSTANTIATE_TEST_SUITE_P(Mmio, MmioCutFile, ::testing::ValuesIn(kCutCases),
    [](const auto& info) { return std::string(info.param.name); });

// A file cut by another program while it is open: the bytes the read
// window held from beyond the new end are gone, so a read there ends short
// (as a read of the file does), and the end of the file is the new one.
TEST(Mmio, FileCutWhileOpenReadsShortPastItsNewEnd)
{
    TempDir dir;
    std::string const path = dir / "track.S0";
    std::vector<uint8_t> bytes(360448);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + 1);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    HMMIO h = mmioOpen(path.c_str(), MMIO_READWRITE);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(mmioSetBuffer(h, nullptr, 256 * 1024, 0), MMSYSERR_NOERROR);
    std::vector<uint8_t> page(32768);
    ASSERT_EQ(mmioSeek(h, 98304, MMIO_SEEK_SET), 98304);
    ASSERT_EQ(mmioRead(h, page.data(), 4096), 4096) << "the window now holds 98304 up to the end";
    std::filesystem::resize_file(path, 300000);

    ASSERT_EQ(mmioSeek(h, 327680, MMIO_SEEK_SET), 327680);
    EXPECT_EQ(mmioRead(h, page.data(), 32768), 0);
    ASSERT_EQ(mmioSeek(h, 294912, MMIO_SEEK_SET), 294912);
    EXPECT_EQ(mmioRead(h, page.data(), 32768), 300000 - 294912);
    EXPECT_EQ(page[0], bytes[294912]) << "what is left below the cut reads as before";
    EXPECT_EQ(mmioSeek(h, 0, MMIO_SEEK_END), 300000);
    EXPECT_EQ(mmioClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(std::filesystem::file_size(path), 300000u);
}

// A file that another program makes longer while it is open is read up to
// its new end, both when the window holds its old end and when whole pages
// were read straight past the window.
TEST(Mmio, FileGrownWhileOpenIsReadToItsNewEnd)
{
    TempDir dir;
    std::string const path = dir / "grows.S0";
    std::vector<uint8_t> bytes(3 * 32768);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 5 + 3);
    auto writeFile = [&](size_t size) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(size));
    };
    std::vector<uint8_t> page(32768);
    for (int32_t const first : { 1000, 32768 }) {
        SCOPED_TRACE(first == 1000 ? "through the window" : "straight");
        writeFile(32768);
        HMMIO h = mmioOpen(path.c_str(), MMIO_READ);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(mmioSetBuffer(h, nullptr, 256 * 1024, 0), MMSYSERR_NOERROR);
        ASSERT_EQ(mmioRead(h, page.data(), first), first);
        ASSERT_EQ(mmioSeek(h, 32768, MMIO_SEEK_SET), 32768);
        EXPECT_EQ(mmioRead(h, page.data(), 32768), 0) << "the end as it was";
        writeFile(bytes.size());
        EXPECT_EQ(mmioRead(h, page.data(), 32768), 32768);
        EXPECT_TRUE(std::equal(page.begin(), page.end(), bytes.begin() + 32768));
        EXPECT_EQ(mmioRead(h, page.data(), 4), 4);
        EXPECT_EQ(page[0], bytes[65536]);
        EXPECT_EQ(mmioClose(h), MMSYSERR_NOERROR);
    }
}

// Pages behind a 44-byte header, read one after another as a track's pages
// are: each page is read whole up to the file's end, a file that another
// program makes longer is read on to its new end, and one it cuts reads
// short at the cut even where the window held the bytes.
TEST(Mmio, PagesBehindAHeaderAreReadToTheEndOfAFileThatGrowsOrIsCut)
{
    TempDir dir;
    std::string const path = dir / "take.wav";
    constexpr size_t kHeader = 44, kPage = 32768;
    std::vector<uint8_t> bytes(kHeader + 5 * kPage);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 11 + i / 251);
    auto writeFile = [&](size_t size) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(size));
    };
    writeFile(kHeader + 3 * kPage);
    HMMIO h = mmioOpen(path.c_str(), MMIO_READ);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(mmioSetBuffer(h, nullptr, 256 * 1024, 0), MMSYSERR_NOERROR);
    std::vector<uint8_t> page(kPage);
    ASSERT_EQ(mmioRead(h, page.data(), 12), 12) << "the header fills the window";
    auto readPage = [&](size_t index) {
        EXPECT_EQ(mmioSeek(h, int64_t(kHeader + index * kPage), MMIO_SEEK_SET), int64_t(kHeader + index * kPage));
        return mmioRead(h, page.data(), int64_t(kPage));
    };
    auto pageIsFile = [&](size_t index, size_t count) {
        return std::equal(page.begin(), page.begin() + std::ptrdiff_t(count),
            bytes.begin() + std::ptrdiff_t(kHeader + index * kPage));
    };
    for (size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(readPage(p), int64_t(kPage)) << p;
        EXPECT_TRUE(pageIsFile(p, kPage)) << p;
    }
    EXPECT_EQ(readPage(3), 0) << "the end as it was";
    writeFile(bytes.size());
    for (size_t p = 3; p < 5; ++p) {
        EXPECT_EQ(readPage(p), int64_t(kPage)) << p;
        EXPECT_TRUE(pageIsFile(p, kPage)) << p;
    }
    EXPECT_EQ(readPage(5), 0);

    // The window holds the header and the first page again; the cut takes
    // all but 1000 bytes of that page.
    ASSERT_EQ(mmioSeek(h, 0, MMIO_SEEK_SET), 0);
    ASSERT_EQ(mmioRead(h, page.data(), 12), 12);
    std::filesystem::resize_file(path, kHeader + 1000);
    EXPECT_EQ(readPage(0), 1000);
    EXPECT_TRUE(pageIsFile(0, 1000));
    EXPECT_EQ(readPage(1), 0);
    EXPECT_EQ(mmioClose(h), MMSYSERR_NOERROR);
}

// One step of the interleaving test, applied to the file and to a model.
enum class Op { Write, Read, SeekSet, SeekCur, SeekEnd, Flush, SetBuffer };
struct Step {
    Op op;
    int64_t value; ///< bytes for Write, Read and SetBuffer, the offset for the seeks
};
struct InterleaveCase {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const InterleaveCase& c, std::ostream* os) { *os << c.name; }

constexpr int64_t kBuf = 64 * 1024; // the handle's buffer size
const InterleaveCase kInterleaveCases[] = {
    { "WriteSeekBackReadInsideBuffer",
        { { Op::Write, 1000 }, { Op::SeekSet, 100 }, { Op::Read, 50 }, { Op::Write, 20 }, { Op::SeekSet, 90 },
            { Op::Read, 2000 } } },
    { "WritesAcrossBufferEdge",
        { { Op::Write, kBuf - 3 }, { Op::Write, 10 }, { Op::SeekSet, kBuf - 8 }, { Op::Read, 16 },
            { Op::SeekCur, -4 }, { Op::Write, 3 }, { Op::SeekSet, 0 }, { Op::Read, kBuf + 100 } } },
    { "GapPastEndReadsZeros",
        { { Op::Write, 10 }, { Op::SeekEnd, 5000 }, { Op::Write, 7 }, { Op::SeekSet, 0 },
            { Op::Read, 6000 } } },
    { "LargeWriteOverBufferedBytes",
        { { Op::Write, 3000 }, { Op::SeekSet, 1000 }, { Op::Read, 10 }, { Op::SeekSet, 500 },
            { Op::Write, 3 * kBuf }, { Op::SeekSet, 400 }, { Op::Read, 200 }, { Op::SeekEnd, -10 },
            { Op::Read, 100 } } },
    { "LargeReadAfterBufferedWrite",
        { { Op::Write, 3 * kBuf }, { Op::SeekSet, 10 }, { Op::Write, 5 }, { Op::SeekSet, 0 },
            { Op::Read, 2 * kBuf }, { Op::Flush, 0 }, { Op::Read, 2 * kBuf } } },
    { "BufferResizedOverDirtyBytes",
        { { Op::Write, 1000 }, { Op::SetBuffer, 4096 }, { Op::SeekSet, 10 }, { Op::Read, 900 },
            { Op::Write, 5000 }, { Op::SetBuffer, 4 * kBuf }, { Op::SeekSet, 3000 }, { Op::Write, 100 },
            { Op::SeekSet, 0 }, { Op::Read, 3 * kBuf }, { Op::SetBuffer, 1 }, { Op::SeekSet, 5 },
            { Op::Read, 3 }, { Op::Write, 2 }, { Op::SeekSet, 0 }, { Op::Read, 7000 } } },
    { "ReadAtEndGivesNothingThenWriteAppends",
        { { Op::Write, 50 }, { Op::Read, 10 }, { Op::Write, 5 }, { Op::SeekSet, 0 }, { Op::Read, 100 } } },
};

// Applies the steps to an open handle and to a byte vector side by side;
// written bytes come from a counter so that every byte is distinguishable.
void RunSteps(
    HMMIO h, const std::vector<Step>& steps, std::vector<uint8_t>& model, int64_t& pos, uint32_t& counter)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        switch (s.op) {
        case Op::Write: {
            std::vector<uint8_t> data(size_t(s.value));
            for (auto& b : data)
                b = uint8_t((counter++ * 131u) >> 3);
            ASSERT_EQ(mmioWrite(h, data.data(), s.value), s.value) << MmioLastError();
            if (model.size() < size_t(pos + s.value))
                model.resize(size_t(pos + s.value), 0);
            std::copy(data.begin(), data.end(), model.begin() + pos);
            pos += s.value;
            break;
        }
        case Op::Read: {
            std::vector<uint8_t> got(size_t(s.value), 0xEE);
            int64_t want = std::max<int64_t>(0, std::min<int64_t>(s.value, int64_t(model.size()) - pos));
            ASSERT_EQ(mmioRead(h, got.data(), s.value), want) << MmioLastError();
            ASSERT_TRUE(std::equal(got.begin(), got.begin() + want, model.begin() + pos));
            pos += want;
            break;
        }
        case Op::SeekSet:
        case Op::SeekCur:
        case Op::SeekEnd: {
            int origin = s.op == Op::SeekSet ? MMIO_SEEK_SET
                : s.op == Op::SeekCur        ? MMIO_SEEK_CUR
                                             : MMIO_SEEK_END;
            int64_t base = s.op == Op::SeekSet ? 0 : s.op == Op::SeekCur ? pos : int64_t(model.size());
            if (base + s.value < 0) {
                ASSERT_EQ(mmioSeek(h, s.value, origin), -1);
                break;
            }
            pos = base + s.value;
            ASSERT_EQ(mmioSeek(h, s.value, origin), pos);
            break;
        }
        case Op::Flush:
            ASSERT_EQ(mmioFlush(h), MMSYSERR_NOERROR);
            break;
        case Op::SetBuffer:
            ASSERT_EQ(mmioSetBuffer(h, nullptr, LONG(s.value), 0), MMSYSERR_NOERROR);
            break;
        }
    }
}

class MmioInterleave : public ::testing::TestWithParam<InterleaveCase> { };

TEST_P(MmioInterleave, KeepsDataAsTheModel)
{
    TempDir dir;
    std::string const path = dir / "io.bin";
    HMMIO h = mmioOpen(path.c_str(), MMIO_CREATE | MMIO_READWRITE);
    ASSERT_NE(h, nullptr) << MmioLastError();
    std::vector<uint8_t> model;
    int64_t pos = 0;
    uint32_t counter = 1;
    RunSteps(h, GetParam().steps, model, pos, counter);
    EXPECT_EQ(mmioClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(ReadFileBytes(path), model);
}

INSTANTIATE_TEST_SUITE_P(Mmio, MmioInterleave, ::testing::ValuesIn(kInterleaveCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Mmio, RandomInterleavingKeepsDataAsTheModel)
{
    std::mt19937 random(20240611);
    std::vector<Step> steps;
    int64_t const sizes[] = { 1, 7, 300, 4096, kBuf - 1, kBuf + 5, 2 * kBuf };
    for (int i = 0; i < 400; ++i) {
        auto op = Op(random() % 6);
        int64_t value = sizes[random() % std::size(sizes)];
        if (op == Op::SeekSet)
            value = int64_t(random() % (4 * kBuf));
        else if (op == Op::SeekCur || op == Op::SeekEnd)
            value = -int64_t(random() % 5000);
        steps.push_back({ op, value });
    }
    TempDir dir;
    std::string const path = dir / "io.bin";
    HMMIO h = mmioOpen(path.c_str(), MMIO_CREATE | MMIO_READWRITE);
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> model(size_t(5000), 0);
    ASSERT_EQ(mmioWrite(h, model.data(), 5000), 5000);
    int64_t pos = 5000;
    uint32_t counter = 1;
    RunSteps(h, steps, model, pos, counter);
    EXPECT_EQ(mmioClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(ReadFileBytes(path), model);
}

TEST(Mmio, AscendPadsAnOddCreatedChunkOverOldBytes)
{
    // Whether the size given up front was right or not, odd data gets its
    // zero pad byte, also where the file already held other bytes.
    for (DWORD presetSize : { 0u, 3u }) {
        SCOPED_TRACE("preset size " + std::to_string(presetSize));
        TempDir dir;
        std::string const path = dir / "old.bin";
        {
            std::ofstream(path, std::ios::binary) << std::string(16, '\xFF');
        }
        HMMIO h = mmioOpen(path.c_str(), MMIO_READWRITE);
        ASSERT_NE(h, nullptr);
        MMCKINFO ck;
        ck.ckid = MakeFourCC("abcd");
        ck.cksize = presetSize;
        ASSERT_EQ(mmioCreateChunk(h, &ck, 0), MMSYSERR_NOERROR);
        ASSERT_EQ(mmioWrite(h, "xyz", 3), 3);
        ASSERT_EQ(mmioAscend(h, &ck, 0), MMSYSERR_NOERROR);
        EXPECT_EQ(ck.cksize, 3u);
        EXPECT_EQ(mmioSeek(h, 0, MMIO_SEEK_CUR), 12);
        EXPECT_EQ(mmioClose(h), MMSYSERR_NOERROR);
        EXPECT_EQ(ReadFileBytes(path),
            (std::vector<uint8_t> {
                'a', 'b', 'c', 'd', 3, 0, 0, 0, 'x', 'y', 'z', 0, 0xFF, 0xFF, 0xFF, 0xFF }));
    }
}

TEST(Mmio, AscendRefusesAChunkAboveFourGigabytes)
{
    TempDir dir;
    std::string const path = dir / "huge.bin";
    HMMIO h = mmioOpen(path.c_str(), MMIO_CREATE | MMIO_READWRITE);
    ASSERT_NE(h, nullptr);
    MMCKINFO ck;
    ck.ckid = kData;
    ASSERT_EQ(mmioCreateChunk(h, &ck, 0), MMSYSERR_NOERROR);
    // Moving the position is enough: the size comes from it, and nothing is
    // written, so the test needs no disk space.
    ASSERT_EQ(mmioSeek(h, ck.dwDataOffset + 0x100000000LL, MMIO_SEEK_SET), 8 + 0x100000000LL);
    EXPECT_EQ(mmioAscend(h, &ck, 0), MMIOERR_CANNOTWRITE);
    EXPECT_NE(MmioLastError().find("mmioAscend: '" + path + "'"), std::string::npos) << MmioLastError();
    EXPECT_EQ(ck.cksize, 0u);
    EXPECT_EQ(mmioClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(ReadFileBytes(path), (std::vector<uint8_t> { 'd', 'a', 't', 'a', 0, 0, 0, 0 }));
}

TEST(Mmio, OpenFlagsCreateKeepTestAndDelete)
{
    TempDir dir;
    std::string const path = dir / "file.bin";
    std::string const missing = dir / "missing.bin";
    {
        std::ofstream(path, std::ios::binary) << "abcdefgh";
    }

    EXPECT_EQ(mmioOpen(missing.c_str(), MMIO_READ), nullptr);
    EXPECT_NE(MmioLastError().find("mmioOpen: '" + missing + "'"), std::string::npos) << MmioLastError();
    EXPECT_EQ(mmioOpen(missing.c_str(), MMIO_EXIST), nullptr);
    EXPECT_FALSE(std::filesystem::exists(missing)) << "an exist test creates nothing";
    EXPECT_EQ(mmioOpen(dir.Path().c_str(), MMIO_READ), nullptr) << "a folder is not a file";

    HMMIO exists = mmioOpen(path.c_str(), MMIO_EXIST | MMIO_READWRITE);
    EXPECT_NE(exists, nullptr);
    EXPECT_EQ(mmioClose(exists), MMSYSERR_NOERROR);

    // Writing without create overwrites in place and keeps the rest.
    HMMIO h = mmioOpen(path.c_str(), MMIO_WRITE);
    ASSERT_NE(h, nullptr);
    char buffer[4];
    EXPECT_EQ(mmioRead(h, buffer, 1), -1) << "opened for writing only";
    EXPECT_NE(MmioLastError().find("mmioRead"), std::string::npos);
    EXPECT_EQ(mmioSeek(h, 2, MMIO_SEEK_SET), 2);
    EXPECT_EQ(mmioWrite(h, "XY", 2), 2);
    EXPECT_EQ(mmioSeek(h, -1, MMIO_SEEK_SET), -1);
    EXPECT_EQ(mmioSeek(h, 0, 3), -1) << "unknown origin";
    EXPECT_EQ(mmioSeek(h, 0, MMIO_SEEK_CUR), 4) << "failed seeks leave the position";
    EXPECT_EQ(mmioClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(ReadFileBytes(path), (std::vector<uint8_t> { 'a', 'b', 'X', 'Y', 'e', 'f', 'g', 'h' }));

    h = mmioOpen(path.c_str(), MMIO_READ);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mmioWrite(h, "Z", 1), -1);
    EXPECT_NE(MmioLastError().find("mmioWrite: '" + path + "'"), std::string::npos) << MmioLastError();
    MMCKINFO ck;
    EXPECT_EQ(mmioCreateChunk(h, &ck, 0), MMIOERR_CANNOTWRITE);
    EXPECT_EQ(mmioClose(h), MMSYSERR_NOERROR);

    h = mmioOpen(path.c_str(), MMIO_CREATE | MMIO_READWRITE);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mmioRead(h, buffer, 4), 0) << "create truncates";
    EXPECT_EQ(mmioClose(h), MMSYSERR_NOERROR);

    EXPECT_NE(mmioOpen(path.c_str(), MMIO_DELETE), nullptr);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(mmioOpen(path.c_str(), MMIO_DELETE), nullptr);
    EXPECT_NE(MmioLastError().find("mmioOpen"), std::string::npos);
}

// cachestat came with Linux 6.5, after the headers of some systems.
#if !defined(__NR_cachestat) && (defined(__x86_64__) || defined(__aarch64__))
#define __NR_cachestat 451
#endif

// Pages the kernel holds for `fd` that are still to be written, or -1 where
// the system cannot tell.
int64_t DirtyPages(int fd)
{
#ifdef __NR_cachestat
    struct Range {
        uint64_t off, len;
    } range { 0, 0 };
    struct Stat {
        uint64_t cache, dirty, writeback, evicted, recentlyEvicted;
    } stat {};
    if (::syscall(__NR_cachestat, fd, &range, &stat, 0) == 0)
        return int64_t(stat.dirty);
#endif
    (void)fd;
    return -1;
}

// With write-behind, what the handle has written is on its way to the disk
// while it goes on writing: no more than the last stretch is left waiting
// (without it, all of it waits for the system's own write-back, which starts
// only after half a minute). The bytes are the same either way.
TEST(Mmio, WriteBehindStartsTheWritingOfWhatWasWritten)
{
    TempDir dir;
    constexpr int64_t kStretch = 1 << 20;
    constexpr int64_t kTotal = 16 * kStretch;
    std::vector<uint8_t> block(4096 * 3);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(i * 13 + 1);
    std::vector<int64_t> dirty;
    for (int64_t const behind : { int64_t(0), kStretch }) {
        std::string const path = dir / ("behind" + std::to_string(behind) + ".bin");
        int const fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        int const probe = ::dup(fd);
        HMMIO h = mmioOpenDescriptor(fd, path.c_str(), MMIO_READWRITE);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(mmioSetBuffer(h, nullptr, 256 * 1024, 0), MMSYSERR_NOERROR);
        ASSERT_EQ(mmioSetWriteBehind(h, behind), MMSYSERR_NOERROR);
        int64_t written = 0;
        for (; written < kTotal; written += int64_t(block.size()))
            ASSERT_EQ(mmioWrite(h, block.data(), int64_t(block.size())), int64_t(block.size()));
        ASSERT_EQ(mmioFlush(h), MMSYSERR_NOERROR);
        dirty.push_back(DirtyPages(probe));
        ASSERT_EQ(mmioClose(h), MMSYSERR_NOERROR);
        ::close(probe);
        std::vector<uint8_t> const back = ReadFileBytes(path);
        ASSERT_EQ(int64_t(back.size()), written);
        for (size_t i = 0; i < back.size(); i += 4093)
            ASSERT_EQ(back[i], block[i % block.size()]) << i;
    }
    HMMIO h = mmioOpen((dir / "behind0.bin").c_str(), MMIO_READWRITE);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(mmioSetWriteBehind(h, -1), MMSYSERR_INVALPARAM);
    EXPECT_EQ(mmioSetWriteBehind(nullptr, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mmioClose(h), MMSYSERR_NOERROR);
    // The kernel's count of a file's dirty pages (cachestat, Linux 6.5) is
    // what the test reads. The system's own write-back can only lower the
    // counts, so it cannot make the check below fail; the file written
    // without write-behind shows what the check would see without it.
    ASSERT_GE(dirty[0], 0) << "the kernel does not tell a file's dirty pages (cachestat, Linux 6.5)";
    EXPECT_LE(dirty[1], 2 * kStretch / 4096) << "with write-behind only the last stretch waits, of "
                                              << dirty[0] << " pages without it";
}

TEST(Mmio, SetBufferTakesOnlyABufferOfItsOwn)
{
    TempDir dir;
    std::string const path = dir / "set.bin";
    HMMIO h = mmioOpen(path.c_str(), MMIO_CREATE | MMIO_READWRITE);
    ASSERT_NE(h, nullptr);
    char own[16];
    EXPECT_EQ(mmioSetBuffer(h, own, LONG(sizeof own), 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(mmioSetBuffer(h, nullptr, 0, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(mmioSetBuffer(nullptr, nullptr, 4096, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mmioWrite(h, "abc", 3), 3);
    EXPECT_EQ(mmioClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(ReadFileBytes(path), (std::vector<uint8_t> { 'a', 'b', 'c' }));
}

} // namespace
