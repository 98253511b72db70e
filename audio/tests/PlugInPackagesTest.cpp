// Every LV2 plug-in of the common Debian packages (swh-lv2, x42-plugins,
// calf-plugins and lsp-plugins-lv2, those installed) that the host lists,
// on a track and on the master of a short slideshow: saved, the slideshow
// closed without having played, loaded again (unchanged after the load),
// played, saved and closed, and the second file loaded and closed once
// more. Nothing may crash or reach the sanitizers, and each load brings the
// plug-in back into both slots.

#include "AudioEffects/AudioEffectsService.h"
#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "AudioEffects/plugins/PlugInPlayback.h"
#include "AudioEffects/plugins/tests/Lv2TestFolder.h"
#include "audio/MixSettings.h"
#include "audio/PlugInGraphs.h"
#include "audio/tests/PlaybackFixture.h"
#include "editing/DropFiles.h"
#include "editing/EditingServices.h"
#include "editing/PlaceSources.h"
#include "editing/Rud4Doc.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"
#include "engine/services/EditingService.h"
#include "platform/ui/ScriptedRequesters.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <dlfcn.h>

namespace vistrel::testing {

namespace {

    const std::vector<std::string> kCommonPlugInPackages
        = { "swh-lv2", "x42-plugins", "calf-plugins", "lsp-plugins-lv2", "lv2-dev" };

    // The swh plug-ins whose cleanup frees what only their activation sets up.
    const char* const kActivatedBeforeCleanup[] = { "http://plugin.org.uk/swh-plugins/delay_l",
        "http://plugin.org.uk/swh-plugins/delay_n", "http://plugin.org.uk/swh-plugins/lowpass_iir",
        "http://plugin.org.uk/swh-plugins/highpass_iir" };

    // Plug-ins that fail in any host: swh's hermesFilter frees a pointer it
    // never allocated in its cleanup (a bare lilv host that instantiates,
    // activates, deactivates and frees it shows the same).
    const std::string kBrokenOnTheirOwn[] = { "http://plugin.org.uk/swh-plugins/hermesFilter" };

    // lsp's multi-samplers save a state of several hundred kilobytes whose
    // every save takes seconds under the sanitizers, and a round trip makes
    // dozens: over a minute each. lsp's single sampler stands for them.
    const std::string kSlowSamplers = "http://lsp-plug.in/plugins/lv2/multisampler";

    // Many plug-ins keep blocks in their libraries' static storage for as
    // long as they are loaded; once lilv unloads a library, the leak checker
    // would take those for leaks of the program. The plug-ins' own
    // libraries (not those of their windows) stay loaded to the end.
    void KeepPlugInLibrariesLoaded(const std::vector<std::filesystem::path>& bundles)
    {
        for (const std::filesystem::path& bundle : bundles) {
            std::error_code ec;
            for (const auto& file : std::filesystem::directory_iterator(bundle, ec)) {
                std::string name = file.path().filename().string();
                std::transform(name.begin(), name.end(), name.begin(),
                    [](unsigned char c) { return char(std::tolower(c)); });
                if (file.path().extension() != ".so" || name.find("ui") != std::string::npos)
                    continue;
                if (void* library = dlopen(file.path().c_str(), RTLD_LAZY | RTLD_NODELETE))
                    dlclose(library);
            }
        }
    }

    FilterGraph** PackageSlot(void*& slot) { return reinterpret_cast<FilterGraph**>(&slot); }

    // The URI of the only plug-in of the graph in `slot`, or why there is none.
    std::string OnlyPlugInOf(void** slot)
    {
        FilterGraph* graph = LiveGraphIn(slot);
        if (!graph)
            return "no graph";
        if (graph->nodes.size() != 1)
            return std::to_string(graph->nodes.size()) + " plug-ins";
        for (int position = 1; const RegNode* reg = RegisteredPlugInAt(position); ++position)
            if (reg->clsid == graph->nodes[0]->clsid)
                return reg->uri;
        return "an unregistered plug-in";
    }

} // namespace

class PlugInPackagesTest : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        RegisterEditingServices();
        RegisterPlaybackService();
        InstallAudioEffectsService(true);
        savedOptions = RunTimeOptionWord();
        Settings().MaxWaveLen = 100000000;
        Settings().HDDirectory = PathOf("") + "/";
        // Undo copies on, as for a user: each holds graphs of its own.
        Settings().UndoOptions |= 1;
        Settings().UndoDepth = 10;
        RunTimeOptionWord() = kRunTimeFollowSourceRate;
        KeepPlugInLibrariesLoaded(Lv2TestFolder::BundlesOfPackages(kCommonPlugInPackages));
        InitPlugInHost();
        played = PathOf("played.wav");
        sound::SetSoundDevicesForTests({ sound::FileSoundDeviceEntry(played) });
        wave = PathOf("tone.wav");
        ASSERT_EQ(RunProgram({ "sox", "-r", "44100", "-c", "2", "-n", "-b", "16", wave, "synth",
                      std::to_string(kFrames) + "s", "sine", "440", "sine", "1250", "vol", "0.6" }),
            0);
    }

    void TearDown() override
    {
        EndPlaybackAndFreeShow(nullptr);
        InstallAudioEffectsService(false);
        RegisterAudioService(nullptr);
        RegisterEditingService(nullptr);
        RunTimeOptionWord() = savedOptions;
        PlaybackTest::TearDown();
    }

    // Plays the slideshow once from its start through the file device.
    void PlayShowOnce(ProjektInfo* show)
    {
        show->markedRange.start = 0;
        show->markedRange.end = kFrames;
        show->playbackWord |= kPlayFlagOnce;
        show->arrangerMode = 1;
        EXPECT_EQ(StartProjektPlayback(show, 0), 1);
        RunToEnd();
        EXPECT_EQ(ThePlaybackState().playing, 0);
        CloseAllPlaybackUnits();
        Deliver();
    }

    // Closes `show` as its window's close does once nothing is to be
    // saved, and lets go of the sources it opened.
    static void CloseShow(ProjektInfo* show)
    {
        StopPlayback();
        Deliver();
        CloseAllPlaybackUnits();
        Deliver();
        ReleaseMixReadPointers();
        // A loaded slideshow has its document, which a close ends; one made
        // here has none and goes at once.
        show->changeCounter = 0;
        if (!CloseProjekt(show))
            DeleteProjekt(show);
        while (ListNode* n = FirstNode(&Engine()->waveProjekts))
            DeleteProjekt(AsProjekt(n));
    }

    // The plug-in at registry position `position` on the first track and on
    // the master: through save, close, load, play, save, close, load, close.
    void RoundTrip(int position)
    {
        std::string const uri = RegisteredPlugInAt(position)->uri;
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.name = "Show.DSQ";
        info.tracks = 2;
        info.rate = 44100;
        ProjektInfo* show = CreateProjekt(&info, 0);
        ASSERT_NE(show, nullptr);
        PlayListEntry* e = InsertFileAtPosition(wave, wave.c_str(), 1, 0, show, kInsertAll, true, 0, 1);
        ASSERT_NE(e, nullptr);
        SampleInfo& track = *FindTrackOfEntry(e);
        int32_t const trackIndex = track.trackNumber;
        FilterGraph* onTrack
            = CreatePlugInGraph(PackageSlot(TrackMix(track).graphRef), show, kGraphRealtime, kGraphTrack);
        FilterGraph* onMaster = CreatePlugInGraph(
            PackageSlot(MasterMix(*show).graphRefs[kMasterGraphSlot]), show, kGraphRealtime, kGraphMaster);
        bool const inserted
            = InsertPlugIn(onTrack, -1, position - 1) == 0 && InsertPlugIn(onMaster, -1, position - 1) == 0;
        TrackMix(track).flags |= kTrackMixGraphOn;
        MasterMix(*show).flags |= kMasterGraphOn;
        std::string const first = PathOf("first.dsq"), second = PathOf("second.dsq");
        bool const saved = inserted && SaveProjektFile(show, first, 0, 0) == 1;
        // Closed without ever having played.
        CloseShow(show);
        ASSERT_TRUE(inserted) << "the host lists it but cannot put it into a graph";
        ASSERT_TRUE(saved);

        ProjektInfo* loaded = LoadProjekt(first, 0, false);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->changeCounter, 0) << "changed by the load alone";
        EXPECT_EQ(OnlyPlugInOf(&TrackMix(*TrackAt(loaded, trackIndex)).graphRef), uri);
        EXPECT_EQ(OnlyPlugInOf(&MasterMix(*loaded).graphRefs[kMasterGraphSlot]), uri);
        PlayShowOnce(loaded);
        std::snprintf(loaded->name, sizeof loaded->name, "%s", "second.dsq");
        EXPECT_EQ(SaveProjektFile(loaded, second, 0, 0), 1);
        CloseShow(loaded);

        ProjektInfo* again = LoadProjekt(second, 0, false);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(OnlyPlugInOf(&TrackMix(*TrackAt(again, trackIndex)).graphRef), uri);
        EXPECT_EQ(OnlyPlugInOf(&MasterMix(*again).graphRefs[kMasterGraphSlot]), uri);
        CloseShow(again);
    }

    static constexpr int32_t kFrames = 6000;
    Lv2TestFolder folder { Lv2TestFolder::BundlesOfPackages(kCommonPlugInPackages) };
    ui::ScriptedRequesters requesters;
    std::string wave;
    std::string played;
    int32_t savedOptions = 0;
};

TEST_F(PlugInPackagesTest, EveryListedPlugInGoesThroughSaveLoadPlayAndClose)
{
    int count = 0;
    GetPlugInCount(count);
    std::vector<std::string> listed;
    for (int position = 1; position < count; ++position)
        listed.push_back(RegisteredPlugInAt(position)->uri);
    for (const char* uri : kActivatedBeforeCleanup)
        EXPECT_EQ(std::count(listed.begin(), listed.end(), uri), 1) << uri;
    ASSERT_GE(listed.size(), 80u) << "swh-lv2 and x42-plugins alone give more";
    auto const started = std::chrono::steady_clock::now();
    int tried = 0;
    for (int position = 1; position < count; ++position) {
        const RegNode& reg = *RegisteredPlugInAt(position);
        // A stereo slot takes a plug-in of one input and one output (run
        // once per channel) or of two and two; the host refuses the others
        // with a message when they are inserted.
        bool const fits = reg.audioInputs == reg.audioOutputs;
        if (!fits || std::count(std::begin(kBrokenOnTheirOwn), std::end(kBrokenOnTheirOwn), reg.uri) > 0
            || reg.uri.rfind(kSlowSamplers, 0) == 0)
            continue;
        SCOPED_TRACE(reg.uri);
        ++tried;
        RoundTrip(position);
        ASSERT_TRUE(requesters.Shown().empty()) << requesters.Shown().front().text;
    }
    std::printf("%d plug-ins of %zu listed in %.1f s\n", tried, listed.size(),
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

} // namespace vistrel::testing

namespace vistrel::testing {

// A property the plug-in's state does not hold at the moment is checked
// against the plug-in's description: lsp's impulse responses declare their
// file ("ifn") a path, so a saved file name passes and a number there is
// refused before lilv or the plug-in sees it.
TEST_F(PlugInPackagesTest, APropertyTheStateLacksIsCheckedAgainstItsDeclaredRange)
{
    std::string const uri = "http://lsp-plug.in/plugins/lv2/impulse_responses_mono";
    std::unique_ptr<PlugInInstance> instance = CurrentPlugInBackend().Instantiate(uri, 44100.0);
    ASSERT_NE(instance, nullptr) << "lsp-plugins-lv2 is missing (scripts/setup installs it)";
    ASSERT_TRUE(instance->HasOwnState());
    std::string own;
    ASSERT_TRUE(instance->SaveOwnState(own));
    std::string const file = "<http://lsp-plug.in//ports#ifn>";
    ASSERT_EQ(own.find(file), std::string::npos) << "the state holds no file yet";
    size_t const state = own.find("state:state [");
    ASSERT_NE(state, std::string::npos);
    auto with = [&](const std::string& value) {
        std::string text = own;
        text.insert(state + std::string("state:state [").size(), "\n\t\t" + file + " " + value + " ;");
        return text;
    };
    std::string why;
    EXPECT_TRUE(instance->LoadOwnState(with("\"" + PathOf("missing.wav") + "\""), why)) << why;
    EXPECT_FALSE(instance->LoadOwnState(with("12"), why));
    EXPECT_EQ(why,
        "the property " + file
            + " holds a value of type <http://www.w3.org/2001/XMLSchema#integer> where "
              "the plug-in keeps a string");
    EXPECT_FALSE(instance->LoadOwnState(with("\"x\" ;\n\t\t<urn:vistrel-test:unknown> 1.5"), why));
    EXPECT_EQ(why, "the plug-in keeps no property <urn:vistrel-test:unknown>");
}

} // namespace vistrel::testing
