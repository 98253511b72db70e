// Standard MIDI Files: the import into MIDI projects through the import
// registry and the writer back to files, checked with mido (Python) and
// against the raw bytes of the format.

#include "engine/core/EngineState.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/wave/SoundImport.h"
#include "media/midi/MidiFile.h"
#include "media/midi/MidiFileProjects.h"
#include "media/midi/MidiNotesDrawing.h"
#include "media/midi/MidiPreview.h"
#include "platform/gdi/DeviceContext.h"
#include "media/registry/FileImportController.h"
#include "media/registry/RegistryMediaService.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/ScriptedRequesters.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace vistrel {
namespace {

    namespace fs = std::filesystem;
    using testing::RunProgram;

    std::string Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

    void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    // A file of one track holding `events` (raw bytes after "MTrk"),
    // division given as two bytes.
    std::string SmfOf(const std::string& events, uint8_t divisionHigh, uint8_t divisionLow, int format = 0)
    {
        std::string f = std::string("MThd\0\0\0\6\0", 9) + char(format) + std::string("\0\1", 2) + char(divisionHigh)
            + char(divisionLow);
        uint32_t const n = uint32_t(events.size());
        f += "MTrk";
        f += char(n >> 24), f += char(n >> 16), f += char(n >> 8), f += char(n);
        return f + events;
    }

    class MidiFiles : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(InitEngine(), 1);
            CreateImportController();
            RegisterRegistryMediaService();
            dir = fs::path(::testing::TempDir()) / ("midi-" + std::to_string(::getpid()));
            fs::create_directories(dir);
        }
        void TearDown() override
        {
            while (Engine()->waveProjektCount)
                DeleteProjekt(AsProjekt(FirstNode(&Engine()->waveProjekts)));
            UnregisterRegistryMediaService();
            DestroyImportController();
            ExitEngine();
            fs::remove_all(dir);
        }
        std::string At(const std::string& name) const { return (dir / name).string(); }

        // Runs a Python program with mido; its output.
        std::string Python(const std::string& program)
        {
            std::string out;
            EXPECT_EQ(RunProgram({ "/usr/bin/python3", "-c", program }, &out), 0) << out;
            return out;
        }

        std::vector<MidiEventRecord> Events(const ProjektInfo* p)
        {
            auto const* r = static_cast<const MidiEventRecord*>(p->midiData);
            return { r, r + p->midiDataSize / int32_t(sizeof(MidiEventRecord)) };
        }

        fs::path dir;
    };

    // A mido-made file imported through the import registry, at 120 beats
    // per minute: ticks 96 and 192 of division 96 are (0 s, 500 ms) and
    // (1 s, 0 ms); the project is a one-track MIDI project of whole bars.
    TEST_F(MidiFiles, AMidoFileImportsAtTheSlideshowsTempo)
    {
        std::string const path = At("two.mid");
        Python("import mido\n"
               "f = mido.MidiFile(type=0, ticks_per_beat=96); t = mido.MidiTrack(); f.tracks.append(t)\n"
               "t.append(mido.MetaMessage('set_tempo', tempo=250000, time=0))\n"
               "t.append(mido.Message('note_on', note=60, velocity=100, time=96))\n"
               "t.append(mido.Message('note_off', note=60, velocity=0, time=96))\n"
               "f.save('"
            + path + "')\n");
        ProjektInfo* p = ImportFileAsProjekt(path, 0, nullptr, 120.0, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->kind, kProjektWave);
        EXPECT_EQ(p->trackCount, 1);
        EXPECT_TRUE(p->sampleFlags & kSampleMidi);
        EXPECT_EQ(std::string(p->mediaFile), path);
        std::vector<MidiEventRecord> const e = Events(p);
        ASSERT_EQ(e.size(), 2u);
        EXPECT_EQ(e[0].seconds, 0);
        EXPECT_EQ(e[0].milliseconds, 500);
        EXPECT_EQ(e[0].status, 0x90);
        EXPECT_EQ(e[0].data1, 60);
        EXPECT_EQ(e[1].seconds, 1);
        EXPECT_EQ(e[1].milliseconds, 0);
        // Tick 192 is the end of beat 2 of bar 1: one bar of 4 x 0.5 s.
        EXPECT_EQ(p->length, 2 * 44100);
    }

    // The notes of a MIDI project drawn as the arranger shows them: one dot
    // per note-on at its time, five octaves from note 36 up the height, grey
    // for odd channels and yellow for even ones at twice the velocity;
    // note-offs, silent note-ons and notes outside the span are not drawn.
    TEST_F(MidiFiles, NotesAreDrawnAtTheirTimesAndPitches)
    {
        std::string const path = At("notes.mid");
        Python("import mido\n"
               "f = mido.MidiFile(type=0, ticks_per_beat=96); t = mido.MidiTrack(); f.tracks.append(t)\n"
               "t.append(mido.Message('note_on', channel=0, note=66, velocity=100, time=96))\n"
               "t.append(mido.Message('note_on', channel=1, note=20, velocity=50, time=96))\n"
               "t.append(mido.Message('note_on', channel=0, note=120, velocity=0, time=0))\n"
               "t.append(mido.Message('note_off', channel=0, note=66, velocity=64, time=96))\n"
               "t.append(mido.Message('note_on', channel=2, note=96, velocity=127, time=384))\n"
               "f.save('"
            + path + "')\n");
        ProjektInfo* p = ImportFileAsProjekt(path, 0, nullptr, 120.0, 0);
        ASSERT_NE(p, nullptr);
        // Two seconds over 200 pixels, 60 pixels high: 0.5 s is x 50.
        QImage image(200, 61, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            gdi::DeviceContext dc(image);
            MidiNotesView view;
            view.first = 0;
            view.last = 2 * 44100;
            view.width = 200;
            view.height = 60;
            DrawMidiNotes(p, view, dc);
        }
        std::vector<std::tuple<int, int, QRgb>> dots;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(0, 0, 0))
                    dots.emplace_back(x, y, image.pixel(x, y));
        std::vector<std::tuple<int, int, QRgb>> const want {
            { 50, 60 - 30, qRgb(200, 200, 0) }, // note 66, channel 0, at 0.5 s
            { 100, 60, qRgb(100, 100, 100) }, // note 20 (step 0), channel 1, at 1 s
        };
        EXPECT_EQ(dots, want);
        EXPECT_EQ(MidiNoteStep(36 + 61), 60);
    }

    // Bars: a last event exactly at the end of bar 2 gives 2 bars, one on
    // the second beat of bar 3 gives 3; a time-code division of 25 frames x
    // 40 ticks reads as 500; a division of 0 is refused.
    TEST_F(MidiFiles, LengthsInWholeBarsAndDivisions)
    {
        std::string const noteAt768 = std::string("\x86\x00\x90\x3C\x40", 5) + std::string("\x00\xFF\x2F\x00", 4);
        std::string const noteAt864 = std::string("\x86\x60\x90\x3C\x40", 5) + std::string("\x00\xFF\x2F\x00", 4);
        struct Case {
            std::string bytes;
            int32_t samples;
        };
        for (Case c : { Case { SmfOf(noteAt768, 0, 96), 2 * 2 * 44100 }, Case { SmfOf(noteAt864, 0, 96), 3 * 2 * 44100 } }) {
            Write(At("bars.mid"), c.bytes);
            ProjektInfo* p = ImportMidiFile(At("bars.mid"), nullptr);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->length, c.samples);
            DeleteProjekt(p);
        }
        Write(At("smpte.mid"), SmfOf(std::string("\x00\xFF\x2F\x00", 4), 0xE7, 40));
        MidiFile* f = nullptr;
        ASSERT_EQ(MidiFileOpen(&f, At("smpte.mid").c_str(), nullptr, 'r'), 1);
        EXPECT_EQ(MidiFileGetDivision(f), 500u);
        MidiFileClose(f);
        for (auto [high, low] : { std::pair<uint8_t, uint8_t> { 0, 0 }, { 0xE7, 0 }, { 0xE5, 40 } }) {
            Write(At("zero.mid"), SmfOf(noteAt768, high, low));
            EXPECT_EQ(MidiFileOpen(&f, At("zero.mid").c_str(), nullptr, 'r'), -1);
            EXPECT_EQ(f, nullptr);
            EXPECT_EQ(ImportMidiFile(At("zero.mid"), nullptr), nullptr);
        }
    }

    // A type-1 file with running status, a tempo change in the middle and
    // a system-exclusive message: the notes come in the order and at the
    // times mido lists (ticks at the slideshow's tempo, not the file's).
    TEST_F(MidiFiles, RunningStatusAndTwoTracksReadAsMidoReadsThem)
    {
        // Track 1: note on 60 at 0, (running status) note on 64 at 48, tempo
        // change at 96, note off 60 at 144 (running status again after the
        // meta event is not allowed: status given). Track 2: sysex at 24,
        // note on 67 at 48.
        std::string const t1 = std::string("\x00\x90\x3C\x64" "\x30\x40\x64" "\x30\xFF\x51\x03\x0F\x42\x40"
                                           "\x30\x80\x3C\x00" "\x00\xFF\x2F\x00",
            22);
        std::string const t2 = std::string("\x18\xF0\x04\x7E\x01\x02\xF7" "\x18\x91\x43\x50" "\x00\xFF\x2F\x00", 15);
        auto chunk = [](const std::string& e) {
            uint32_t const n = uint32_t(e.size());
            return std::string("MTrk") + char(n >> 24) + char(n >> 16) + char(n >> 8) + char(n) + e;
        };
        Write(At("type1.mid"), std::string("MThd\0\0\0\6\0\1\0\2\0\x60", 14) + chunk(t1) + chunk(t2));
        std::string const mido = Python("import mido\n"
                                        "for m in mido.merge_tracks(mido.MidiFile('"
            + At("type1.mid") + "').tracks):\n"
                                "    print(m.type)\n");
        EXPECT_EQ(mido, "note_on\nsysex\nnote_on\nnote_on\nset_tempo\nnote_off\nend_of_track\n");
        ProjektInfo* p = ImportMidiFile(At("type1.mid"), nullptr);
        ASSERT_NE(p, nullptr);
        std::vector<MidiEventRecord> const e = Events(p);
        std::vector<std::vector<int>> got;
        for (const MidiEventRecord& r : e)
            got.push_back({ r.seconds * 1000 + r.milliseconds, r.status, r.data1 });
        // 96 ticks a quarter at 120: 1 tick = 1000 / 192 ms.
        std::vector<std::vector<int>> const want = { { 0, 0x90, 60 }, { 125, 0xF0, 0xF0 }, { 125, 0xF0, 0x7E },
            { 125, 0xF0, 0x01 }, { 125, 0xF0, 0x02 }, { 125, 0xF0, 0xF7 }, { 250, 0x90, 64 }, { 250, 0x91, 67 },
            { 750, 0x80, 60 } };
        EXPECT_EQ(got, want);
    }

    // The writer at tempo 0 (120): mido reads format 0, one track, the
    // project's resolution, the tempo and "Resonel" meta events and the
    // notes at trunc(ms x division x tempo / 60000); a sysex of three bytes
    // keeps its bytes (F0, length 4, the bytes, F7); a second note-on is
    // written without its status byte; a name without extension gets
    // ".MID", one with ".mid" keeps it.
    TEST_F(MidiFiles, TheWriterGivesAFileMidoReads)
    {
        std::string const source = At("source.mid");
        std::string const t = std::string("\x00\x90\x3C\x64" "\x60\x90\x40\x64" "\x10\xF0\x04\x01\x02\x03\xF7"
                                          "\x50\x80\x3C\x00" "\x00\xFF\x2F\x00",
            24);
        Write(source, SmfOf(t, 0, 96));
        ProjektInfo* p = ImportMidiFile(source, nullptr);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->tickBase, 96);
        std::vector<MidiEventRecord> const before = Events(p);
        ASSERT_EQ(before.size(), 8u);

        ASSERT_EQ(WriteMidiFile(At("written"), p, 0.0, false), 1);
        std::string const path = At("written.MID");
        ASSERT_TRUE(fs::exists(path));
        EXPECT_STREQ(p->name, "written.MID");
        std::string const out = Python("import mido\n"
                                       "f = mido.MidiFile('"
            + path + "')\n"
                     "print(f.type, len(f.tracks), f.ticks_per_beat)\n"
                     "t = 0\n"
                     "for m in f.tracks[0]:\n"
                     "    t += m.time\n"
                     "    if m.type == 'set_tempo': print('tempo', m.tempo)\n"
                     "    elif m.type == 'sequencer_specific': print('seq', bytes(m.data).decode())\n"
                     "    elif m.type == 'sysex': print('sysex', t, list(m.data))\n"
                     "    elif m.type.startswith('note'): print(m.type, t, m.note)\n");
        // Ticks 0, 96, 112, 192 of the source at 120: 0, 500, 583, 1000 ms;
        // back at division 96 and tempo 120: trunc(ms x 96 x 120 / 60000).
        EXPECT_EQ(out, "0 1 96\ntempo 500000\nseq Resonel\nnote_on 0 60\nnote_on 96 64\nsysex 111 [1, 2, 3]\n"
                       "note_off 192 60\n");
        std::string const bytes = Bytes(path);
        EXPECT_NE(bytes.find(std::string("\xF0\x04\x01\x02\x03\xF7", 6)), std::string::npos);
        // Running status: the second note-on has no status byte.
        EXPECT_NE(bytes.find(std::string("\x00\x90\x3C\x64\x60\x40\x64", 7)), std::string::npos);

        ASSERT_EQ(WriteMidiFile(At("kept.mid"), p, 120.0, false), 1);
        EXPECT_TRUE(fs::exists(At("kept.mid")));
        EXPECT_FALSE(fs::exists(At("kept.mid.MID")));

        // With the question, an existing file stays unless the user agrees.
        ui::ScriptedRequesters requesters;
        requesters.QueueChoiceAnswer(1);
        std::string const old = Bytes(At("kept.mid"));
        Write(At("kept.mid"), "old");
        EXPECT_EQ(WriteMidiFile(At("kept.mid"), p, 120.0, true), 0);
        EXPECT_EQ(Bytes(At("kept.mid")), "old");
        requesters.QueueChoiceAnswer(0);
        EXPECT_EQ(WriteMidiFile(At("kept.mid"), p, 120.0, true), 1);
        EXPECT_EQ(Bytes(At("kept.mid")), old);
    }

    // A header that declares 65535 tracks over one real track (26 bytes in
    // all) is a damaged file: it is read as far as it is whole, and the
    // user is told which file and what is wrong; a header that declares
    // three tracks over one that holds a note keeps the note.
    TEST_F(MidiFiles, MoreTracksDeclaredThanHeldAreReadAsFarAsTheFileGoesWithAMessage)
    {
        auto header = [](uint16_t tracks) {
            return std::string("MThd\0\0\0\6\0\1", 10) + char(tracks >> 8) + char(tracks & 0xFF) + std::string("\0\x60", 2);
        };
        std::string const end("\x00\xFF\x2F\x00", 4);
        std::string const note = std::string("\x60\x90\x3C\x64", 4) + end;
        struct DeclaredCase {
            uint16_t declared;
            std::string events;
            size_t notes;
        };
        for (const DeclaredCase& c : { DeclaredCase { 65535, end, 0 }, DeclaredCase { 3, note, 1 } }) {
            SCOPED_TRACE(c.declared);
            uint32_t const n = uint32_t(c.events.size());
            std::string const bytes = header(c.declared) + "MTrk" + char(0) + char(0) + char(n >> 8) + char(n) + c.events;
            if (c.declared == 65535) {
                ASSERT_EQ(bytes.size(), 26u);
            }
            Write(At("declared.mid"), bytes);
            MidiFile* f = nullptr;
            ASSERT_EQ(MidiFileOpen(&f, At("declared.mid").c_str(), nullptr, 'r'), 1);
            EXPECT_EQ(f->declaredTracks, c.declared);
            MidiFileClose(f);
            ui::ScriptedRequesters requesters;
            ProjektInfo* p = ImportMidiFile(At("declared.mid"), nullptr);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(Events(p).size(), c.notes);
            ASSERT_EQ(requesters.Shown().size(), 1u);
            std::string const text = requesters.Shown()[0].text;
            EXPECT_EQ(text, At("declared.mid") + ": the file is damaged: its header declares " + std::to_string(c.declared)
                    + " tracks, but it holds only 1. What it holds is read.");
            DeleteProjekt(p);
            // The file manager's preview reads it the same way.
            PlayMidiFile(At("declared.mid"), 120.0, At("declared.wav"));
            ASSERT_EQ(requesters.Shown().size(), 2u);
            EXPECT_EQ(requesters.Shown()[1].text, text);
        }
    }

    // Every kind of meta event mido writes, each with a delta of its own
    // before a note, in a type-1 file with a second track of notes: the
    // notes come at the times of the messages mido wrote (at 120 beats per
    // minute, the slideshow's tempo), to the millisecond. (The times come
    // from the messages as made: mido 1.2 reads an unknown meta event back
    // with a delta of 0.)
    TEST_F(MidiFiles, NotesAfterEveryKindOfMetaEventComeAtMidosTimes)
    {
        std::string const path = At("meta.mid");
        std::string const expected = Python(
            "import mido\n"
            "f = mido.MidiFile(type=1, ticks_per_beat=96)\n"
            "a = mido.MidiTrack(); b = mido.MidiTrack(); f.tracks += [a, b]\n"
            "metas = [mido.MetaMessage('sequence_number', number=7), mido.MetaMessage('text', text='text'),\n"
            "    mido.MetaMessage('copyright', text='(c)'), mido.MetaMessage('track_name', name='name'),\n"
            "    mido.MetaMessage('instrument_name', name='piano'), mido.MetaMessage('lyrics', text='la'),\n"
            "    mido.MetaMessage('marker', text='here'), mido.MetaMessage('cue_marker', text='cue'),\n"
            "    mido.MetaMessage('device_name', name='synth'), mido.MetaMessage('channel_prefix', channel=0),\n"
            "    mido.MetaMessage('midi_port', port=0), mido.MetaMessage('smpte_offset'),\n"
            "    mido.MetaMessage('time_signature', numerator=3, denominator=4),\n"
            "    mido.MetaMessage('key_signature', key='C'), mido.MetaMessage('sequencer_specific', data=[1, 2, 3]),\n"
            "    mido.UnknownMetaMessage(type_byte=0x60, data=[9])]\n"
            "for i, m in enumerate(metas):\n"
            "    m.time = 7 + i\n"
            "    a.append(m)\n"
            "    a.append(mido.Message('note_on', note=40 + i, velocity=90, time=5 + 3 * i))\n"
            "for i in range(8):\n"
            "    b.append(mido.MetaMessage('marker', text='m', time=11))\n"
            "    b.append(mido.Message('note_on', channel=1, note=80 + i, velocity=90, time=13))\n"
            "f.save('" + path + "')\n"
            "notes = []\n"
            "for k, track in enumerate(f.tracks):\n"
            "    t = 0\n"
            "    for m in track:\n"
            "        t += m.time\n"
            "        if m.type == 'note_on':\n"
            "            notes.append((t, k, m.note))\n"
            "for t, k, note in sorted(notes):\n"
            "    print(int(mido.tick2second(t, 96, 500000) * 1000 + 1e-9), note)\n");
        ProjektInfo* p = ImportMidiFile(path, nullptr);
        ASSERT_NE(p, nullptr);
        std::string got;
        for (const MidiEventRecord& r : Events(p))
            got += std::to_string(r.seconds * 1000 + r.milliseconds) + " " + std::to_string(r.data1) + "\n";
        EXPECT_EQ(got, expected);
        EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 16 + 8);
    }

} // namespace
} // namespace vistrel
