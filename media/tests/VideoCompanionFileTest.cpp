// The ".avd" companion file of a video project, made from clips of
// ffmpeg's test source and read back both by the program and by Python's
// chunk module: written when a video project learns its import properties,
// read when the video is opened again (markers, companion link, import
// properties), and what a damaged file still gives.

#include "editing/EditingServices.h"
#include "editing/Markers.h"
#include "engine/core/EngineState.h"
#include "engine/projectfile/AvdFile.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/testing/ChunkWalk.h"
#include "imaging/ImagingServices.h"
#include "imaging/VideoFrameCache.h"
#include "imaging/VideoProjects.h"
#include "imaging/VideoReader.h"
#include "media/registry/FileImportController.h"
#include "media/tests/MediaFixtures.h"
#include "platform/Text.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/testing/FileBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace vistrel {
namespace {

    using testing::RunTool;

    void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // The fields of a companion file as Python's chunk and struct modules
    // read them: per top-level chunk its id and size, then the HOAN path and
    // range and the marker names and positions.
    std::string DescribeWithPython(const std::string& path)
    {
        const std::string script = R"(
import warnings
warnings.simplefilter('ignore')
import chunk, struct, sys
form = chunk.Chunk(open(sys.argv[1], 'rb'), bigendian=False)
assert form.getname() == b'RIFF' and form.read(4) == b'PRDL'
out = []
while True:
    try:
        c = chunk.Chunk(form, bigendian=False)
    except EOFError:
        break
    name = c.getname().decode('latin-1')
    data = c.read()
    if name == 'HOAN':
        out.append('HOAN %s %d %d' % (data[:260].split(b'\0')[0].decode(), struct.unpack_from('<q', data, 264)[0],
                                      struct.unpack_from('<q', data, 272)[0]))
    elif name == 'LIST':
        out.append('LIST:' + data[:4].decode('latin-1'))
        pos = 4
        while pos + 8 <= len(data):
            sub, size = data[pos:pos + 4], struct.unpack_from('<I', data, pos + 4)[0]
            if sub == b'crsr':
                rec = data[pos + 8:pos + 8 + size]
                out.append('crsr %d %s' % (struct.unpack_from('<q', rec, 0)[0], rec[12:42].split(b'\0')[0].decode()))
            pos += 8 + size + (size & 1)
    else:
        out.append('%s %d' % (name, len(data)))
print('|'.join(out))
)";
        std::string out;
        EXPECT_EQ(testing::RunProgram({ "/usr/bin/python3", "-c", script, path }, &out), 0);
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    class VideoCompanionFile : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(InitEngine(), 1);
            RegisterImagingServices();
            RegisterEditingServices();
            CreateImportController();
            clip = (dir / "testsrc.avi").string();
            companion = dir / "testsrc.avd";
            RunTool("ffmpeg",
                { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-frames:v", "25",
                    "-c:v", "mpeg4", QString::fromStdString(clip), "-nostdin" });
            ASSERT_TRUE(std::filesystem::exists(clip));
        }
        void TearDown() override
        {
            while (Engine()->waveProjektCount)
                DeleteProjekt(AsProjekt(FirstNode(&Engine()->waveProjekts)));
            FreeVideoScratchPicture();
            DestroyImportController();
            ExitEngine();
        }

        // A video project with two markers and a companion link, its
        // companion written.
        ProjektInfo* VideoWithMarkersAndLink()
        {
            ProjektInfo* video = CreateVideoProject(clip, nullptr);
            EXPECT_NE(video, nullptr);
            if (!video)
                return nullptr;
            EXPECT_NE(NewCursorEntry(video, 4410, "S", nullptr), nullptr);
            PlayListEntry* chapter = NewCursorEntry(video, 22050, "Chapter one", nullptr);
            EXPECT_NE(chapter, nullptr);
            if (chapter)
                CopyTextField(chapter->markerText, sizeof chapter->markerText, std::string("intro"));
            CopyTextField(video->soundtrackPath, sizeof video->soundtrackPath, (dir / "music.wav").string());
            video->soundtrackStart = 1000;
            video->soundtrackEnd = 30000;
            video->projektFlags |= kProjektSoundtrackStored;
            EXPECT_EQ(SaveAvdFile(video, clip, VideoImportPropertiesChunk(video)), 1);
            return video;
        }

        ui::ScriptedRequesters requesters;
        testing::TempDir dir;
        std::string clip;
        std::filesystem::path companion;
    };

    TEST_F(VideoCompanionFile, OpeningAVideoWritesWhatItLearntBesideIt)
    {
        EXPECT_FALSE(std::filesystem::exists(companion));
        ProjektInfo* video = CreateVideoProject(clip, nullptr);
        ASSERT_NE(video, nullptr);
        ASSERT_TRUE(std::filesystem::exists(companion));
        // No link, no markers, and the properties record without a settings
        // block (the reader has no settings interface).
        EXPECT_EQ(DescribeWithPython(companion.string()), "LIST:crss|vdpr 1472");
        std::vector<uint8_t> const chunk = VideoImportPropertiesChunk(video);
        ASSERT_EQ(chunk.size(), kImportPropertiesRecordBytes);
        std::vector<uint8_t> const file = ReadFileBytes(companion);
        ASSERT_GE(file.size(), chunk.size());
        EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), file.end() - std::ptrdiff_t(chunk.size())));
    }

    TEST_F(VideoCompanionFile, MarkersLinkAndPropertiesComeBackWithTheVideo)
    {
        ProjektInfo* video = VideoWithMarkersAndLink();
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(DescribeWithPython(companion.string()),
            "HOAN " + (dir / "music.wav").string()
                + " 1000 30000|LIST:crss|crsr 4410 S|crsr 22050 Chapter one|vdpr 1472");
        int32_t firstClass = 0, firstFlags = 0;
        ASSERT_TRUE(ProjektVideoReader(video)->ImportPropertyFlags(video, firstClass, firstFlags));
        std::vector<uint8_t> const written = ReadFileBytes(companion);
        DeleteProjekt(video);

        ProjektInfo* again = CreateVideoProject(clip, nullptr);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->markerCount, 2);
        EXPECT_EQ(GetCursorEntryPos(again, "S"), 4410);
        EXPECT_EQ(again->markedRange.start, 4410);
        PlayListEntry* chapter = FindCursorEntry(again, "Chapter one");
        ASSERT_NE(chapter, nullptr);
        EXPECT_EQ(chapter->start, 22050);
        EXPECT_STREQ(chapter->markerText, "intro");
        EXPECT_TRUE(again->projektFlags & kProjektSoundtrackStored);
        EXPECT_EQ(std::string(again->soundtrackPath), (dir / "music.wav").string());
        EXPECT_EQ(again->soundtrackStart, 1000);
        EXPECT_EQ(again->soundtrackEnd, 30000);
        int32_t againClass = 0, againFlags = 0;
        ASSERT_TRUE(ProjektVideoReader(again)->ImportPropertyFlags(again, againClass, againFlags));
        EXPECT_EQ(againClass, firstClass);
        EXPECT_EQ(againFlags, firstFlags);
        // Nothing new was learnt, so the file was not rewritten; saving
        // again gives the same bytes.
        EXPECT_EQ(ReadFileBytes(companion), written);
        EXPECT_EQ(SaveAvdFile(again, clip, VideoImportPropertiesChunk(again)), 1);
        EXPECT_EQ(ReadFileBytes(companion), written);

        // The range fields are 64 bits wide, sign-extended.
        again->soundtrackStart = -441;
        EXPECT_EQ(SaveAvdFile(again, clip, VideoImportPropertiesChunk(again)), 1);
        EXPECT_EQ(
            DescribeWithPython(companion.string()).substr(0, 5 + (dir / "music.wav").string().size() + 11),
            "HOAN " + (dir / "music.wav").string() + " -441 30000");
    }

    TEST_F(VideoCompanionFile, ADamagedFileGivesTheWholeRecordsBeforeTheDamage)
    {
        ProjektInfo* video = VideoWithMarkersAndLink();
        ASSERT_NE(video, nullptr);
        std::vector<uint8_t> const whole = ReadFileBytes(companion);
        DeleteProjekt(video);

        // A bare wave project named like the video reads the same companion.
        for (size_t cut = 12; cut < whole.size(); cut += 37) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            WriteBytes(companion, std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(cut)));
            NewProjektInfo info;
            InitNewProjektInfo(&info);
            std::string const folder = dir.Path().string() + "/";
            info.name = "testsrc.avi";
            info.folder = folder.c_str();
            info.length = 44100;
            info.kind = kProjektWave;
            info.tracks = 1;
            ProjektInfo* bare = CreateProjekt(&info, 0);
            ASSERT_NE(bare, nullptr);
            std::vector<uint8_t> properties { 1, 2, 3 };
            EXPECT_EQ(ReadAvdFile(bare, "", &properties), 0);
            // Whole records only: each marker as written or not at all, the
            // properties whole or not at all.
            EXPECT_LE(bare->markerCount, 2);
            if (PlayListEntry* s = FindCursorEntry(bare, "S")) {
                EXPECT_EQ(s->start, 4410);
            }
            if (PlayListEntry* chapter = FindCursorEntry(bare, "Chapter one")) {
                EXPECT_EQ(chapter->start, 22050);
                EXPECT_STREQ(chapter->markerText, "intro");
            }
            EXPECT_TRUE(properties.empty() || properties.size() == kImportPropertiesRecordBytes);
            if (bare->projektFlags & kProjektSoundtrackStored) {
                EXPECT_EQ(bare->soundtrackEnd, 30000);
            }
            DeleteProjekt(bare);
        }

        // Opened as a video, the damaged file is written anew, keeping the
        // markers read whole before the damage (here the first one).
        size_t const afterFirstMarker = whole.size() - 1472 - 8 - 120 / 2;
        WriteBytes(
            companion, std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(afterFirstMarker)));
        ProjektInfo* again = CreateVideoProject(clip, nullptr);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->markerCount, 1);
        EXPECT_EQ(DescribeWithPython(companion.string()),
            "HOAN " + (dir / "music.wav").string() + " 1000 30000|LIST:crss|crsr 4410 S|vdpr 1472");
    }

    TEST_F(VideoCompanionFile, StoredPropertiesOpenTheVideoAndAChunkOfJustTheRecordHasNoSettingsBlock)
    {
        // A record of the large class with handling flags 8 (what the reader
        // would not choose for this small clip), naming a settings block of
        // 64 bytes that the chunk does not carry.
        std::vector<uint8_t> body(kImportPropertiesRecordBytes, 0);
        body[4] = 0xC0;
        body[5] = 0x05;
        body[324] = 2;
        body[328] = 8;
        body[1456] = 64;
        ASSERT_EQ(SaveAvdFile(nullptr, clip, body), 1);
        EXPECT_EQ(testing::TopLevelChunks(companion.string()), "vdpr");
        ProjektInfo* video = CreateVideoProject(clip, nullptr);
        ASSERT_NE(video, nullptr);
        int32_t sourceClass = 0, handling = 0;
        ASSERT_TRUE(ProjektVideoReader(video)->ImportPropertyFlags(video, sourceClass, handling));
        EXPECT_EQ(sourceClass, 2);
        EXPECT_EQ(handling, 8);
        std::vector<uint8_t> const taken = VideoImportPropertiesChunk(video);
        ASSERT_EQ(taken.size(), kImportPropertiesRecordBytes);
        EXPECT_EQ(taken[1456], 0);
    }

    TEST_F(VideoCompanionFile, AFileWithoutTheFormReadsNothing)
    {
        WriteBytes(companion, { 'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E' });
        std::vector<uint8_t> properties { 9 };
        EXPECT_EQ(ReadAvdFile(nullptr, clip, &properties), 1);
        EXPECT_TRUE(properties.empty());
        std::filesystem::remove(companion);
        EXPECT_EQ(ReadAvdFile(nullptr, clip, &properties), 0);
        EXPECT_TRUE(requesters.Shown().empty());
    }

} // namespace
} // namespace vistrel
