#include "tempo/BpmFinderEngine.h"
#include "tempo/GlobalStretchCore.h"
#include "tempo/RelatedTempos.h"
#include "tempo/tests/TempoTestTools.h"

#include "engine/testing/SharedFixtureFolder.h"
#include "engine/testing/WaveFileFixture.h"
#include "platform/testing/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    /// One piece of the generated set: its file, true tempo, half of the
    /// set and style.
    struct SetPiece {
        std::string file;
        double bpm = 0;
        bool heldOut = false;
        std::string style;
    };

    /// What the BPM Finder made of one piece.
    struct SetReading {
        double tempo = 0;
        bool right = false; ///< within 2 % of the true tempo
        bool half = false; ///< within 2 % of half of it
        bool offered = false; ///< the true tempo among the related tempos offered
        std::string related; ///< the related tempos offered
        bool octaveOffered = false; ///< the answer's half, double or 3/2 is among them
    };

    class BpmFinderTempoSet : public testing::WaveFileTest {
    protected:
        void TearDown() override
        {
            ClearGlobalStretchCore();
            testing::WaveFileTest::TearDown();
        }

        /// The 48 pieces and 16 four-on-the-floor loops made by
        /// tempo-set.py (python3 with numpy, and sox) once per run.
        static std::vector<SetPiece> Pieces(std::string& folder)
        {
            folder = testing::SharedFixtureFolder("tempo-set64", [](const std::string& dir) {
                std::string const command = "python3 '" + std::string(VISTREL_TEST_DATA) + "/tempo-set.py' '"
                    + dir + "' 48 16 >/dev/null 2>&1";
                return std::system(command.c_str()) == 0;
            });
            return ListedPieces(folder);
        }

        /// The pieces that `folder`/pieces.tsv lists.
        static std::vector<SetPiece> ListedPieces(const std::string& folder)
        {
            std::vector<SetPiece> pieces;
            std::ifstream list(folder + "/pieces.tsv");
            std::string line;
            while (std::getline(list, line)) {
                std::istringstream fields(line);
                SetPiece piece;
                std::string part;
                std::getline(fields, piece.file, '\t');
                fields >> piece.bpm >> part;
                std::getline(fields >> std::ws, piece.style);
                piece.heldOut = part == "held";
                pieces.push_back(piece);
            }
            return pieces;
        }

        /// The piece as a wave project, analysed as the BPM Finder's first
        /// Play does: the whole object is the range, no tempo set by hand.
        SetReading Read(const std::string& path, double truth)
        {
            SetReading reading;
            auto const frames = testing::ReadFrames16(path);
            if (frames.empty())
                return reading;
            int32_t const length = int32_t(frames.size() / 2);
            ProjektInfo* wave = MemoryProjekt(length, 16, true);
            if (!wave)
                return reading;
            std::vector<uint8_t> bytes(frames.size() * 2);
            std::memcpy(bytes.data(), frames.data(), bytes.size());
            SetTrackBytes(Track(wave, 0), bytes);
            BpmFinderEngine& e = TheBpmFinderEngine();
            e.exchange = {};
            e.result.tempoSetByHand = 0;
            wave->markedRange.start = 0;
            wave->markedRange.end = length;
            reading.tempo = PrepareBpmFinder(wave);
            auto const near
                = [&](double tempo, double target) { return std::fabs(tempo - target) <= 0.02 * target; };
            reading.right = near(reading.tempo, truth);
            reading.half = near(reading.tempo, truth / 2);
            RelatedTempoTable const& table = TheRelatedTempos();
            reading.offered = reading.right;
            for (int32_t i = 0; i < table.count && i < kRelatedTempoEntries; ++i) {
                double const related = table.entries[i].tempo;
                reading.offered = reading.offered || near(related, truth);
                for (double factor : { 0.5, 2.0, 1.5 })
                    reading.octaveOffered = reading.octaveOffered || near(related, reading.tempo * factor);
                char tempo[16];
                std::snprintf(tempo, sizeof tempo, " %.1f", double(table.entries[i].tempo));
                reading.related += tempo;
            }
            return reading;
        }
    };

    /// 48 pieces of 25 s, 60 to 190 BPM (straight, shuffled and half-time
    /// feels, accents on 2 and 4 or on 1 and 3, four synthesised kits, bass,
    /// chords, a melody, noise, reverb) and 16 dance and rock loops of 70 to
    /// 180 BPM with a kick on every beat (four on the floor), made by python
    /// with numpy and sox. The even half served to choose between a tempo
    /// and its half or double; the odd half was held out of that. On the
    /// held-out half the BPM Finder's first answer lies within 2 % of the
    /// true tempo for at least 90 % of the pieces, no piece of 90 to 180 BPM
    /// is read at half its tempo and none at double.
    TEST_F(BpmFinderTempoSet, HeldOutPiecesReadAtTheirTempo)
    {
        std::string folder;
        std::vector<SetPiece> const pieces = Pieces(folder);
        ASSERT_EQ(pieces.size(), 64u) << "tempo-set.py did not make the set";
        int right[2] = {}, count[2] = {}, offered[2] = {}, octaves = 0;
        int floorRight[2] = {}, floorCount[2] = {};
        std::string report, halves, doubles;
        for (SetPiece const& piece : pieces) {
            SetReading const r = Read(folder + "/" + piece.file, piece.bpm);
            int const part = piece.heldOut ? 1 : 0;
            count[part] += 1;
            right[part] += r.right ? 1 : 0;
            offered[part] += r.offered ? 1 : 0;
            if (piece.style.find("four-on-the-floor") != std::string::npos) {
                floorCount[part] += 1;
                floorRight[part] += r.right ? 1 : 0;
            }
            char line[400];
            std::snprintf(line, sizeof line, "%s %s %6.1f: %7.2f %s%s  (%s) offered:%s\n", piece.file.c_str(),
                piece.heldOut ? "held" : "tune", piece.bpm, r.tempo, r.right ? "ok" : "--",
                r.offered ? "" : " not offered", piece.style.c_str(), r.related.c_str());
            report += line;
            if (piece.heldOut && r.half && piece.bpm >= 90 && piece.bpm <= 180)
                halves += line;
            if (piece.heldOut && std::fabs(r.tempo - 2 * piece.bpm) <= 0.04 * piece.bpm)
                doubles += line;
            octaves += r.octaveOffered ? 1 : 0;
        }
        std::printf("%s", report.c_str());
        std::printf("within 2 %%: tuning half %d of %d, held-out half %d of %d (four on the floor: %d of %d "
                    "and %d of %d); "
                    "true tempo offered: %d and %d; the answer's half, double or 3/2 offered: %d of %zu\n",
            right[0], count[0], right[1], count[1], floorRight[0], floorCount[0], floorRight[1],
            floorCount[1], offered[0], offered[1], octaves, pieces.size());
        EXPECT_GE(right[1] * 10, count[1] * 9) << report;
        EXPECT_TRUE(halves.empty()) << "read at half their tempo:\n" << halves;
        EXPECT_TRUE(doubles.empty()) << "read at double their tempo:\n" << doubles;
    }

    /// What the BPM Finder made of a set of swung pieces.
    struct SwungSetReadings {
        int count = 0;
        int right = 0;
        int offered = 0;
        std::string report; ///< one line a piece
        std::string wrong, halves, doubles, unoffered; ///< the lines of the pieces that missed
    };

    /// 32 swung and shuffled pieces of 25 s, 80 to 180 BPM, made by
    /// swing-set.py with tempo-set.py's kits and notes: the eighths swung at
    /// 2:1 (a shuffle's triplet feel) or 3:2, on hats, a shuffle ride or the
    /// off-beats alone, kick on 1 and 3, snare on 2 and 4, a walking, boogie
    /// or root bass line, some with a melody, chords, pink noise or reverb.
    /// `seed` 0 gives the first set, any other a fresh one.
    class BpmFinderSwungSet : public BpmFinderTempoSet {
    protected:
        SwungSetReadings ReadSwungSet(int seed)
        {
            SwungSetReadings readings;
            std::string const name = seed == 0 ? "swing-set32" : "swing-set32-seed" + std::to_string(seed);
            std::string const folder = testing::SharedFixtureFolder(name, [seed](const std::string& dir) {
                std::string const command = "python3 '" + std::string(VISTREL_TEST_DATA) + "/swing-set.py' '" + dir
                    + "' 32" + (seed == 0 ? std::string() : " " + std::to_string(seed)) + " >/dev/null 2>&1";
                return std::system(command.c_str()) == 0;
            });
            for (SetPiece const& piece : ListedPieces(folder)) {
                SetReading const r = Read(folder + "/" + piece.file, piece.bpm);
                readings.count += 1;
                readings.right += r.right ? 1 : 0;
                readings.offered += r.offered ? 1 : 0;
                char line[400];
                std::snprintf(line, sizeof line, "%s %s %6.1f: %7.2f %s%s  (%s) offered:%s\n", piece.file.c_str(),
                    piece.heldOut ? "held" : "tune", piece.bpm, r.tempo, r.right ? "ok" : "--",
                    r.offered ? "" : " not offered", piece.style.c_str(), r.related.c_str());
                readings.report += line;
                if (!r.right)
                    readings.wrong += line;
                if (r.half)
                    readings.halves += line;
                if (std::fabs(r.tempo - 2 * piece.bpm) <= 0.04 * piece.bpm)
                    readings.doubles += line;
                if (!r.offered)
                    readings.unoffered += line;
            }
            std::printf("%sswung pieces within 2 %%: %d of %d; true tempo offered: %d\n", readings.report.c_str(),
                readings.right, readings.count, readings.offered);
            return readings;
        }
    };

    /// The first three sets served to shape the octave choice of swung
    /// music: the first (its even half first, then a 3:2 swing at 154 BPM
    /// under pink noise from the odd half, read at half until the octave
    /// choice weighed sound classes), the second, made from seed 9001 as a
    /// fresh set, on which a 2:1 swing at 165.9 BPM with soft hats read at
    /// half (its kicks on 1 and 3 with the rim shot between a steady pulse
    /// until the pulse's swung hats counted) and a 3:2 swing at 134.7 BPM at
    /// two thirds (a shuffle of its own until three fifths counted), and
    /// the third, from seed 12345, on which a 2:1 swing at 153.0 BPM and a
    /// 3:2 swing at 156.1 BPM (acoustic kit, hats on every swung eighth,
    /// walking bass, kick pickups) read at half: their kicks on 1 and 3
    /// differ from one to the next nearly as much as from the snare between
    /// and are no steady pulse, so the swung hats at the double (on about a
    /// quarter of its beats) did not count until they counted for any half
    /// reading, with the double's grid through the middle of its beats (the
    /// 3:2 swing's loudest kick came late, which put its hats near the
    /// middle). Every piece of the three reads within 2 % of its tempo.
    TEST_F(BpmFinderSwungSet, TuningPiecesReadAtTheirTempo)
    {
        for (int seed : { 0, 9001, 12345 }) {
            SwungSetReadings const r = ReadSwungSet(seed);
            ASSERT_EQ(r.count, 32) << "swing-set.py did not make the set of seed " << seed;
            EXPECT_TRUE(r.wrong.empty()) << "seed " << seed << ", read wrong:\n" << r.wrong;
            EXPECT_TRUE(r.unoffered.empty()) << "seed " << seed << ", the true tempo not offered:\n"
                                             << r.unoffered;
        }
    }

    /// A fresh set that no rule was shaped on (seed 24680: other tempos
    /// between those of the first set, the styles on other tempos and
    /// ratios), all of it held out: every piece reads within 2 % of its
    /// tempo, none at half or double, and the true tempo is always among
    /// those offered. Run once with the octave choice final, it read 32 of
    /// 32; with the swung backbeat weighed for steady pulses alone, a 2:1
    /// swing at 160.2 BPM (acoustic kit, hats on every swung eighth,
    /// walking bass, kick pickups) would read at half.
    TEST_F(BpmFinderSwungSet, HeldOutPiecesReadAtTheirTempo)
    {
        SwungSetReadings const r = ReadSwungSet(24680);
        ASSERT_EQ(r.count, 32) << "swing-set.py did not make the set";
        EXPECT_TRUE(r.halves.empty()) << "read at half their tempo:\n" << r.halves;
        EXPECT_TRUE(r.doubles.empty()) << "read at double their tempo:\n" << r.doubles;
        EXPECT_TRUE(r.unoffered.empty()) << "the true tempo not offered:\n" << r.unoffered;
        EXPECT_TRUE(r.wrong.empty()) << "read wrong:\n" << r.wrong;
    }

    /// A drum loop as sox makes it (a sine kick on every beat, a noise snare
    /// with the kick on 2 and 4, soft hats on the eighths, every beat struck
    /// alike) at 80, 100 and 120 BPM: the BPM Finder reads each at its own
    /// tempo, not at the double that a kick with hats between could be.
    TEST_F(BpmFinderTempoSet, KickOnEveryBeatLoopReadsAtItsTempo)
    {
        int const tempos[] = { 80, 100, 120 };
        auto const make = [&](const std::string& dir) {
            std::string script = "cd '" + dir
                + "' && m='-r 44100 -c 1 -b 16'"
                  " && sox -R -q -n $m kick.wav synth 0.14 sine 110:45 fade q 0.002 0.14 0.12 vol 0.8"
                  " && sox -R -q -n $m snare.wav synth 0.12 noise lowpass 6000 fade q 0.001 0.12 0.1 vol 0.45"
                  " && sox -R -q -n $m hat.wav synth 0.04 noise highpass 7000"
                  " fade q 0.001 0.04 0.035 vol 0.2";
            for (int bpm : tempos) {
                // A beat of kick and hats and one of kick, snare and hats
                // (the second hat on the off-beat), four to the bar.
                std::string const b = std::to_string(bpm), beat = std::to_string(2646000 / bpm) + "s";
                std::string const hats = " \"|sox hat.wav -p pad " + std::to_string(1323000 / bpm) + "s\" ";
                script += " && sox -q -m kick.wav" + hats + "hat.wav $m one" + b + ".wav pad 0 " + beat
                    + " trim 0 " + beat;
                script += " && sox -q -m kick.wav snare.wav" + hats + "$m two" + b + ".wav pad 0 " + beat
                    + " trim 0 " + beat;
                script += " && sox -q one" + b + ".wav two" + b + ".wav one" + b + ".wav two" + b + ".wav bar"
                    + b + ".wav";
                script += " && sox -q bar" + b + ".wav -r 44100 -c 2 -b 16 loop" + b
                    + ".wav repeat 9 trim 0 20 gain -n -1";
            }
            return std::system(("( " + script + " ) >/dev/null 2>&1").c_str()) == 0;
        };
        std::string const folder = testing::SharedFixtureFolder("kick-every-beat-loops", make);
        ASSERT_FALSE(folder.empty()) << "sox did not make the loops";
        for (int bpm : tempos) {
            SetReading const r = Read(folder + "/loop" + std::to_string(bpm) + ".wav", bpm);
            EXPECT_TRUE(r.right) << bpm << " BPM read at " << r.tempo;
        }
    }

} // namespace
} // namespace vistrel
