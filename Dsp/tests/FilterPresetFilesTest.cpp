// The FFT filter and dehisser presets as the real-time dialog loads them
// from "fx-preset": curve files written by Python's struct module, settings
// files as ini text.

#include "RestorationFixture.h"

#include "Dsp/presets/FilterPresetFiles.h"
#include "Dsp/restoration/EngineBuffers.h"
#include "platform/ui/ScriptedRequesters.h"

#include <filesystem>
#include <fstream>

namespace vistrel::testing {
namespace {

    namespace fs = std::filesystem;

    // Gives each test an empty preset folder and an engine set up as one of the two editors. A
    // test writes preset files, calls LoadFilterPreset and then looks for the result in three
    // places: the curve in buffer 10, the parameter store and the spectrum settings.
    class FilterPresetFilesTest : public RestorationTest {
    protected:
        void SetUp() override
        {
            RestorationTest::SetUp();
            // The first call clears what an earlier run left. The second has to leave an existing
            // folder behind, because an ofstream in Write creates no directories.
            fs::remove_all(PresetFolder());
            folder = PresetFolder();
        }
        void TearDown() override
        {
            fs::remove_all(folder);
            RestorationTest::TearDown();
        }
        void MakeEditorEngine(bool filterMode)
        {
            MakeEngine(kEngineRealtime);
            // Exactly one of the two modes is on, and both flags are set before the buffers start.
            engine->controlState->filterMode = filterMode ? 1 : 0;
            engine->controlState->dehisserMode = filterMode ? 0 : 1;
            StartEngineBuffers(*engine);
        }
        void Write(const std::string& file, const std::string& text)
        {
            // The temporary stream closes at the end of the statement, so the file is complete
            // when Write returns. A name with a subfolder needs that folder to exist.
            std::ofstream(folder / file) << text;
        }
        /// A curve file of 1024 floats i / 1024 + 0.5, little-endian, by Python.
        void WriteCurve(const std::string& file)
        {
            // Python writes the bytes, so the loader is checked against a layout not produced by
            // the program's own code. Multiples of 1/1024 are exact in a float, which allows the
            // tests to compare with EXPECT_EQ; bin 511 is 0.9990234375.
            std::string const script = "import struct,sys; open(sys.argv[1],'wb').write(struct.pack('<1024f',"
                                       "*[i/1024+0.5 for i in range(1024)]))";
            // A failed ASSERT leaves only this helper, and the calling test goes on.
            ASSERT_EQ(RunProgram({ "python3", "-c", script, (folder / file).string() }), 0);
            ASSERT_EQ(fs::file_size(folder / file), 4096u);
        }
        fs::path folder;
    };

    TEST_F(FilterPresetFilesTest, ListsTheEditorsPresetNames)
    {
        Write("Hum cut.frf", "");
        Write("Bright.FRF", "");
        Write("Soft.deh", "");
        Write("notes.txt", "");
        fs::create_directory(folder / "folder.frf");
        // The names come back sorted and without their extension, whose case does not matter. The
        // text file and the directory named like a preset are left out.
        EXPECT_EQ(ListPresetNames(true), (std::vector<std::string> { "Bright", "Hum cut" }));
        EXPECT_EQ(ListPresetNames(false), (std::vector<std::string> { "Soft" }));
        fs::remove_all(folder);
        EXPECT_TRUE(ListPresetNames(true).empty());
        EXPECT_TRUE(fs::is_directory(folder)) << "the folder is made when listed";
    }

    TEST_F(FilterPresetFilesTest, FilterPresetLoadsCurveAndSettings)
    {
        MakeEditorEngine(true);
        // Fetched before the load and read after it, so the loader has to fill this buffer in
        // place.
        float* curve = filter->Buffer(10);
        WriteCurve("Cut.frfx");
        Write("Cut.frf", "[FFT-Filter-Parameter]\nLevelFigure=-6.5\nVol2old=2.0\nZoomX=300\nScrollX=500\n"
                         "Range=2\nScrollYFilter=250\nFreq_lin_vs_log=1\n");
        ASSERT_TRUE(LoadFilterPreset(*engine, "Cut"));
        for (int i : { 0, 1, 511, 1023 })
            EXPECT_EQ(curve[i], float(i) / 1024.0f + 0.5f) << i;
        EXPECT_EQ(curve[1024], 1.0f) << "the rest of the curve stays";
        CFFTParameterStore& store = *engine->paramStore;
        EXPECT_EQ(store.GetValue(kFilterLevelId), -6.5f);
        EXPECT_EQ(store.GetValue(kFilterPreviousLevelId), 2.0f);
        // ZoomX 300 and ScrollX 500 are not stored as written but arrive as 69 and 1, while
        // ScrollYFilter below keeps its 250.
        EXPECT_EQ(store.GetValue(kFilterZoomXId), 69.0f);
        EXPECT_EQ(store.GetValue(kFilterScrollXId), 1.0f);
        EXPECT_EQ(store.GetValue(kFilterCurveScrollYId), 250.0f);
        // Missing keys take their defaults; the display follows the face.
        EXPECT_EQ(store.GetValue(kFilterScrollYId), 500.0f);
        EXPECT_EQ(store.GetValue(kFilterDrawModeId), 1.0f);
        EXPECT_EQ(store.GetValue(kFilterLevelScaleId), 2.0f);
        EXPECT_EQ(engine->spectrumSettings->zoomX, 69);
        EXPECT_EQ(engine->spectrumSettings->frequencyScale, 1);
    }

    TEST_F(FilterPresetFilesTest, IncompletePresetsAndBadNamesLoadNothing)
    {
        MakeEditorEngine(true);
        Write("Lonely.frf", "[FFT-Filter-Parameter]\nLevelFigure=12\n");
        WriteCurve("Orphan.frfx");
        fs::create_directory(folder / "sub");
        Write("sub/Deep.frf", "[FFT-Filter-Parameter]\nLevelFigure=12\n");
        WriteCurve("sub/Deep.frfx");
        // Lonely has no curve file and Orphan no settings file. sub/Deep has both, so only the
        // path in its name can be the reason it is refused.
        for (const char* name : { "Lonely", "Orphan", "Missing", " ", kPresetFromEditorText, "sub/Deep", "..", "" })
            EXPECT_FALSE(LoadFilterPreset(*engine, name)) << name;
        // Half a preset must not be applied either: Lonely would have set the level to 12, and
        // Orphan would have put 0.5 into bin 0.
        EXPECT_EQ(engine->paramStore->GetValue(kFilterLevelId), 0.0f);
        EXPECT_EQ(filter->Buffer(10)[0], 1.0f);
    }

    TEST_F(FilterPresetFilesTest, DehisserPresetPrecisionKeys)
    {
        MakeEditorEngine(false);
        Write("Tape.deh", "[Dehisser]\nAbsorption=60\nMix=7\nFilter_Precision=8\nSmoothIfPossible=0\n"
                          "dB_lin_vs_log=1\n");
        // Unlike a filter preset, a dehisser preset is a single file and needs no curve beside it.
        ASSERT_TRUE(LoadFilterPreset(*engine, "Tape"));
        CFFTParameterStore& store = *engine->paramStore;
        EXPECT_EQ(store.GetValue(kDehisserStrengthId), 60.0f);
        EXPECT_EQ(store.GetValue(kDehisserMixId), 7.0f);
        EXPECT_EQ(store.GetValue(kDehisserFilterModeId), 2.0f);
        EXPECT_EQ(engine->spectrumSettings->windowMode, 3) << "window mode code 2";
        EXPECT_EQ(store.GetValue(23), 1.0f);
        Write("Smooth.deh", "[Dehisser]\nFilter_Precision_Realtime=3\nSmoothIfPossible=1\n");
        ASSERT_TRUE(LoadFilterPreset(*engine, "Smooth"));
        EXPECT_EQ(store.GetValue(kDehisserFilterModeId), 1.0f);
        EXPECT_EQ(engine->spectrumSettings->windowMode, 8) << "window mode code 1";
        // The first preset had set 60. A key missing from the second file therefore goes to its
        // default and does not keep the value loaded before.
        EXPECT_EQ(store.GetValue(kDehisserStrengthId), 20.0f) << "Absorption's default";
    }

    // A curve value that is no gain (NaN, an infinity, below 0, above 120
    // dB) or a level outside its parameter's range refuses the preset with
    // a message naming the file and the value; the curve and the levels the
    // user had stay as they were.
    TEST_F(FilterPresetFilesTest, ValuesOutsideTheirRangesRefuseThePresetWithAMessage)
    {
        MakeEditorEngine(true);
        float* curve = filter->Buffer(10);
        CFFTParameterStore& store = *engine->paramStore;
        // A level other than the default 0, so that a refused load which resets the parameters
        // would be noticed.
        store.SetValue(kFilterLevelId, -3.0f, false);
        struct BadCase {
            const char* gain; // the value of bin 700, as Python writes it
            const char* settings;
            const char* said;
        };
        // Each case has one thing wrong: the first five a bad gain with no settings, the rest a
        // good curve with a bad level. 120 dB is a gain of 1000000, so 2e6, about 126 dB, lies
        // above the limit.
        const BadCase cases[] = {
            { "float('nan')", "", "Bad.frfx: the gain of bin 700 is nan" },
            { "float('inf')", "", "Bad.frfx: the gain of bin 700 is inf" },
            { "-float('inf')", "", "Bad.frfx: the gain of bin 700 is -inf" },
            { "-0.5", "", "Bad.frfx: the gain of bin 700 is -0.5" },
            { "2e6", "", "Bad.frfx: the gain of bin 700 is 2000000" },
            { "1.0", "LevelFigure=nan\n", "Bad.frf: \"LevelFigure\" is nan; it must lie from -40 to 20." },
            { "1.0", "LevelFigure=inf\n", "Bad.frf: \"LevelFigure\" is inf" },
            { "1.0", "LevelFigure=25\n", "Bad.frf: \"LevelFigure\" is 25" },
            { "1.0", "Vol2old=-30\n", "Bad.frf: \"Vol2old\" is -30" },
        };
        for (const BadCase& c : cases) {
            SCOPED_TRACE(std::string(c.gain) + " " + c.settings);
            // The other bins get 0.25, which differs from the unity curve in the engine, so even a
            // partly copied curve can be told apart.
            std::string const script = std::string("import struct,sys; g=[0.25]*1024; g[700]=") + c.gain
                + "; open(sys.argv[1],'wb').write(struct.pack('<1024f',*g))";
            ASSERT_EQ(RunProgram({ "python3", "-c", script, (folder / "Bad.frfx").string() }), 0);
            Write("Bad.frf", std::string("[FFT-Filter-Parameter]\n") + c.settings);
            // Made anew for each case, so the single message counted below belongs to this load.
            ui::ScriptedRequesters requesters;
            EXPECT_FALSE(LoadFilterPreset(*engine, "Bad"));
            ASSERT_EQ(requesters.Shown().size(), 1u);
            std::string const text = requesters.Shown()[0].text;
            // Searching backwards from position 0 can match only at the start, so this tests how
            // the message begins.
            EXPECT_EQ(text.rfind("The preset \"Bad\" is not loaded. " + folder.string() + "/", 0), 0u) << text;
            EXPECT_NE(text.find(c.said), std::string::npos) << text;
            // Bin 0 comes before the bad bin, so it would be 0.25 if the loader copied gains while
            // still checking them, or copied the curve before checking the levels.
            EXPECT_EQ(curve[0], 1.0f);
            EXPECT_EQ(curve[700], 1.0f);
            EXPECT_EQ(store.GetValue(kFilterLevelId), -3.0f);
        }
        // The same file with sound values loads.
        WriteCurve("Bad.frfx");
        // -40 is the lower end of LevelFigure's range, so the limit itself is accepted. The name
        // is the one just refused, which shows that a refusal does not stick to it.
        Write("Bad.frf", "[FFT-Filter-Parameter]\nLevelFigure=-40\nVol2old=20\n");
        ui::ScriptedRequesters requesters;
        EXPECT_TRUE(LoadFilterPreset(*engine, "Bad"));
        EXPECT_TRUE(requesters.Shown().empty());
        EXPECT_EQ(store.GetValue(kFilterLevelId), -40.0f);
    }

} // namespace
} // namespace vistrel::testing
