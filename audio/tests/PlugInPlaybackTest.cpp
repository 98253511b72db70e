// Plug-in graphs in playback with real LV2 plug-ins: swh's amplifier at
// -6.02 dB (a factor of one half) on a track plays the track at half its
// level through the file sound device; a graph that a push finds stopped
// starts and lets that buffer pass; an object's graph starts on the
// object's first block (which it processes) unless "ImmObjectStart" starts
// it with playback; insert slot B switched off is not started; and plug-ins
// inserted and removed two hundred times through the editor while buffers
// are pushed from another thread (the refill thread's part) leave nothing
// for the sanitizer to report. A track's graph goes with the undo copies
// as a graph of each copy's own, so adding and removing tracks and undoing
// and redoing that frees no graph twice and leaves none behind.

#include "AudioEffects/AudioEffectsService.h"
#include "AudioEffects/plugins/DirectEdDlg.h"
#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "AudioEffects/plugins/PlugInPlayback.h"
#include "AudioEffects/plugins/PlugInProperties.h"
#include "AudioEffects/plugins/tests/Lv2TestFolder.h"
#include "audio/MixerParameters.h"
#include "audio/MixSettings.h"
#include "audio/PlugInGraphs.h"
#include "audio/tests/PlaybackFixture.h"
#include "editing/DropFiles.h"
#include "editing/EditingServices.h"
#include "editing/PlaceSources.h"
#include "editing/Rud4Doc.h"
#include "editing/TrackInsertion.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"
#include "engine/services/EditingService.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/testing/FrozenClock.h"
#include "platform/ui/ScriptedRequesters.h"

#include <QListWidget>
#include <QTest>

#include <atomic>
#include <cmath>
#include <thread>

namespace vistrel::testing {

namespace {

    // 20 log10(1/2): the amplifier's gain that halves the level.
    constexpr float kHalfGainDb = -6.0206f;

    // The mix settings hold their graphs as void pointers, while creating and destroying a graph
    // takes the address of a FilterGraph pointer. The cast passes on the address of the slot
    // itself, not of a copy, so what is written there lands in the settings; the undo test
    // compares this address with graph->slot.
    FilterGraph** Slot(void*& slot) { return reinterpret_cast<FilterGraph**>(&slot); }

    // Gives NAN for a null graph, a node index past the end or a plug-in without a "gain" port.
    // NAN equals nothing, so a comparison on the result then fails as an ordinary expectation
    // instead of the helper reading past the nodes.
    float AmplifierGain(FilterGraph* graph, size_t node = 0)
    {
        if (!graph || graph->nodes.size() <= node)
            return NAN;
        PInNode* n = graph->nodes[node].get();
        const std::vector<PlugInControlPort>& controls = n->Instance()->Controls();
        // The port is looked up by its symbol, and its index in Controls() is the index
        // ControlValue expects, so the tests do not depend on the plug-in's port order.
        for (size_t i = 0; i < controls.size(); ++i)
            if (controls[i].symbol == "gain")
                return n->Instance()->ControlValue(i);
        return NAN;
    }

    // Appends an amplifier behind the last plug-in. The place is the index of the node to insert
    // after: -1 for an empty graph, 0 when one plug-in is there. Two calls with -2.5 and -1.25
    // therefore leave these gains at nodes 0 and 1, as the save and load test expects.
    void InsertAmplifier(FilterGraph* graph, float gain)
    {
        int number = 0;
        ASSERT_EQ(FindRegisteredPlugIn(PlugInClsidOfUri(kAmpUri), number), 0);
        // The number found is one above the registry position, and InsertPlugIn counts from one
        // below that position, hence the 2. A number of 5 means RegisteredPlugInAt(4) and
        // insertion index 3.
        ASSERT_EQ(InsertPlugIn(graph, NodeCount(graph) - 1, number - 2), 0);
        PInNode* node = graph->nodes.back().get();
        const std::vector<PlugInControlPort>& controls = node->Instance()->Controls();
        for (size_t i = 0; i < controls.size(); ++i)
            if (controls[i].symbol == "gain")
                node->SetControlValue(i, gain);
    }

} // namespace

// Gives each test an empty two-track slideshow at 44100 Hz, a sound device that writes to a file,
// and helpers that drop a tone, play it and work out from the tone's file what should be heard.
// Tests add the graphs themselves, since where a graph sits and which switch it obeys is what they
// examine.
class PlugInPlaybackTest : public PlaybackTest {
protected:
    // The services are registered before the slideshow is created, and the old option values are
    // read before they are overwritten, so that TearDown can put them back. The folder member is
    // constructed with the fixture and so already exists when InitPlugInHost runs.
    void SetUp() override
    {
        PlaybackTest::SetUp();
        RegisterEditingServices();
        RegisterPlaybackService();
        InstallAudioEffectsService(true);
        savedOptions = RunTimeOptionWord();
        Settings().MaxWaveLen = 100000000;
        Settings().HDDirectory = PathOf("") + "/";
        RunTimeOptionWord() = kRunTimeFollowSourceRate;
        InitPlugInHost();
        savedImmObjectStart = GetImmObjectStart();
        played = PathOf("played.wav");
        // PlayOnce reads its result back from this same path, so the device and the member have to
        // name one file.
        sound::SetSoundDevicesForTests({ sound::FileSoundDeviceEntry(played) });
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.name = "Show.DSQ";
        info.tracks = 2;
        info.rate = 44100;
        show = CreateProjekt(&info, 0);
        ASSERT_NE(show, nullptr);
    }

    // The slideshow goes first, while the effects, audio and editing services are still
    // registered, and the base fixture goes last. googletest calls this even after a failed ASSERT
    // in SetUp, in which case show can still be null.
    void TearDown() override
    {
        EndPlaybackAndFreeShow(show);
        SetImmObjectStart(savedImmObjectStart);
        InstallAudioEffectsService(false);
        RegisterAudioService(nullptr);
        RegisterEditingService(nullptr);
        RunTimeOptionWord() = savedOptions;
        PlaybackTest::TearDown();
    }

    // Writes a stereo tone of the given length and places it in the slideshow. The two channels
    // carry different frequencies, so a swap of left and right would show in the comparisons. A
    // function that returns a value cannot use ASSERT, so callers have to check the result for
    // null themselves.
    PlayListEntry* DropTone(int32_t frames)
    {
        wave = PathOf("tone.wav");
        // The "s" behind the number makes sox count samples instead of seconds: 20000 gives a tone
        // of exactly 20000 frames.
        EXPECT_EQ(RunProgram({ "sox", "-r", "44100", "-c", "2", "-n", "-b", "16", wave, "synth",
                      std::to_string(frames) + "s", "sine", "440", "sine", "1250", "vol", "0.6" }),
            0);
        PlayListEntry* e = InsertFileAtPosition(wave, wave.c_str(), 1, 0, show, kInsertAll, true, 0, 1);
        EXPECT_NE(e, nullptr);
        return e;
    }

    // Plays [0, frames) once through the file device; what it wrote.
    std::vector<int16_t> PlayOnce(int32_t frames)
    {
        show->markedRange.start = 0;
        show->markedRange.end = frames;
        // The flag is added to the word and stays set, so a slideshow played here once keeps it
        // for later playbacks.
        show->playbackWord |= kPlayFlagOnce;
        show->arrangerMode = 1;
        EXPECT_EQ(StartProjektPlayback(show, 0), 1);
        RunToEnd();
        EXPECT_EQ(ThePlaybackState().playing, 0);
        // The playback units are closed and the pending messages delivered before the file is
        // read, so the samples are not taken from a file that is still being written.
        CloseAllPlaybackUnits();
        Deliver();
        return SoxRaw(played);
    }

    // The solo track as the mixer plays it (the headroom shift applied).
    std::vector<int16_t> Solo(const PlayListEntry& e, int32_t frames)
    {
        // A volumeChoice of 1 or 2 shifts each sample right by that many bits, and other values
        // leave it alone. With 2, a source sample of 10000 is expected as 2500. Comparing against
        // the unshifted source would make a correct mix look too quiet.
        int32_t const shift = show->volumeChoice == 1 || show->volumeChoice == 2 ? show->volumeChoice : 0;
        std::vector<int16_t> const source = SoxRaw(wave);
        // Frames the object does not cover stay zero, which stands for silence.
        std::vector<int16_t> mix(size_t(2 * frames), 0);
        // Frame t of the slideshow is frame t - start + sourceStart of the source, and each frame
        // is two interleaved samples. With start 100 and sourceStart 20, frame 105 reads source
        // frame 25, which is samples 50 and 51. The smaller of frames and the object's end keeps
        // the writes inside mix.
        for (int32_t t = e.start; t < std::min(frames, e.end); ++t)
            for (int c = 0; c < 2; ++c)
                mix[size_t(2 * t + c)] = int16_t(source[size_t(2 * (t - e.start + e.sourceStart) + c)] >> shift);
        return mix;
    }

    // The largest difference of `heard` from half of `solo` over frames [from, to).
    static int WorstAgainstHalf(const std::vector<int16_t>& heard, const std::vector<int16_t>& solo, int32_t from,
        int32_t to)
    {
        // The bounds are frames and are doubled into sample indices, so both vectors need at least
        // 2 * to samples; callers compare the sizes first. A solo sample of 10001 halves to
        // 5000.5, which rounds to the even 5000, so a heard 5001 counts as a difference of 1, the
        // most the tests allow.
        int worst = 0;
        for (int32_t i = 2 * from; i < 2 * to; ++i)
            worst = std::max(worst, int(std::abs(heard[size_t(i)] - std::nearbyint(solo[size_t(i)] * 0.5))));
        return worst;
    }

    // Declared ahead of the requesters and so destroyed after them. Both outlive TearDown, which
    // still takes graphs down.
    Lv2TestFolder folder;
    ui::ScriptedRequesters requesters;
    ProjektInfo* show = nullptr;
    std::string wave;
    std::string played;
    int32_t savedOptions = 0;
    int savedImmObjectStart = 0;
};

TEST_F(PlugInPlaybackTest, AmplifierOnTrackOnePlaysTheSoloTrackAtHalfLevel)
{
    int32_t const frames = 30000;
    PlayListEntry* e = DropTone(frames);
    ASSERT_NE(e, nullptr);
    SampleInfo& track = *FindTrackOfEntry(e);
    TrackMixSettings& mix = TrackMix(track);
    FilterGraph* graph = CreatePlugInGraph(Slot(mix.graphRef), show, kGraphRealtime, kGraphTrack);
    ASSERT_NE(graph, nullptr);
    InsertAmplifier(graph, kHalfGainDb);
    // A graph in the slot is not enough: without this flag the track plays dry, as the second half
    // of the test shows.
    mix.flags |= kTrackMixGraphOn;

    std::vector<int16_t> const heard = PlayOnce(frames);
    std::vector<int16_t> const solo = Solo(*e, frames);
    ASSERT_GE(heard.size(), solo.size());
    // The comparison starts at frame 8192 and says nothing about the frames before it. The object
    // test below is the one that checks from frame 0.
    EXPECT_LE(WorstAgainstHalf(heard, solo, 8192, frames), 1);
    EXPECT_FALSE(graph->running) << "stopped with playback";
    EXPECT_FALSE(PlugInGraphsPlaying());

    // Switched off, the track plays as it is.
    mix.flags &= ~kTrackMixGraphOn;
    std::vector<int16_t> const plain = PlayOnce(frames);
    // With the graph switched off there is no gain and no rounding, so the samples have to match
    // exactly. The offset is doubled because the vectors hold interleaved stereo.
    EXPECT_TRUE(std::equal(solo.begin() + 2 * 8192, solo.end(), plain.begin() + 2 * 8192));
    EXPECT_TRUE(requesters.Shown().empty());
}

TEST_F(PlugInPlaybackTest, AGraphAPushFindsStoppedStartsAndThatBufferPassesUnprocessed)
{
    // The graph lives in a local slot that no mix setting refers to, so nothing but the pushes
    // below can start it.
    FilterGraph* graph = nullptr;
    CreatePlugInGraph(&graph, show, kGraphRealtime, kGraphMaster);
    InsertAmplifier(graph, kHalfGainDb);
    ASSERT_FALSE(graph->running);
    std::vector<int16_t> buffer(2048, 10000);
    // The length is passed in bytes: 2048 samples of two bytes are 4096 bytes, or 1024 stereo
    // frames. The graph works in place, so the same buffer holds the result.
    SendBufferToPlugInGraph(buffer.data(), int(buffer.size() * 2), graph);
    EXPECT_TRUE(graph->running);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](int16_t v) { return v == 10000; }));
    SendBufferToPlugInGraph(buffer.data(), int(buffer.size() * 2), graph);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](int16_t v) { return std::abs(v - 5000) <= 1; }));
    // A pointer that is no graph (destroyed) is never entered.
    FilterGraph* gone = graph;
    // Destruction gets the address of graph, while gone keeps the old pointer value. That value
    // may only be handed to the push, which has to recognise it as no live graph; reading through
    // it here would touch freed memory.
    DestroyPlugInGraph(&graph, true);
    std::fill(buffer.begin(), buffer.end(), int16_t(10000));
    SendBufferToPlugInGraph(buffer.data(), int(buffer.size() * 2), gone);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](int16_t v) { return v == 10000; }));
}

TEST_F(PlugInPlaybackTest, AnObjectGraphStartsOnItsFirstBlockAndProcessesIt)
{
    int32_t const frames = 20000;
    PlayListEntry* e = DropTone(frames);
    ASSERT_NE(e, nullptr);
    // An object's graph is created with the object's source project as its owner, not with the
    // slideshow, although starting and stopping the slideshow's graphs reaches it.
    FilterGraph* graph = CreatePlugInGraph(Slot(e->plugInGraph), e->sourceProjekt, kGraphRealtime, kGraphObject);
    ASSERT_NE(graph, nullptr);
    InsertAmplifier(graph, kHalfGainDb);

    SetImmObjectStart(1);
    StartPlugInGraphs(show);
    EXPECT_TRUE(graph->running) << "started with playback";
    StopPlugInGraphs(show);
    EXPECT_FALSE(graph->running);

    // The setting stays at 0 for the playback below, so there the graph is started by the object's
    // first block. TearDown restores the earlier value.
    SetImmObjectStart(0);
    StartPlugInGraphs(show);
    EXPECT_FALSE(graph->running) << "waits for its object";
    StopPlugInGraphs(show);

    std::vector<int16_t> const heard = PlayOnce(frames);
    std::vector<int16_t> const solo = Solo(*e, frames);
    ASSERT_GE(heard.size(), solo.size());
    EXPECT_LE(WorstAgainstHalf(heard, solo, 0, frames), 1) << "the first block is processed too";
    // Half of silence is silence, so the comparison above would also pass on an empty tone. Sample
    // 1000, the left channel of frame 500, has to be clearly audible.
    EXPECT_GT(std::abs(solo[1000]), 100);
}

TEST_F(PlugInPlaybackTest, InsertSlotBSwitchedOffIsNotStarted)
{
    MasterMixSettings& master = MasterMix(*show);
    FilterGraph* a = CreatePlugInGraph(Slot(master.graphRefs[kInsertSlotA]), show, kGraphRealtime, kGraphInsertA);
    FilterGraph* b = CreatePlugInGraph(Slot(master.graphRefs[kInsertSlotB]), show, kGraphRealtime, kGraphInsertB);
    InsertAmplifier(a, -3.0f);
    InsertAmplifier(b, -3.0f);
    // These two bits mean off, so a slot is active while its bit is clear. Both are set explicitly
    // here, so the result does not depend on the flags of a new slideshow.
    master.flags |= kMasterSlotBOff;
    master.flags &= ~kMasterSlotAOff;
    EXPECT_TRUE(IsMasterFxSlotActive(0, &master));
    EXPECT_FALSE(IsMasterFxSlotActive(1, &master));
    StartPlugInGraphs(show);
    EXPECT_TRUE(a->running);
    EXPECT_FALSE(b->running);
    StopPlugInGraphs(show);
    EXPECT_FALSE(a->running);
    // A wave project's graphs are neither started nor stopped.
    FilterGraph* waveGraph = nullptr;
    ProjektInfo* source = nullptr;
    PlayListEntry* e = DropTone(5000);
    ASSERT_NE(e, nullptr);
    // The dropped object refers to the project of its wave file, which has tracks and mix settings
    // of its own. That makes it a wave project to try without loading one separately.
    source = e->sourceProjekt;
    SampleInfo* first = FirstTrack(source);
    waveGraph = CreatePlugInGraph(Slot(TrackMix(*first).graphRef), source, kGraphRealtime, kGraphTrack);
    InsertAmplifier(waveGraph, -3.0f);
    StartPlugInGraphs(source);
    EXPECT_FALSE(waveGraph->running);
    // The graph is destroyed through the slot it was created in, while the project that holds this
    // slot is still open.
    DestroyPlugInGraph(Slot(TrackMix(*first).graphRef), true);
}

TEST_F(PlugInPlaybackTest, InsertingAndRemovingTwoHundredTimesWhileBuffersArePushedReportsNothing)
{
    int32_t const frames = 200000;
    PlayListEntry* e = DropTone(frames);
    ASSERT_NE(e, nullptr);
    SampleInfo& track = *FindTrackOfEntry(e);
    TrackMixSettings& mix = TrackMix(track);
    FilterGraph* graph = CreatePlugInGraph(Slot(mix.graphRef), show, kGraphRealtime, kGraphTrack);
    ASSERT_NE(graph, nullptr);
    InsertAmplifier(graph, kHalfGainDb);
    mix.flags |= kTrackMixGraphOn;
    show->markedRange.start = 0;
    show->markedRange.end = frames;
    show->arrangerMode = 1;
    ASSERT_EQ(StartProjektPlayback(show, 0), 1);

    // The refill thread's pushes through the track's slot.
    std::atomic<bool> stop { false };
    std::atomic<int> pushes { 0 };
    // Pushes without pause, so that insertions and removals in the editor meet buffers in
    // progress. The samples are processed in place again and again and sink from 3000 towards
    // zero; their values do not matter, only that the graph is entered. The slot is read anew for
    // each push, and stop and pushes are atomic because both threads use them.
    std::thread refill([&] {
        std::vector<int16_t> buffer(2 * 1024, 3000);
        while (!stop.load()) {
            SendBufferToPlugInGraph(buffer.data(), int(buffer.size() * 2), mix.graphRef);
            ++pushes;
        }
    });

    CDirectEdDlg editor(nullptr, Slot(mix.graphRef));
    editor.show();
    QListWidget* installed = editor.InstalledList();
    int ampRow = -1;
    // List rows count from 0 and registry positions from 1, so row i shows the plug-in at position
    // i + 1.
    for (int i = 0; i < installed->count(); ++i)
        if (RegisteredPlugInAt(i + 1)->uri == kAmpUri)
            ampRow = i;
    ASSERT_GE(ampRow, 0);
    QListWidget* active = editor.ActiveList();
    // The row is scrolled into view before its rectangle is taken, since the mouse events go to
    // viewport coordinates and would miss a row outside it. The point is computed once and serves
    // all two hundred rounds, so the installed list must not scroll in between.
    installed->scrollToItem(installed->item(ampRow));
    QPoint const at = installed->visualItemRect(installed->item(ampRow)).center();
    for (int i = 0; i < 200; ++i) {
        QTest::mouseClick(installed->viewport(), Qt::LeftButton, {}, at);
        // The double click adds a second amplifier behind the one inserted at the start, so the
        // count goes from one to two in each round and back to one after Delete.
        QTest::mouseDClick(installed->viewport(), Qt::LeftButton, {}, at);
        ASSERT_EQ(NodeCount(graph), 2);
        // The new plug-in's properties are closed while its node still exists; after the Delete
        // key there is no nodes[1] to close them for.
        ClosePlugInProperties(graph->nodes[1].get());
        // The Delete key is handled by the list of active plug-ins, so that list takes the focus
        // back after the clicks in the other one.
        active->setFocus();
        QTest::keyClick(active, Qt::Key_Delete);
        ASSERT_EQ(NodeCount(graph), 1);
        // Runs in rounds 0, 20, 40 and so on up to 180, ten times in all, so the playback goes on
        // during the editing.
        if (i % 20 == 0)
            Tick();
    }
    // The flag has to be set before the join, which would otherwise wait forever on the endless
    // loop. The thread is gone before playback stops.
    stop = true;
    refill.join();
    // Without at least one push the edits would have run against nothing, and the test would pass
    // without having tried its case.
    EXPECT_GT(pushes.load(), 0);
    StopPlayback();
    Deliver();
    EXPECT_TRUE(requesters.Shown().empty()) << requesters.Shown().front().text;
}

TEST_F(PlugInPlaybackTest, GraphsOfATrackTheMasterAndAnObjectSurviveASaveALoadAndASave)
{
    // The two saved files are compared byte by byte further down, so the time of saving must not
    // make a difference between them.
    FrozenClock clock;
    int32_t const frames = 20000;
    PlayListEntry* e = DropTone(frames);
    ASSERT_NE(e, nullptr);
    SampleInfo& track = *FindTrackOfEntry(e);
    int32_t const trackIndex = track.trackNumber;
    FilterGraph* trackGraph = CreatePlugInGraph(Slot(TrackMix(track).graphRef), show, kGraphRealtime, kGraphTrack);
    InsertAmplifier(trackGraph, kHalfGainDb);
    TrackMix(track).flags |= kTrackMixGraphOn;
    MasterMixSettings& master = MasterMix(*show);
    FilterGraph* masterGraph
        = CreatePlugInGraph(Slot(master.graphRefs[kMasterGraphSlot]), show, kGraphRealtime, kGraphMaster);
    // Each graph in this test gets gains of its own, so a graph that comes back in the wrong slot,
    // or two plug-ins in the wrong order, show up as a wrong value after the load.
    InsertAmplifier(masterGraph, -2.5f);
    InsertAmplifier(masterGraph, -1.25f);
    FilterGraph* objectGraph = CreatePlugInGraph(Slot(e->plugInGraph), e->sourceProjekt, kGraphRealtime, kGraphObject);
    InsertAmplifier(objectGraph, -3.75f);
    // Insert slot A holds a graph and is on, slot B holds one and is off.
    FilterGraph* slotA = CreatePlugInGraph(Slot(master.graphRefs[kInsertSlotA]), show, kGraphRealtime, kGraphInsertA);
    InsertAmplifier(slotA, -4.5f);
    FilterGraph* slotB = CreatePlugInGraph(Slot(master.graphRefs[kInsertSlotB]), show, kGraphRealtime, kGraphInsertB);
    InsertAmplifier(slotB, -5.5f);
    // Clears the off bit of slot A and sets that of slot B in one step, leaving the other flags as
    // they were.
    master.flags = (master.flags & ~kMasterSlotAOff) | kMasterSlotBOff;
    // The mixer follows the new graphs, as it does after every slot change
    // and after a load.
    UpdateMixerFromProjekt(show);
    std::vector<int16_t> const dry = PlayOnce(frames);
    // The master graph switched on is heard: -3.75 dB quieter.
    master.flags |= kMasterGraphOn;
    // Taken after the last change to the flags, as the state the loaded slideshow has to come back
    // with.
    uint32_t const switches = master.flags;
    std::vector<int16_t> const heard = PlayOnce(frames);
    // Equal lengths first: otherwise a shorter recording would also count as different and hide a
    // master graph that does nothing.
    ASSERT_EQ(heard.size(), dry.size());
    EXPECT_NE(heard, dry);

    std::filesystem::path const first = PathOf("first.dsq"), second = PathOf("second.dsq");
    ASSERT_EQ(SaveProjektFile(show, first.string(), 0, 0), 1);
    std::snprintf(show->name, sizeof show->name, "%s", "before.dsq");
    ProjektInfo* loaded = LoadProjekt(first.string(), 0, false);
    ASSERT_NE(loaded, nullptr);
    // The loaded slideshow's document goes before the engine does.
    struct CloseLoaded {
        ProjektInfo* project;
        // Runs on an early return from a failed ASSERT as well. The change counter is cleared so
        // that the close finds nothing left to save, and playback stops before the project goes.
        ~CloseLoaded()
        {
            StopPlayback();
            project->changeCounter = 0;
            CloseProjekt(project);
        }
    } const closeLoaded { loaded };
    SampleInfo& loadedTrack = *TrackAt(loaded, trackIndex);
    auto* loadedTrackGraph = static_cast<FilterGraph*>(TrackMix(loadedTrack).graphRef);
    // The slot holds an untyped pointer, so it is checked against the live graphs before anything
    // is read through it.
    ASSERT_TRUE(IsLiveGraph(loadedTrackGraph));
    EXPECT_EQ(loadedTrackGraph->kind, kGraphTrack);
    EXPECT_FLOAT_EQ(AmplifierGain(loadedTrackGraph), kHalfGainDb);
    ASSERT_NE(loaded->masterMixSettings, nullptr);
    auto* loadedMaster = static_cast<FilterGraph*>(MasterMix(*loaded).graphRefs[kMasterGraphSlot]);
    ASSERT_TRUE(IsLiveGraph(loadedMaster));
    ASSERT_EQ(NodeCount(loadedMaster), 2);
    EXPECT_FLOAT_EQ(AmplifierGain(loadedMaster, 0), -2.5f);
    EXPECT_FLOAT_EQ(AmplifierGain(loadedMaster, 1), -1.25f);
    PlayListEntry* loadedObject = FirstTrackEntry(&loadedTrack);
    ASSERT_NE(loadedObject, nullptr);
    auto* loadedObjectGraph = static_cast<FilterGraph*>(loadedObject->plugInGraph);
    ASSERT_TRUE(IsLiveGraph(loadedObjectGraph));
    EXPECT_EQ(loadedObjectGraph->kind, kGraphObject);
    EXPECT_FLOAT_EQ(AmplifierGain(loadedObjectGraph), -3.75f);
    // Every slot comes back switched as it was saved.
    EXPECT_EQ(MasterMix(*loaded).flags, switches);
    EXPECT_TRUE(TrackMix(loadedTrack).flags & kTrackMixGraphOn);
    EXPECT_TRUE(IsMasterFxSlotActive(0, &MasterMix(*loaded)));
    EXPECT_FALSE(IsMasterFxSlotActive(1, &MasterMix(*loaded)));
    EXPECT_FLOAT_EQ(AmplifierGain(LiveGraphIn(&MasterMix(*loaded).graphRefs[kInsertSlotA])), -4.5f);
    EXPECT_FLOAT_EQ(AmplifierGain(LiveGraphIn(&MasterMix(*loaded).graphRefs[kInsertSlotB])), -5.5f);
    EXPECT_EQ(loaded->changeCounter, 0) << "nothing changed since the load";

    std::snprintf(loaded->name, sizeof loaded->name, "%s", "second.dsq");
    ASSERT_EQ(SaveProjektFile(loaded, second.string(), 0, 0), 1);
    std::vector<uint8_t> const a = ReadBytes(first.string()), b = ReadBytes(second.string());
    // The position serves the failure message only. The form with both ends stops at the shorter
    // file: if the second file is the first one cut off, it gives the second file's size.
    auto const differ = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    EXPECT_TRUE(a == b) << a.size() << " and " << b.size() << " bytes, first difference at "
                        << (differ.first - a.begin());

    // The loaded slideshow plays as the one it was saved from.
    ProjektInfo* original = show;
    // PlayOnce plays whatever show points to, so the loaded slideshow takes its place for one
    // playback. It is put back at once because TearDown frees show, while closeLoaded closes the
    // loaded one.
    show = loaded;
    std::vector<int16_t> const again = PlayOnce(frames);
    show = original;
    EXPECT_EQ(again, heard) << "the master graph plays after the load as before the save";
    EXPECT_NE(again, dry);
    EXPECT_TRUE(requesters.Shown().empty()) << requesters.Shown().front().text;
}

} // namespace vistrel::testing

namespace vistrel::testing {

TEST_F(PlugInPlaybackTest, ATrackGraphComesBackWithUndoAndRedoOfAddedAndRemovedTracks)
{
    // The members are initialised before the constructor's body runs, so they hold the old
    // settings and not the new ones. The destructor restores them on a failed ASSERT too.
    struct UndoOn {
        int32_t const options = Settings().UndoOptions;
        int32_t const depth = Settings().UndoDepth;
        UndoOn()
        {
            Settings().UndoOptions |= 1;
            Settings().UndoDepth = 10;
        }
        ~UndoOn()
        {
            Settings().UndoOptions = options;
            Settings().UndoDepth = depth;
        }
    } undoOn;
    // Looks the first track up again on each call. Adding, removing, undoing and redoing change
    // the track list, so a reference from before such a step must not be used after it.
    auto firstTrack = [&] { return AsTrack(FirstNode(&show->tracks)); };
    TrackMixSettings& mix = TrackMix(*firstTrack());
    FilterGraph* graph = CreatePlugInGraph(Slot(mix.graphRef), show, kGraphRealtime, kGraphTrack);
    ASSERT_NE(graph, nullptr);
    InsertAmplifier(graph, kHalfGainDb);
    mix.flags |= kTrackMixGraphOn;

    ASSERT_EQ(InsertTracks(show, false, true, false, true, 1), 1);
    ASSERT_EQ(show->trackCount, 3);
    // Track numbers in the marked range count from 0, and the range includes both ends, so this
    // marks the first track alone, the one with the graph.
    show->markedRange.firstTrack = show->markedRange.lastTrack = 0;
    ASSERT_EQ(RemoveTracks(show, true, false, true), 1);
    ASSERT_EQ(show->trackCount, 2);
    EXPECT_EQ(TrackMix(*firstTrack()).graphRef, nullptr) << "the track that had the graph is gone";

    // Each step: the tracks it leaves and whether the first has the graph.
    struct StepCase {
        int32_t (*step)(ProjektInfo*);
        int32_t tracks;
        bool graph;
    };
    // The history has three states: two tracks with the graph, three with it after the insertion,
    // and two without it after the removal. Starting from the last, two undos lead to 3 and 2
    // tracks with the graph, two redos to 3 with it and 2 without, and one more undo to 3 with it
    // again.
    const StepCase steps[] = {
        { UndoProjekt, 3, true },
        { UndoProjekt, 2, true },
        { RedoProjekt, 3, true },
        { RedoProjekt, 2, false },
        { UndoProjekt, 3, true },
    };
    int n = 0;
    for (const StepCase& c : steps) {
        SCOPED_TRACE(n++);
        c.step(show);
        ASSERT_EQ(show->trackCount, c.tracks);
        TrackMixSettings& now = TrackMix(*firstTrack());
        FilterGraph* restored = LiveGraphIn(&now.graphRef);
        // Checks both directions: the graph has to be back where the table says so, and must be
        // absent after the removal is redone.
        ASSERT_EQ(restored != nullptr, c.graph);
        if (!restored)
            continue;
        EXPECT_EQ(restored->slot, Slot(now.graphRef)) << "the track owns the graph it plays";
        EXPECT_NEAR(AmplifierGain(restored), kHalfGainDb, 1e-4);
        EXPECT_TRUE(now.flags & kTrackMixGraphOn);
    }
    EXPECT_TRUE(requesters.Shown().empty());
}

} // namespace vistrel::testing

namespace vistrel::testing {

// A plug-in's own state read from a slideshow is checked before lilv or the
// plug-in sees it: x42's balance keeps one string property; a saved state
// without its "a pset:Preset" statement, one whose string is a number
// literal or a string with a language (the plug-in declares no string
// there), and one that opens more lists than the check lets serd read,
// load the slideshow without the plug-in, a message naming the file, the
// plug-in and what is wrong, and the graph's data kept for the next save.
TEST_F(PlugInPlaybackTest, CraftedOwnStatesLeaveThePlugInOutWithAMessageAndKeepTheirData)
{
    PlayListEntry* e = DropTone(5000);
    ASSERT_NE(e, nullptr);
    SampleInfo& track = *FindTrackOfEntry(e);
    int32_t const trackIndex = track.trackNumber;
    FilterGraph* graph = CreatePlugInGraph(Slot(TrackMix(track).graphRef), show, kGraphRealtime, kGraphTrack);
    int number = 0;
    ASSERT_EQ(FindRegisteredPlugIn(PlugInClsidOfUri(kBalanceUri), number), 0);
    ASSERT_EQ(InsertPlugIn(graph, -1, number - 2), 0);
    // RegisteredPlugInAt takes the number less one, where the insertion above takes it less two.
    // The name is looked up now because each message has to contain it.
    std::string const name = RegisteredPlugInAt(number - 1)->name;
    TrackMix(track).flags |= kTrackMixGraphOn;
    std::string const saved = PathOf("saved.dsq");
    ASSERT_EQ(SaveProjektFile(show, saved, 0, 0), 1);
    std::vector<uint8_t> const bytes = ReadBytes(saved);
    // Built from both ends of the vector, so zero bytes in the file do not cut the text short, and
    // an offset in the text is an offset in the file.
    std::string const text(bytes.begin(), bytes.end());

    // Each case blanks or replaces a part of the state text with as many
    // bytes, so that every length in the file stays right.
    size_t const preset = text.find("a pset:Preset");
    ASSERT_NE(preset, std::string::npos);
    size_t const property = text.find(std::string("<") + kBalanceUri + "#state>");
    ASSERT_NE(property, std::string::npos);
    // The property's value is a string in triple quotes. open is the first byte of the opening
    // quotes and close the first of the closing ones, so close + 3 - open spans the whole literal
    // with its quotes: with open at 100 and close at 180, 83 bytes.
    size_t const open = text.find("\"\"\"", property);
    size_t const close = text.find("\"\"\"", open + 3);
    ASSERT_NE(close, std::string::npos);
    struct CraftCase {
        const char* what;
        size_t at;
        size_t length;
        std::string with;
        const char* reason;
    };
    const CraftCase cases[] = {
        { "no preset statement", preset, std::string("a pset:Preset ;").size(), "", "no subject is a preset" },
        { "a number for a string", open, close + 3 - open, "12", "holds a value of type" },
        { "a string with a language for a plain one", open, close + 3 - open, "\"x\"@en",
            "holds a string with a language tag where the plug-in keeps a string" },
        { "lists nested past the limit", open, close + 3 - open, std::string(close + 3 - open, '('),
            "lists or blank nodes nested more than 64 deep" },
    };
    ASSERT_GT(close + 3 - open, 64u) << "the string is long enough to hold more than 64 list openings";
    for (const CraftCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string crafted = text;
        // The replacement is filled up with spaces, which Turtle skips between tokens: "12" in
        // place of an 83-byte literal gets 81 of them. It must not be longer than the part it
        // replaces, or the unsigned subtraction would wrap round.
        crafted.replace(c.at, c.length, c.with + std::string(c.length - c.with.size(), ' '));
        // The case's index comes from its address in the table, so c has to be a reference to the
        // element and not a copy. The files are crafted-0.dsq to crafted-3.dsq.
        std::string const path = PathOf(std::string("crafted-") + std::to_string(&c - cases) + ".dsq");
        {
            // The block ends the stream's life, so the file is written out and closed before it is
            // loaded. Binary mode keeps the bytes as they are.
            std::ofstream out(path, std::ios::binary);
            out << crafted;
        }
        // Messages add up over the cases, so each case counts from here and expects exactly one
        // more.
        size_t const before = requesters.Shown().size();
        ProjektInfo* loaded = LoadProjekt(path, 0, false);
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(requesters.Shown().size(), before + 1);
        std::string const message = requesters.Shown().back().text;
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find("\"" + name + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_EQ(LiveGraphIn(&TrackMix(*TrackAt(loaded, trackIndex)).graphRef), nullptr);
        // A save writes the graph's data back as the file held it.
        std::string const again = PathOf("again.dsq");
        std::snprintf(loaded->name, sizeof loaded->name, "%s", "again.dsq");
        ASSERT_EQ(SaveProjektFile(loaded, again, 0, 0), 1);
        std::vector<uint8_t> const written = ReadBytes(again);
        // Offsets found in the original text also hold in the crafted one, since each change keeps
        // the length. The piece looked for runs from 200 bytes before the property to the end of
        // its value, so it includes the altered value in the last three cases.
        std::string const chunk = crafted.substr(property - 200, close + 3 - property + 200);
        EXPECT_NE(std::string(written.begin(), written.end()).find(chunk), std::string::npos);
        StopPlayback();
        // Each case closes its own slideshow before the next one loads. With the change counter at
        // zero the close has nothing to save.
        loaded->changeCounter = 0;
        CloseProjekt(loaded);
    }
}

} // namespace vistrel::testing
