/*
 * Checks what the wave metadata code writes and reads: markers, the marked range, info texts, loop
 * key and tempo. Saved files are judged by outside readers (libsndfile, sndfile-info, ffprobe and
 * Soxi) and then read back into a fresh project. Files that a normal writer would not produce are
 * built in memory: a body helper fills one chunk, AddChunk frames it and RiffWave adds the outer
 * header. Tests on the WaveFileTest fixture share its temporary paths, its memory projects and its
 * record of shown requesters. The sndfile-info and ffprobe programs must be installed for the
 * first test to pass.
 */
#include "engine/wave/WaveMetadata.h"

#include "engine/core/FileIO.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/wave/WaveFile.h"
#include "engine/wave/WaveFileData.h"
#include "engine/testing/WaveFileFixture.h"
#include "platform/ByteOrder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using testing::WaveFileTest;

    // Lists the project's markers in list order, which the tests rely on when they index the
    // result. The cast from node to entry holds only while the list node sits at the very start of
    // PlayListEntry. The pointers refer to the project's own entries, so they are good only as
    // long as those are.
    std::vector<PlayListEntry*> Markers(const ProjektInfo* project)
    {
        std::vector<PlayListEntry*> markers;
        for (ListNode* node = FirstNode(&project->markers); node; node = NextNode(node))
            markers.push_back(reinterpret_cast<PlayListEntry*>(node));
        return markers;
    }

    // Appends a chunk with its pad byte.
    void AddChunk(std::vector<uint8_t>& file, const char* id, const std::vector<uint8_t>& data, uint32_t size)
    {
        size_t const at = file.size();
        // Eight bytes make the chunk header: a four-character id, then a little-endian size. The
        // id is copied without its terminator, so shorter names need their space, as in "fmt ".
        file.resize(at + 8);
        std::memcpy(&file[at], id, 4);
        // The declared size is a separate argument and may differ from what is stored; the
        // cut-file test declares 400000 over 200 bytes.
        StoreLe32(&file[at + 4], size);
        file.insert(file.end(), data.begin(), data.end());
        // RIFF chunks start at even offsets. The pad byte is not counted in the declared size, so
        // 5 bytes of data take 6 in the file.
        if (data.size() & 1)
            file.push_back(0);
    }

    // Builds the body of a 16-bit PCM format chunk. The two derived fields have to agree with the
    // rest: 2 channels at 44100 Hz give 176400 bytes per second and 4 bytes per frame.
    std::vector<uint8_t> Format16(uint16_t channels, uint32_t rate)
    {
        std::vector<uint8_t> fmt(16);
        StoreLe16(&fmt[0], 1);
        StoreLe16(&fmt[2], channels);
        StoreLe32(&fmt[4], rate);
        StoreLe32(&fmt[8], rate * channels * 2);
        StoreLe16(&fmt[12], uint16_t(channels * 2));
        StoreLe16(&fmt[14], 16);
        return fmt;
    }

    // Goes through the program's own StoreLoopDescription, so the bytes have the layout that the
    // reader expects. Fields not passed in stay zero, and a key longer than keyText is cut to fit
    // with its terminator.
    std::vector<uint8_t> LoopChunk(int32_t tempo, int32_t fraction, const char* key)
    {
        LoopDescription loop {};
        loop.tempo = tempo;
        loop.tempoFraction = fraction;
        std::snprintf(loop.keyText, sizeof loop.keyText, "%s", key);
        std::vector<uint8_t> bytes(kLoopDescriptionBytes);
        StoreLoopDescription(loop, bytes.data());
        return bytes;
    }

    // Puts the 12-byte RIFF/WAVE header before chunks that are already framed.
    std::vector<uint8_t> RiffWave(const std::vector<uint8_t>& chunks)
    {
        std::vector<uint8_t> file { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E' };
        file.insert(file.end(), chunks.begin(), chunks.end());
        // The RIFF size leaves out its own first 8 bytes but includes the "WAVE" id. The cut file
        // has 292 bytes of chunks, so it is 304 bytes long and 296 is stored, whatever its data
        // chunk claims.
        StoreLe32(&file[4], uint32_t(file.size() - 8));
        return file;
    }

    TEST_F(WaveFileTest, MarkersRangeAndTextsAreWhatLibsndfileAndFfprobeRead)
    {
        // One second of 16-bit stereo at 44100 Hz; the frame count, format text and length text
        // checked below all follow from this.
        ProjektInfo* project = MemoryProjekt(44100, 16, true);
        ASSERT_NE(project, nullptr);
        const char* names[] = { "Intro", "Verse", "End" };
        int32_t const positions[] = { 1000, 20000, 30000 };
        for (int i = 0; i < 3; ++i)
            ASSERT_NE(editing.NewCursorEntry(project, positions[i], names[i], nullptr), nullptr);
        // The marked range is expected to come out as the file's single sampler loop.
        project->markedRange.start = 5000;
        project->markedRange.end = 15000;
        SetInfoText(project->infoTexts[kInfoName], "Song title");
        SetInfoText(project->infoTexts[kInfoComment], "A comment");
        SetInfoText(project->infoTexts[kInfoArtist], "Someone");
        std::string const wav = PathOf("marked.wav");
        ASSERT_EQ(SaveProjektAsWave(wav, project), 1);
        std::vector<PlayListEntry*> const markers = Markers(project);
        // After the save the cue ids run 0, 1, 2 in list order. The cue point checks below use the
        // same numbers to match ids with positions.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(markers[size_t(i)]->cueId, i);

        std::string info;
        // The expected lines include their spacing, so they depend on how sndfile-info lays out
        // its report; a mismatch prints the whole report.
        ASSERT_EQ(testing::RunProgram({ "sndfile-info", wav }, &info), 0);
        // "cue " holds 4 + 3 x 24 bytes.
        for (const char* line : { "cue  : 76", "Count : 3", "Loop Count   : 1", "Start :  5000  End : 15000",
                 "Cue ID :  2  Pos : 30000" })
            EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;

        SF_INFO format {};
        SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &format);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(format.frames, 44100);
        SF_CUES cues {};
        ASSERT_EQ(sf_command(file, SFC_GET_CUE, &cues, sizeof cues), SF_TRUE);
        ASSERT_EQ(cues.cue_count, 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(cues.cue_points[i].indx, i);
            EXPECT_EQ(cues.cue_points[i].position, uint32_t(positions[i]));
            // A reader may take either field as the marker's place, so both have to hold the frame
            // number.
            EXPECT_EQ(cues.cue_points[i].sample_offset, uint32_t(positions[i]));
        }
        SF_INSTRUMENT instrument {};
        ASSERT_EQ(sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof instrument), SF_TRUE);
        ASSERT_EQ(instrument.loop_count, 1);
        // Only the start is compared through this call, because libsndfile reports a loop's end
        // one past its last sample. The stored end, 15000, is checked in the sndfile-info text
        // above.
        EXPECT_EQ(instrument.loops[0].start, 5000u);
        sf_close(file);

        std::string tags;
        ASSERT_EQ(testing::RunProgram({ "ffprobe", "-v", "error", "-show_entries", "format_tags", "-of",
                                          "default=nw=1", wav },
                      &tags),
            0);
        EXPECT_NE(tags.find("TAG:title=Song title"), std::string::npos) << tags;
        EXPECT_NE(tags.find("TAG:comment=A comment"), std::string::npos) << tags;
        EXPECT_NE(tags.find("TAG:artist=Someone"), std::string::npos) << tags;
        EXPECT_EQ(Soxi("-s", wav), "44100");

        // Read back into a new project: the labels name the markers again.
        ProjektInfo* back = MemoryProjekt(10, 16, true);
        win::HMMIO handle = MioOpenCopy(wav, win::MMIO_READ, false);
        ASSERT_EQ(ReadWaveMetadata(back, handle, wav.c_str()), 1);
        MioClose(handle);
        std::vector<PlayListEntry*> const read = Markers(back);
        ASSERT_EQ(read.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_STREQ(read[i]->name, names[i]);
            // The receiving project was made with a length of 10, yet 30000 is expected here:
            // reading must not clamp markers to the project's length.
            EXPECT_EQ(read[i]->start, positions[i]);
            EXPECT_EQ(read[i]->cueId, int32_t(i));
        }
        EXPECT_EQ(back->markedRange.start, 5000);
        EXPECT_EQ(back->markedRange.end, 15000);
        EXPECT_STREQ(back->infoTexts[kInfoArtist], "Someone");
        EXPECT_EQ(back->loopDescription.beatsPerBar, 4);
        // A clean read shows the user no message.
        EXPECT_TRUE(requesters.Shown().empty());

        WaveFileInfo shown;
        handle = MioOpenCopy(wav, win::MMIO_READ, false);
        ASSERT_EQ(ReadWaveInfo(shown, handle, wav.c_str()), 1);
        MioClose(handle);
        // The name shown is the title text stored in the file, not the file name "marked.wav".
        EXPECT_EQ(shown.name, "Song title");
        EXPECT_EQ(shown.formatText, "44100 Hz; 16 Bit; Stereo");
        EXPECT_EQ(shown.lengthText, "1.000 sec.");
    }

    TEST_F(WaveFileTest, CuePointLoopAndLongTextWrittenByLibsndfileAreRead)
    {
        std::string const wav = PathOf("sndfile.wav");
        SF_INFO format {};
        format.samplerate = 44100;
        format.channels = 1;
        format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(wav.c_str(), SFM_WRITE, &format);
        ASSERT_NE(file, nullptr);
        SF_CUES cues {};
        cues.cue_count = 1;
        // This cue gets an id but no label, so the marker read from it has to take its name from
        // the number, "7".
        cues.cue_points[0].indx = 7;
        cues.cue_points[0].position = 44100;
        cues.cue_points[0].fcc_chunk = int32_t(win::MakeFourCC('d', 'a', 't', 'a'));
        cues.cue_points[0].sample_offset = 44100;
        ASSERT_EQ(sf_command(file, SFC_SET_CUE, &cues, sizeof cues), SF_TRUE);
        SF_INSTRUMENT instrument {};
        instrument.basenote = 60;
        instrument.velocity_hi = 127;
        instrument.key_hi = 127;
        instrument.loop_count = 1;
        // The end given to libsndfile is exclusive: 50000 here is stored as 49999, the value
        // expected in the marked range.
        instrument.loops[0] = { SF_LOOP_FORWARD, 1000, 50000, 0 };
        ASSERT_EQ(sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof instrument), SF_TRUE);
        // Longer than the project keeps: of these 1000 characters the first 400 are expected back.
        std::string const comment(1000, 'c');
        ASSERT_EQ(sf_set_string(file, SF_STR_COMMENT, comment.c_str()), 0);
        // 88200 mono frames are two seconds, enough to hold both the cue at 44100 and the loop.
        std::vector<short> silence(88200, 0);
        ASSERT_EQ(
            sf_write_short(file, silence.data(), sf_count_t(silence.size())), sf_count_t(silence.size()));
        sf_close(file);

        ProjektInfo* project = MemoryProjekt(88200, 16, false);
        win::HMMIO handle = MioOpenCopy(wav, win::MMIO_READ, false);
        ASSERT_EQ(ReadWaveMetadata(project, handle, wav.c_str()), 1);
        MioClose(handle);
        std::vector<PlayListEntry*> const markers = Markers(project);
        ASSERT_EQ(markers.size(), 1u);
        EXPECT_STREQ(markers[0]->name, "7");
        EXPECT_EQ(markers[0]->start, 44100);
        EXPECT_EQ(FindMarkerById(project, 7), markers[0]);
        EXPECT_EQ(project->markedRange.start, 1000);
        // The sampler chunk holds the loop's last sample; libsndfile counts
        // its end one further.
        EXPECT_EQ(project->markedRange.end, 49999);
        EXPECT_EQ(std::string(project->infoTexts[kInfoComment]), std::string(400, 'c'));
        // The file carries no loop description, and the sampler's base note 60 must not be taken
        // for a loop key.
        EXPECT_EQ(project->loopKey, -1);
        EXPECT_TRUE(requesters.Shown().empty());
    }

    TEST_F(WaveFileTest, HugeCueCountAndCutDataImportWhatIsThere)
    {
        std::vector<uint8_t> chunks;
        AddChunk(chunks, "fmt ", Format16(1, 8000), 16);
        // A 4-byte count followed by two 24-byte records, 52 bytes in all. The count claims
        // 0xFFFFFFFF, so the reader has to limit itself by the chunk's size.
        std::vector<uint8_t> cue(4 + 2 * 24, 0);
        StoreLe32(&cue[0], 0xFFFFFFFF);
        for (uint32_t i = 0; i < 2; ++i) {
            StoreLe32(&cue[4 + 24 * i], i + 1);
            // Only the id and the position are filled in; the sample offset stays zero. The
            // expected start of 20 for the second marker therefore comes from the position field.
            StoreLe32(&cue[4 + 24 * i + 4], 10 * (i + 1));
        }
        AddChunk(chunks, "cue ", cue, uint32_t(cue.size()));
        std::vector<uint8_t> samples(200);
        // Neighbouring bytes differ, so shifted or swapped sample data would fail the comparison.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = uint8_t(i);
        AddChunk(chunks, "data", samples, 400000);
        std::string const path = PathOf("cut.wav");
        testing::WriteBytes(path, RiffWave(chunks));

        win::HMMIO handle = MioOpenCopy(path, win::MMIO_READ, false);
        ASSERT_EQ(ProbeWaveFile(handle), 40);
        // The length is that of the bytes really present, 200, and not the declared 400000. As
        // 16-bit mono that is 100 frames, which is the length given to the project below.
        EXPECT_EQ(GetProbedFileLength(), 200);
        ProjektInfo* project = MemoryProjekt(100, 16, false);
        ASSERT_EQ(ReadProjektSampleData(project, handle, kLayoutMono16, path.c_str()), 1);
        // The cue chunk lies before the data, so it has to be found although the same handle has
        // already served to read the samples.
        ASSERT_EQ(ReadWaveMetadata(project, handle, path.c_str()), 1);
        MioClose(handle);
        EXPECT_EQ(TrackBytes(Track(project, 0)), samples);
        std::vector<PlayListEntry*> const markers = Markers(project);
        ASSERT_EQ(markers.size(), 2u);
        EXPECT_STREQ(markers[1]->name, "2");
        EXPECT_EQ(markers[1]->start, 20);
        EXPECT_TRUE(requesters.Shown().empty());
    }

    // One row for the loop key test: the key text and file path go in, the last three fields are
    // the expected results.
    struct KeyCase {
        const char* name;
        const char* key;
        const char* path;
        int32_t index;
        int32_t semitones;
        int32_t variant;
    };
    // Test names show the case's name, not the bytes of the record.
    void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

    // The index counts letters from A, so G is 6. Semitones are measured from C: G is 7 above it,
    // A is 3 below. The variant is the character after the underscore counted from its first, so
    // "_3" and "_c" both give 2. A key of two characters sets neither key nor variant, even though
    // its file name ends in "_3".
    const KeyCase kKeyCases[] = {
        { "LetterAndDigit", "A", "/loops/bass_3.wav", 0, -3, 2 },
        { "LetterAndLetter", "A", "/loops/drums_c.wav", 0, -3, 2 },
        { "KeyG", "G", "/loops/pad_1.wav", 6, 7, 0 },
        { "TwoCharacterKey", "Am", "/loops/bass_3.wav", -1, 0, -1 },
    };

    class LoopKey : public WaveFileTest, public ::testing::WithParamInterface<KeyCase> { };

    TEST_P(LoopKey, OneLetterKeyAndFileNameGiveKeyAndVariant)
    {
        const KeyCase& c = GetParam();
        ProjektInfo* project = MemoryProjekt(10, 16, false);
        // With -1 set beforehand, the one-letter rows pass only if ApplyLoopInfo really writes
        // both fields, while the "Am" row expects -1 to remain.
        project->loopKey = -1;
        project->loopVariant = -1;
        LoopDescription loop = LoadLoopDescription(LoopChunk(120, 0, c.key).data());
        ApplyLoopInfo(project, loop, c.path);
        EXPECT_EQ(project->loopKey, c.index);
        EXPECT_EQ(project->loopSemitones, c.semitones);
        EXPECT_EQ(project->loopVariant, c.variant);
        // The text is kept as written, even when no key index could be taken from it.
        EXPECT_STREQ(project->loopKeyText, c.key);
    }

    // GoogleTest accepts only letters, digits and underscores in these names and needs them to be
    // unique, so new rows must be named accordingly.
    INSTANTIATE_TEST_SUITE_P(Wave, LoopKey, ::testing::ValuesIn(kKeyCases),
        [](const auto& info) { return std::string(info.param.name); });

    // The fraction is read as the digits after the point, not as a count of hundredths: 5 gives
    // .5, 25 gives .25 and 10 gives .1. A null description gives 0.
    TEST(LoopTempo, FractionDigitsAreDecimals)
    {
        struct Row {
            int32_t tempo, fraction;
            double want;
        };
        for (const Row& r :
            { Row { 120, 5, 120.5 }, Row { 120, 25, 120.25 }, Row { 120, 0, 120.0 }, Row { 90, 10, 90.1 } }) {
            LoopDescription loop {};
            loop.tempo = r.tempo;
            loop.tempoFraction = r.fraction;
            EXPECT_DOUBLE_EQ(LoopTempoValue(&loop), r.want) << r.tempo << "." << r.fraction;
        }
        EXPECT_EQ(LoopTempoValue(nullptr), 0.0);
    }

    // Both files hold the same three chunks and differ only in order. With the loop chunk after
    // the data the bar length is found; with it in front, ReadLoopFileInfo returns -1.
    TEST_F(WaveFileTest, LoopLengthInBarsNeedsTheLoopChunkAfterTheData)
    {
        // At 4 bytes per stereo frame these 88200 bytes are 22050 frames, half a second at 44100
        // Hz.
        std::vector<uint8_t> const data(88200, 0);
        std::vector<uint8_t> after;
        AddChunk(after, "fmt ", Format16(2, 44100), 16);
        AddChunk(after, "data", data, uint32_t(data.size()));
        AddChunk(after, "tavu", LoopChunk(120, 0, "C"), kLoopDescriptionBytes);
        std::vector<uint8_t> before;
        AddChunk(before, "fmt ", Format16(2, 44100), 16);
        AddChunk(before, "tavu", LoopChunk(120, 0, "C"), kLoopDescriptionBytes);
        AddChunk(before, "data", data, uint32_t(data.size()));

        std::string const good = PathOf("loop.wav");
        std::string const early = PathOf("early.wav");
        testing::WriteBytes(good, RiffWave(after));
        testing::WriteBytes(early, RiffWave(before));

        // 22050 frames are 500 ms: (500 + 1) x 120 / 240000 = 0.2505 bars.
        LoopFileInfo info { 0.0f, -1, -1, -1, {} };
        int32_t tempo = 0;
        win::HMMIO handle = MioOpenCopy(good, win::MMIO_READ, false);
        EXPECT_EQ(ReadLoopFileInfo(handle, good.c_str(), &tempo, &info), 0);
        MioClose(handle);
        EXPECT_FLOAT_EQ(info.bars, 0.2505f);
        EXPECT_EQ(tempo, 120);
        EXPECT_EQ(info.dataSize, 88200);
        EXPECT_EQ(ReadLoopTempo(good), 120.0);

        LoopFileInfo none { 0.0f, -1, -1, -1, {} };
        handle = MioOpenCopy(early, win::MMIO_READ, false);
        EXPECT_EQ(ReadLoopFileInfo(handle, early.c_str(), &tempo, &none), -1);
        MioClose(handle);
        // A file that cannot be opened gives the default tempo of 120.
        EXPECT_EQ(ReadLoopTempo(PathOf("missing.wav")), 120.0);
    }

} // namespace
} // namespace vistrel
