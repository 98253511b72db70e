// The MIDI file preview and the tempo adaptation of MIDI objects: a
// mido-made file rendered by the synthesizer sounds at the note's pitch
// (numpy) for whole seconds and counts as playing until its end (the clock
// held by the test); events of an object of tempo 120 adapted to 100 are
// 1.2 times as late. While the preview merges the file's events the status
// line shows its progress.

#include "engine/core/EngineState.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/testing/ProgressShell.h"
#include "media/midi/MidiFileProjects.h"
#include "media/midi/MidiObjects.h"
#include "media/midi/MidiPreview.h"
#include "platform/Clock.h"
#include "platform/FeatureLibrary.h"
#include "platform/midi/SoftSynth.h"
#include "platform/testing/TestMain.h"
#include "platform/win/Profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    namespace fs = std::filesystem;
    using testing::RunProgram;

    // Gives each test a fresh engine and a scratch directory, named by the process id, that holds
    // a4.mid. At 96 ticks a quarter and 120 beats per minute its note-on at tick 96 falls at 0.5 s
    // and its note-off at tick 288 at 1.5 s, and the numbers in the tests follow from these two
    // times.
    class MidiPreview : public ::testing::Test {
    protected:
        void SetUp() override
        {
            ASSERT_EQ(InitEngine(), 1);
            dir = fs::path(::testing::TempDir()) / ("midipreview-" + std::to_string(::getpid()));
            fs::create_directories(dir);
            std::string out;
            // The path goes in as sys.argv[1] instead of being pasted into the program text, so
            // its characters need no Python quoting.
            ASSERT_EQ(RunProgram({ "/usr/bin/python3", "-c",
                          "import mido, sys\n"
                          "f = mido.MidiFile(type=0, ticks_per_beat=96); t = mido.MidiTrack(); f.tracks.append(t)\n"
                          "t.append(mido.Message('note_on', note=69, velocity=100, time=96))\n"
                          "t.append(mido.Message('note_off', note=69, velocity=0, time=192))\n"
                          "f.save(sys.argv[1])\n",
                          At("a4.mid") },
                          &out),
                0)
                << out;
        }
        void TearDown() override
        {
            // A test may leave the clock held; without this the held second would carry over into
            // the next test of the same process.
            SetClockForTests(std::nullopt);
            // Imported projects hang on the engine's own list, so they are deleted while the
            // engine still exists. The loop ends because each deletion lowers the count.
            while (Engine()->waveProjektCount)
                DeleteProjekt(AsProjekt(FirstNode(&Engine()->waveProjekts)));
            ExitEngine();
            fs::remove_all(dir);
        }
        std::string At(const std::string& name) const { return (dir / name).string(); }
        fs::path dir;
    };

    TEST_F(MidiPreview, TheFileSoundsAtItsPitchUntilItsEnd)
    {
        // The clock counts whole seconds and is held before the play, so the file starts at
        // 1000000. Two seconds of sound cover 1000000 and 1000001, and at 1000002 it has ended.
        SetClockForTests(1000000);
        // The last event at 1.5 s: two whole seconds.
        EXPECT_EQ(PlayMidiFile(At("a4.mid"), 120.0, At("preview.wav")), 2 * 44100);
        EXPECT_TRUE(IsMidiFilePlaying(At("a4.mid")));
        // The path is compared with its case, so the same name with a capital letter is another
        // file.
        EXPECT_FALSE(IsMidiFilePlaying(At("A4.mid")));
        SetClockForTests(1000001);
        EXPECT_TRUE(IsMidiFilePlaying(At("a4.mid")));
        SetClockForTests(1000002);
        EXPECT_FALSE(IsMidiFilePlaying(At("a4.mid")));
        std::string out;
        // Prints three numbers about the left channel: its length, its strongest frequency and its
        // peak level in decibels before the note. The stretch from 0.6 to 1.4 s stays clear of the
        // note's attack and release. Padding the transform to eight times its 35280 samples brings
        // the frequency steps down to about 0.16 Hz, well inside the 3 Hz allowed. The floor of
        // 1e-9 keeps the logarithm finite when the start is pure silence.
        ASSERT_EQ(RunProgram({ "/usr/bin/python3", "-c",
                      "import sys, wave, numpy as np\n"
                      "w = wave.open(sys.argv[1], 'rb'); r = w.getframerate()\n"
                      "x = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, 2)[:, 0].astype(float)\n"
                      "h = x[int(0.6 * r):int(1.4 * r)]\n"
                      "s = np.abs(np.fft.rfft(h * np.hanning(len(h)), 8 * len(h)))\n"
                      "print('%d %.1f %.1f' % (len(x), np.fft.rfftfreq(8 * len(h), 1.0 / r)[np.argmax(s)],"
                      " 20 * np.log10(max(np.max(np.abs(x[:int(0.45 * r)])), 1e-9) / 32768)))\n",
                      At("preview.wav") },
                      &out),
            0)
            << out;
        int frames = 0;
        double peak = 0, before = 0;
        ASSERT_EQ(std::sscanf(out.c_str(), "%d %lf %lf", &frames, &peak, &before), 3) << out;
        // The script splits the samples into stereo pairs, so this counts frames and compares
        // directly with the length the play returned.
        EXPECT_EQ(frames, 2 * 44100);
        // Note 69 is the A of 440 Hz.
        EXPECT_NEAR(peak, 440.0, 3.0);
        // The note begins at 0.5 s, so the first 0.45 s must be all but silent; sound there would
        // mean that the event came too early.
        EXPECT_LT(before, -50.0);
        // A file that is no MIDI file plays nothing; nor does one without
        // the SoundFont.
        EXPECT_EQ(PlayMidiFile(At("preview.wav"), 120.0, At("other.wav")), 0);
        EXPECT_FALSE(IsMidiFilePlaying(At("a4.mid")));
        win::WritePrivateProfileString("Midi", "SoundFont", At("missing.sf2").c_str(), "orvel.ini");
        EXPECT_EQ(PlayMidiFile(At("a4.mid"), 120.0, At("other.wav")), 0);
        // A null value removes the entry, and the play below finds a SoundFont again. The check
        // between the two writes is an EXPECT, so its failure cannot skip this one and leave the
        // missing font set for later tests.
        win::WritePrivateProfileString("Midi", "SoundFont", nullptr, "orvel.ini");
        EXPECT_FALSE(IsMidiFilePlaying(At("a4.mid")));
        EXPECT_EQ(PlayMidiFile(At("a4.mid"), 120.0, At("other.wav")), 2 * 44100);
    }

    TEST_F(MidiPreview, WithoutTheSynthesizersLibraryTheStatusLineSaysWhy)
    {
        // The synthesizer's library is opened when the first synthesizer is
        // made; a user without it hears nothing and reads the reason.
        struct StatusShell : testing::ProgressShell {
            // Status texts go into the same list as the shell's other calls, which keeps their
            // order; the prefix tells them apart.
            void SetStatusText(const std::string& text) override { calls.push_back("status " + text); }
        };
        // Has to come before the play, since that is when the library is looked for.
        SetFeatureLibraryFileForTests(midi::kFluidSynthFile, "libfluidsynth-not-installed.so.3");
        {
            // The inner scope ends this shell before the library's name is changed again, so the
            // second play runs without it.
            StatusShell shell;
            EXPECT_EQ(PlayMidiFile(At("a4.mid"), 120.0, At("preview.wav")), 0);
            ASSERT_FALSE(shell.calls.empty());
            // A search from position 0 backwards can match only at the very start, so this tests a
            // prefix. What follows the bracket is left open because the loader's own message
            // differs between systems.
            EXPECT_EQ(shell.calls.back().rfind("status MIDI objects are silent. The MIDI synthesizer needs the library "
                                               "libfluidsynth-not-installed.so.3, which cannot be loaded (",
                          0),
                0u)
                << shell.calls.back();
        }
        SetFeatureLibraryFileForTests(midi::kFluidSynthFile, "");
        // The same process now plays the file at full length, so one failed load is not held
        // against later plays.
        EXPECT_EQ(PlayMidiFile(At("a4.mid"), 120.0, At("preview.wav")), 2 * 44100);
    }

    TEST_F(MidiPreview, TheStatusLineShowsTheMergeOfTheEventsEveryThousandEvents)
    {
        // 1250 notes, two events each, over two tracks.
        std::string out;
        // Both tracks have their events at the same ticks (2, 4, up to 2500), so the merge meets
        // equal times all the way through.
        ASSERT_EQ(RunProgram({ "/usr/bin/python3", "-c",
                      "import mido, sys\n"
                      "f = mido.MidiFile(type=1, ticks_per_beat=96)\n"
                      "for k in range(2):\n"
                      "    t = mido.MidiTrack(); f.tracks.append(t)\n"
                      "    for n in range(625):\n"
                      "        t.append(mido.Message('note_on', channel=k, note=60, velocity=90, time=2))\n"
                      "        t.append(mido.Message('note_off', channel=k, note=60, velocity=0, time=2))\n"
                      "f.save(sys.argv[1])\n",
                      At("many.mid") },
                      &out),
            0)
            << out;
        {
            testing::ProgressShell shell;
            EXPECT_GT(PlayMidiFile(At("many.mid"), 120.0, At("preview.wav")), 0);
            // The 2500 note events pass 0, 1000 and 2000 but not 3000, hence three marks. The
            // whole list is compared, so an extra, missing or misplaced call fails too.
            EXPECT_EQ(shell.calls,
                (std::vector<std::string> { "start 1899", "mark 0", "mark 1000", "mark 2000", "repaint" }));
        }
        // The import shows no progress of its own.
        testing::ProgressShell shell;
        // The project is not deleted here; it stays in the engine's list, where TearDown finds it.
        EXPECT_NE(ImportMidiFile(At("many.mid"), nullptr), nullptr);
        EXPECT_TRUE(shell.calls.empty());
    }

    TEST_F(MidiPreview, AdaptingToASlowerTempoStretchesTheEvents)
    {
        ProjektInfo* midi = ImportMidiFile(At("a4.mid"), nullptr);
        ASSERT_NE(midi, nullptr);
        PlayListEntry object {};
        object.sourceProjekt = midi;
        // Together with the slideshow's tempo of 100 this gives the factor 120 / 100 = 1.2 behind
        // the expected values below.
        object.sourceTempo = 120.0f;
        object.sourceStart = 1000;
        object.sourceEnd = 90000;
        object.start = 500;
        object.end = 89500;
        ProjektInfo slideshow {};
        slideshow.tempo = 100.0;
        HandleMidiObjectCommand(&object, MidiCommandRecord { &slideshow, kMidiAdaptTempoCommand, 0.0f });
        auto const* e = static_cast<const MidiEventRecord*>(midi->midiData);
        // The size is in bytes: two records, the note-on and the note-off, so reading e[1] stays
        // inside the data.
        ASSERT_EQ(midi->midiDataSize, 24);
        EXPECT_EQ(e[0].seconds * 1000 + e[0].milliseconds, 600);
        EXPECT_EQ(e[1].seconds * 1000 + e[1].milliseconds, 1800);
        EXPECT_FLOAT_EQ(object.sourceTempo, 100.0f);
        // Positions in the source scale like the events: 1000 x 1.2 = 1200 and 90000 x 1.2 =
        // 108000.
        EXPECT_EQ(object.sourceStart, 1200);
        EXPECT_EQ(object.sourceEnd, 108000);
        // The object keeps its start at 500 and takes the new source length, 108000 - 1200 =
        // 106800.
        EXPECT_EQ(object.end, 500 + 106800);
        // The transposition is kept as a whole number of semitones.
        HandleMidiObjectCommand(&object, MidiCommandRecord { &slideshow, kMidiTransposeCommand, -7.6f });
        // The fraction is cut towards zero; rounding or flooring -7.6 would give -8.
        EXPECT_EQ(int32_t(object.playState.pitch), -7);
    }

    // A note bent up by two semitones half-way: the preview sounds the bent
    // pitch as fluidsynth's own rendering of the file does (numpy finds the
    // strongest frequency before and after the bend in both).
    TEST_F(MidiPreview, APitchBendSoundsAsFluidsynthRendersIt)
    {
        std::string out;
        // The bend comes at tick 192 (1 s) and the note ends at tick 384 (2 s). 8191 is the top of
        // mido's pitch wheel range, which is two semitones at the usual bend range.
        ASSERT_EQ(RunProgram({ "/usr/bin/python3", "-c",
                      "import mido, sys\n"
                      "f = mido.MidiFile(type=0, ticks_per_beat=96); t = mido.MidiTrack(); f.tracks.append(t)\n"
                      "t.append(mido.Message('note_on', note=69, velocity=100, time=0))\n"
                      "t.append(mido.Message('pitchwheel', pitch=8191, time=192))\n"
                      "t.append(mido.Message('note_off', note=69, velocity=0, time=192))\n"
                      "f.save(sys.argv[1])\n",
                      At("bend.mid") },
                      &out),
            0)
            << out;
        ASSERT_GT(PlayMidiFile(At("bend.mid"), 120.0, At("ours.wav")), 0);
        // Without MIDI input (-n) and without its command shell (-i) fluidsynth renders into the
        // file given by -F and then ends, so the test can wait for it.
        ASSERT_EQ(RunProgram({ "fluidsynth", "-n", "-i", "-q", "-r", "44100", "-F", At("theirs.wav"),
                      midi::DefaultSoundFont(), At("bend.mid") },
                      &out),
            0)
            << out;
        // The two windows, 0.2 to 0.9 s and 1.2 to 1.9 s, lie on either side of the bend at 1 s
        // and avoid the attack, the bend itself and the release. The channel count is read from
        // each file, so the two renderings need not agree in it.
        ASSERT_EQ(RunProgram({ "/usr/bin/python3", "-c",
                      "import sys, wave, numpy as np\n"
                      "def peak(path, a, b):\n"
                      "    w = wave.open(path, 'rb'); r = w.getframerate(); c = w.getnchannels()\n"
                      "    x = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').reshape(-1, c)[:, 0].astype(float)\n"
                      "    h = x[int(a * r):int(b * r)]\n"
                      "    s = np.abs(np.fft.rfft(h * np.hanning(len(h)), 8 * len(h)))\n"
                      "    return np.fft.rfftfreq(8 * len(h), 1.0 / r)[np.argmax(s)]\n"
                      "for path in sys.argv[1:]:\n"
                      "    print('%.1f %.1f' % (peak(path, 0.2, 0.9), peak(path, 1.2, 1.9)))\n",
                      At("ours.wav"), At("theirs.wav") },
                      &out),
            0)
            << out;
        double ourBefore = 0, ourAfter = 0, theirBefore = 0, theirAfter = 0;
        // Our file is measured first, theirs second, one line each; %lf skips the line break
        // between them.
        ASSERT_EQ(std::sscanf(out.c_str(), "%lf %lf %lf %lf", &ourBefore, &ourAfter, &theirBefore, &theirAfter), 4) << out;
        EXPECT_NEAR(ourBefore, theirBefore, 3.0);
        EXPECT_NEAR(ourAfter, theirAfter, 3.0);
        // Two semitones are a ratio of about 1.122. Without this check two renderings that both
        // ignored the bend would agree and pass.
        EXPECT_GT(theirAfter / theirBefore, 1.1) << "fluidsynth bends the note";
    }

} // namespace
} // namespace vistrel
