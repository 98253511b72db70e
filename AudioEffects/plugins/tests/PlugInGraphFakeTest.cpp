// Plug-in graphs on a fake backend: the primer, the synchronous-delivery
// check, type conflicts, solo and mute, force-mono and the registry's order,
// hiding and short names.

#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/GraphData.h"
#include "AudioEffects/plugins/GraphSource.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "FakePlugInBackend.h"
#include "engine/services/AudioService.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/win/Profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace vistrel;
using namespace vistrel::testing;

namespace {

// Reports playback as running even after StopPlayback, so the host finds something to stop every
// time it asks. The counter then tells how often it really called for a stop.
class PlayingAudio final : public AudioService {
public:
    int stops = 0;
    bool IsPlaying() override { return true; }
    void StopPlayback() override { ++stops; }
};

// googletest builds a new fixture object for each test, so the backend, the audio service, the
// recorded requesters and the graph start afresh. The host keeps pointers to the first two, which
// is why SetUp and TearDown have to run as a pair.
class FakeGraph : public ::testing::Test {
protected:
    // The backend goes in first and the host is exited after that, so the graph created last is
    // built on a host started with this backend. InitPlugInHost is not called here: creating the
    // graph is enough to get a working plug-in list.
    void SetUp() override
    {
        // The two numbers are inputs and outputs: "Sum" takes two channels and gives one. Sorted
        // by name the list is Mono, Pass, Splitter, Sum, at registry positions 1 to 4.
        backend.plugins = {
            {"urn:fake:pass", "Pass", 2, 2, FakeBehaviour::Pass},
            {"urn:fake:mono", "Mono", 1, 1, FakeBehaviour::Pass},
            {"urn:fake:splitter", "Splitter", 1, 2, FakeBehaviour::Pass},
            {"urn:fake:sum", "Sum", 2, 1, FakeBehaviour::Pass},
        };
        SetPlugInBackend(&backend);
        ExitPlugInHost();
        RegisterAudioService(&audio);
        CreatePlugInGraph(&slot, nullptr, kGraphRealtime, kGraphMaster);
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use the
        // slot without checking it. TearDown still runs.
        ASSERT_NE(slot, nullptr);
    }

    // The graph goes first, while the backend and the audio service it works with are still
    // registered. Both are members of the fixture, so their registrations must be cleared before
    // the fixture is destroyed, or the host would keep dangling pointers.
    void TearDown() override
    {
        DestroyPlugInGraph(&slot, true);
        ExitPlugInHost();
        RegisterAudioService(nullptr);
        SetPlugInBackend(nullptr);
    }

    // Inserts the registered plug-in named `name` at the end of the chain;
    // `fits`: the chain has a place for it (else the insertion fails).
    void Insert(const std::string& name, bool fits = true)
    {
        // The count is one more than the highest position that has a name, hence the loop from 1
        // to count - 1.
        int count = 0;
        GetPlugInCount(count);
        for (int position = 1; position < count; ++position) {
            std::string found;
            GetRegisteredPlugInName(position, found);
            if (found == name) {
                // InsertPlugIn takes the index of the node to insert after, -1 for an empty chain,
                // and a plug-in number counted from 0, where the registry counts from 1. The first
                // Insert("Pass") finds position 2 and so calls InsertPlugIn(slot, -1, 1). A failed
                // ASSERT leaves this helper but not the calling test.
                ASSERT_EQ(InsertPlugIn(slot, NodeCount(slot) - 1, position - 1) == 0, fits) << name;
                return;
            }
        }
        FAIL() << name << " is not registered";
    }

    // Gives 100, 101, 102 and so on. Each sample differs from its neighbours and none is zero, so
    // a comparison notices silence, a shift by a sample and a changed gain alike. Even the largest
    // ramp used here, up to 1123, can be tripled without leaving the 16-bit range.
    static std::vector<int16_t> Ramp(size_t values)
    {
        std::vector<int16_t> buffer(values);
        for (size_t i = 0; i < values; ++i)
            buffer[i] = int16_t(100 + i);
        return buffer;
    }

    FakePlugInBackend backend;
    PlayingAudio audio;
    ui::ScriptedRequesters requesters;
    FilterGraph* slot = nullptr;
};

// Follows the primer through its three occasions: the start of a run, a failed push followed by a
// large buffer, and a failed push followed by a small one. The frames the fake logs tell how much
// was primed, and the samples tell whether the caller's buffer was processed.
TEST_F(FakeGraph, FirstPushAfterARunIsASilentPrimerAndLeavesTheBufferUnprocessed)
{
    Insert("Pass");
    // The fake uses control 0 as a gain. At 2.0 a processed sample is twice its ramp value, so it
    // cannot be mistaken for one passed through untouched.
    slot->nodes[0]->SetControlValue(0, 2.0f);
    ASSERT_EQ(RunPlugInGraph(slot), 0);
    // The run's own push: 1000 bytes of silence, four bytes a stereo frame.
    const FakeLog& log = backend.logs["urn:fake:pass"];
    EXPECT_EQ(log.frames, 250);
    EXPECT_TRUE(log.onlySilence);
    EXPECT_EQ(slot->checkState, kCheckMatched);

    std::vector<int16_t> buffer = Ramp(512);
    // The size is passed in bytes: 512 values are 1024 bytes, or 256 stereo frames. The run has
    // primed the graph already, so this push is processed at once.
    EXPECT_EQ(PushPlugInGraph(slot, buffer.data(), int(buffer.size() * 2)), 0);
    EXPECT_EQ(buffer[0], 200);
    EXPECT_EQ(buffer[511], 2 * (100 + 511));

    // A failed push makes the next one prime again, with min(bytes, 1000) bytes.
    backend.Find("urn:fake:pass")->behaviour = FakeBehaviour::Fail;
    std::vector<int16_t> failed = Ramp(512);
    // An error is a negative result, and the caller's samples must survive it: the buffer still
    // equals the ramp.
    EXPECT_LT(PushPlugInGraph(slot, failed.data(), int(failed.size() * 2)), 0);
    EXPECT_EQ(failed, Ramp(512));
    backend.Find("urn:fake:pass")->behaviour = FakeBehaviour::Pass;
    // Taken after the failed push, so that whatever the push logged does not enter the difference.
    int64_t before = log.frames;
    std::vector<int16_t> large = Ramp(1024);
    // The buffer has 2048 bytes, so the primer is capped at 1000 bytes, which is 250 frames. The
    // push reports success although the buffer comes back unprocessed, and its own 512 frames
    // never reach the plug-in.
    EXPECT_EQ(PushPlugInGraph(slot, large.data(), int(large.size() * 2)), 0);
    EXPECT_EQ(large, Ramp(1024));
    EXPECT_EQ(log.frames - before, 250);
    // The primer is spent, so the same buffer, still a plain ramp, is now doubled: 100 becomes
    // 200.
    EXPECT_EQ(PushPlugInGraph(slot, large.data(), int(large.size() * 2)), 0);
    EXPECT_EQ(large[0], 200);

    backend.Find("urn:fake:pass")->behaviour = FakeBehaviour::Fail;
    EXPECT_LT(PushPlugInGraph(slot, failed.data(), int(failed.size() * 2)), 0);
    backend.Find("urn:fake:pass")->behaviour = FakeBehaviour::Pass;
    before = log.frames;
    // 200 values are 400 bytes, below the cap of 1000, so the primer is as long as the buffer: 400
    // / 4 = 100 frames.
    std::vector<int16_t> small = Ramp(200);
    EXPECT_EQ(PushPlugInGraph(slot, small.data(), int(small.size() * 2)), 0);
    EXPECT_EQ(small, Ramp(200));
    EXPECT_EQ(log.frames - before, 100);
    EXPECT_EQ(PushPlugInGraph(slot, small.data(), int(small.size() * 2)), 0);
    EXPECT_EQ(small[0], 200);

    // A graph that does not run passes the audio unprocessed.
    StopPlugInGraph(slot);
    std::vector<int16_t> stopped = Ramp(64);
    // The result 1 sets a stopped graph apart from a processed or primed push, which gives 0, and
    // from a failed one, which is negative.
    EXPECT_EQ(PushPlugInGraph(slot, stopped.data(), int(stopped.size() * 2)), 1);
    EXPECT_EQ(stopped, Ramp(64));
    // The failed pushes above are reported by their result alone and must not raise a message.
    EXPECT_TRUE(requesters.Shown().empty());
}

// Each case gets its two checks from two calls: RunPlugInGraph pushes the silent primer, which
// makes the first, and the explicit push makes the second. The playback stop and the message may
// come only with the second.
TEST_F(FakeGraph, SecondFailedCheckOfARunStopsPlaybackWithItsMessage)
{
    struct Case {
        FakeBehaviour behaviour;
        int state;
        const char* message;
    };
    // A plug-in that drops its output leaves the check pending, while one that shortens it makes
    // the check differ. Each outcome has its own message.
    for (const Case& c : {Case{FakeBehaviour::Drop, kCheckPending, "Used Plug-Ins do not support synced operation!"},
             Case{FakeBehaviour::Shorten, kCheckDiffered, "Used Plug-Ins are not suitable for realtime processing!"}}) {
        // Both cases use the same graph, so the node of the previous case has to go first. In the
        // first round the chain is empty and there is nothing to remove.
        RemoveAllPlugIns(slot);
        Insert("Pass");
        backend.Find("urn:fake:pass")->behaviour = c.behaviour;
        audio.stops = 0;
        // The requesters collect messages over the whole test, so each case counts from here. The
        // second case starts with the message of the first already recorded.
        size_t const before = requesters.Shown().size();
        ASSERT_EQ(RunPlugInGraph(slot), 0);
        EXPECT_EQ(slot->checkState, c.state);
        EXPECT_EQ(audio.stops, 0) << "the first failed check of a run is passed over";
        EXPECT_EQ(requesters.Shown().size(), before);

        std::vector<int16_t> buffer = Ramp(512);
        // The result is not looked at: what matters is that this is the second check of the run.
        PushPlugInGraph(slot, buffer.data(), int(buffer.size() * 2));
        EXPECT_EQ(slot->checkState, c.state);
        EXPECT_EQ(audio.stops, 1);
        std::vector<ui::ShownRequest> const shown = requesters.Shown();
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_EQ(shown.back().text, c.message);
        // Ends the run, so that the next case starts a new one, whose first failed check is passed
        // over again.
        StopPlugInGraph(slot);
    }
}

// Takes the chain through three kinds of fit: a plug-in doubled to cover two channels, one refused
// on insertion, and one dropped when the format of the whole chain changes under it.
TEST_F(FakeGraph, TypeConflictsRemoveThePlugInsThatDoNotFit)
{
    // A mono plug-in in a stereo chain runs as two instances.
    Insert("Mono");
    ASSERT_EQ(NodeCount(slot), 1);
    EXPECT_EQ(slot->nodes[0]->instances.size(), 2u);

    // One output where the sink takes two: the sink rejects it, and the
    // insertion fails.
    Insert("Sum", false);
    // The refused plug-in leaves no node behind, and the one inserted before it stays.
    EXPECT_EQ(NodeCount(slot), 1);
    std::vector<ui::ShownRequest> shown = requesters.Shown();
    ASSERT_EQ(shown.size(), 1u);
    // An insertion can have one culprit, so the text is in the singular. The change of format
    // below speaks of "Plug-Ins".
    EXPECT_EQ(shown[0].text, "Type conflict! The causing Plug-In will be removed!");

    // Forced to mono the chain carries one channel: the stereo plug-in's
    // input does not take it.
    Insert("Pass");
    ASSERT_EQ(NodeCount(slot), 2);
    // Changing the format fits the existing nodes anew: "Pass" with its two inputs is removed,
    // while "Mono" stays and drops from two instances to one.
    SetForceMono(slot, true);
    EXPECT_EQ(slot->format.channels, 1);
    ASSERT_EQ(NodeCount(slot), 1);
    EXPECT_EQ(slot->nodes[0]->name, "Mono");
    EXPECT_EQ(slot->nodes[0]->instances.size(), 1u);
    shown = requesters.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "Type conflict! The causing Plug-Ins will be removed!");
}

// Tells by the output level which nodes ran. The same plug-in may stand in the chain several
// times, each node with its own control values and mode.
TEST_F(FakeGraph, SoloMutesTheOthersAndInsertedPlugInsStartMuted)
{
    Insert("Pass");
    Insert("Pass");
    // The gains differ so that the level names the node: a sample of 100 gives 200 through the
    // first alone, 300 through the second alone and 600 through both.
    slot->nodes[0]->SetControlValue(0, 2.0f);
    slot->nodes[1]->SetControlValue(0, 3.0f);
    ToggleSolo(slot, 1);
    EXPECT_EQ(slot->soloState, kSoloActive);
    Insert("Pass");
    EXPECT_EQ(slot->nodes[2]->mode, kPlugInMuted);
    ToggleMute(slot, 0); // only the solo plug-in can be toggled while a solo is on
    EXPECT_EQ(slot->nodes[0]->mode, kPlugInMuted);

    ASSERT_EQ(RunPlugInGraph(slot), 0);
    std::vector<int16_t> buffer = Ramp(64);
    PushPlugInGraph(slot, buffer.data(), int(buffer.size() * 2));
    // 100 * 3: the solo node ran, and the muted ones passed the audio on without changing or
    // silencing it.
    EXPECT_EQ(buffer[0], 300);

    // Removing the solo plug-in ends the solo state, but the mutes it caused stay. The third node
    // moves up to index 1, so both checks below concern nodes that were muted before.
    ASSERT_EQ(RemovePlugIn(slot, 1, true), win::S_OK);
    EXPECT_EQ(slot->soloState, kSoloNormal);
    EXPECT_EQ(slot->nodes[0]->mode, kPlugInMuted);
    EXPECT_EQ(slot->nodes[1]->mode, kPlugInMuted);
    // Two nodes are left, so index 5 is out of range. That fails with a message, and the chain is
    // not touched.
    EXPECT_EQ(RemovePlugIn(slot, 5, true), win::E_FAIL);
    EXPECT_EQ(requesters.Shown().back().text, "Invalid Index!");
}

// Loads the options from graph data into two graphs, since the graph's type decides which of them
// take effect. The realtime graph keeps both, the offline one drops force-mono.
TEST_F(FakeGraph, ForceMonoLeftOnlyLeavesTheRightChannelAsItWas)
{
    Insert("Mono");
    slot->nodes[0]->SetControlValue(0, 2.0f);
    // The left-only option comes with graph data (the editor dialog sets it).
    PersistGraf header;
    // The block gets its full size first because std::copy writes into existing elements. The
    // table is shorter than the block, and the bytes behind it stay zero.
    header.block.resize(64, 0);
    std::vector<uint8_t> bytes = {0xC0, 0x1A, 0xA3, 0x13, 0x0A, 0x2B, 0xD3, 0x11, 0x9A, 0x35, 0xAA, 0xFB, 0xE3, 0xAD,
        0x7A, 0x1A, 12, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xE9, 0xC5, 0x5F, 0x3F, 0x68, 0xD2, 0x11,
        0x9A, 0x34, 0xE5, 0x3A, 0xE9, 0x12, 0x6B, 0x0A};
    std::copy(bytes.begin(), bytes.end(), header.block.begin());
    header.size = 64;
    PersistGraf* entry = nullptr;
    // Each load works on its own copy, freed right after it, so the same header can serve the
    // offline graph further down.
    CopyPersistGraf(entry, &header);
    ASSERT_EQ(LoadGraphFromPersistGraf(entry, kGraphRealtime, slot), win::S_OK);
    FreePersistGraf(entry);
    EXPECT_EQ(slot->options, kGraphForceMono | kGraphLeftOnly);
    EXPECT_EQ(slot->format.channels, 1);

    ASSERT_EQ(RunPlugInGraph(slot), 0);
    std::vector<int16_t> buffer = {100, -7, 300, -9};
    PushPlugInGraph(slot, buffer.data(), int(buffer.size() * 2));
    // The samples are interleaved, left before right. The left ones are doubled, 100 to 200 and
    // 300 to 600, while -7 and -9 stay. The doubling also shows that "Mono" and the gain set
    // before the load are still in the chain.
    EXPECT_EQ(buffer, (std::vector<int16_t>{200, -7, 600, -9}));

    // The same data into an offline graph loses force-mono.
    FilterGraph* offline = nullptr;
    CreatePlugInGraph(&offline, nullptr, kGraphOffline, kGraphOfflineEditor);
    CopyPersistGraf(entry, &header);
    ASSERT_EQ(LoadGraphFromPersistGraf(entry, kGraphOffline, offline), win::S_OK);
    FreePersistGraf(entry);
    EXPECT_EQ(offline->options, kGraphLeftOnly);
    // TearDown knows the slot alone, so this second graph is destroyed here.
    DestroyPlugInGraph(&offline, true);
}

// Does without the fixture, as it needs a plug-in list of its own and no graph. It therefore sets
// and clears the backend itself.
TEST(FakeRegistry, SortsCaseInsensitivelyHidesProfileNamesAndShortensNames)
{
    FakePlugInBackend backend;
    // "Six In" with six inputs and "Analyser" without outputs are not expected in the list. The
    // last name has 126 single bytes and then a two-byte character, which would take up bytes 127
    // and 128.
    backend.plugins = {
        {"urn:b", "beta Reverb", 2, 2},
        {"urn:a1", "Alpha", 2, 2},
        {"urn:too-many", "Six In", 6, 2},
        {"urn:no-out", "Analyser", 1, 0},
        {"urn:a2", "alpha", 1, 1},
        {"urn:log", "Logging", 2, 2},
        {"urn:w", "Waves Renaissance Compressor", 2, 2},
        {"urn:g", "Gamma", 2, 2},
        {"urn:long", std::string(126, 'z') + "\xC3\xA9tude", 2, 2},
    };
    SetPlugInBackend(&backend);
    ExitPlugInHost();
    std::string const ini = ProgramIniPath().string();
    // The keys are written before InitPlugInHost, so that the list is built with them in place.
    // "Logging" is at the same time the switch for the host's log, which is how a plug-in of that
    // name comes to be hidden.
    win::WritePrivateProfileString("DirectX", "Logging", "1", ini.c_str());
    win::WritePrivateProfileString("DirectX", "Gamma", "1", ini.c_str());
    InitPlugInHost();

    std::vector<std::string> names;
    int count = 0;
    GetPlugInCount(count);
    for (int position = 1; position < count; ++position) {
        std::string name;
        ASSERT_EQ(GetRegisteredPlugInName(position, name), win::S_OK);
        names.push_back(name);
    }
    // Names equal but for case keep the order found; "Logging" is a key of
    // the section and so hidden, as "Gamma" is.
    // A name longer than 127 bytes is cut before the character that does not fit whole.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha", "beta Reverb", "Waves Renaissance Compressor",
                         std::string(126, 'z')}));
    std::string name;
    // The last name stands at count - 1, so count itself is the first position out of range.
    EXPECT_EQ(GetRegisteredPlugInName(count, name), win::E_FAIL);
    int number = 0;
    // The number found is one more than the registry position: "beta Reverb" stands at position 3
    // and is reported as 4.
    EXPECT_EQ(FindRegisteredPlugIn(PlugInClsidOfUri("urn:b"), number), 0);
    EXPECT_EQ(number, 4);
    // A hidden plug-in is not found. The number is set to 0 and does not keep the 4 from the call
    // before.
    EXPECT_EQ(FindRegisteredPlugIn(PlugInClsidOfUri("urn:g"), number), 1);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(RegisteredPlugInAt(1)->maker, "Test maker");

    struct Short {
        const char* name;
        const char* shortName;
    };
    // The spaces at the edges of the results count. "Delay Delay" becomes "DLY Delay", so a word
    // is replaced at its first occurrence and not at the second.
    for (const Short& s : {Short{"Waves Renaissance Compressor", " COMP"}, Short{"Simple Delay Plugin", "DLY "},
             Short{"Multi-Tap Delay", "MULT DLY"}, Short{"Delay Delay", "DLY Delay"},
             Short{"Sonic Foundry Acoustics Modeler", "ROOM SIM"}, Short{"Parametric Equalizer", " EQ"}}) {
        std::string shortName;
        ShortenPlugInName(s.name, shortName);
        EXPECT_EQ(shortName, s.shortName) << s.name;
    }

    ExitPlugInHost();
    // A null value deletes the key, so that the profile does not go on hiding these names or
    // logging in later tests.
    win::WritePrivateProfileString("DirectX", "Gamma", nullptr, ini.c_str());
    win::WritePrivateProfileString("DirectX", "Logging", nullptr, ini.c_str());
    SetPlugInBackend(nullptr);
}

} // namespace

namespace {

// Runs the same graph calls with logging off and on, then compares the whole file, so that an
// extra line, a missing one or a change of order shows up.
TEST(FakeLogging, LogFileHoldsTheHostsLinesOnlyWhenLoggingIsOne)
{
    FakePlugInBackend backend;
    backend.plugins = {{"urn:fake:pass", "Pass", 2, 2}, {"urn:fake:broken", "Broken", 2, 2}};
    backend.plugins[1].loads = false;
    SetPlugInBackend(&backend);
    std::string const ini = ProgramIniPath().string();
    std::filesystem::path const log = ProgramFolder() / "AMLog.txt";
    for (const char* logging : {"0", "1"}) {
        // The host is exited before the file is removed, because its exit writes a line itself
        // when logging is on. The setting is changed while no host is running, so the next one
        // starts with it.
        ExitPlugInHost();
        std::filesystem::remove(log);
        win::WritePrivateProfileString("DirectX", "Logging", logging, ini.c_str());
        ui::ScriptedRequesters requesters;
        FilterGraph* graph = nullptr;
        CreatePlugInGraph(&graph, nullptr, kGraphRealtime, kGraphMaster);
        EXPECT_EQ(InsertPlugIn(graph, -1, 1), 0); // "Pass" sorts after "Broken"
        // "Broken" is number 0 and would go after the node just inserted. It is registered like
        // the others but fails to load, which gives the log its failure line.
        EXPECT_NE(InsertPlugIn(graph, 0, 0), 0);
        EXPECT_EQ(requesters.Shown().back().text, "Error instanciating the new filter!");
        RunPlugInGraph(graph);
        StopPlugInGraph(graph);
        DestroyPlugInGraph(&graph, true);
        // The exit comes before the file is read, since its own line is the last one expected.
        ExitPlugInHost();
        if (std::string(logging) == "0") {
            EXPECT_FALSE(std::filesystem::exists(log));
            continue;
        }
        std::ifstream in(log);
        std::string const text((std::istreambuf_iterator<char>(in)), {});
        // The number behind this text is not fixed in advance. It is cut out of the log, checked
        // to consist of lowercase hexadecimal digits and put into the expected text, so that the
        // rest can be compared exactly.
        std::string const run = "run filter graf...successful, additional info: ";
        size_t const at = text.find(run);
        ASSERT_NE(at, std::string::npos) << text;
        size_t const end = text.find('\n', at);
        std::string const value = text.substr(at + run.size(), end - at - run.size());
        EXPECT_EQ(value.find_first_not_of("0123456789abcdef"), std::string::npos) << value;
        // The calls can be read off the lines: creating the graph starts the host, "Pass" is
        // loaded and added, and "Broken" stops at its instantiation with no "add filter" line
        // after it.
        std::string expected = "COM initialization...successful\n"
                               "temporary Filtergraph CoGetClassObject...successful, additional info: 0\n"
                               "temporary Filtergraph instanciation...successful, additional info: 0\n"
                               "Filtergraph CoGetClassObject...successful, additional info: 0\n"
                               "Filtergraph instanciation...successful, additional info: 0\n"
                               "filter CoGetClassObject...successful, additional info: 0\n"
                               "filter instanciation...successful, additional info: 0\n"
                               "add filter to graf...successful\n"
                               "filter CoGetClassObject...successful, additional info: 0\n"
                               "filter instanciation...failed, error code: 80004005\n"
                               "run filter graf...successful, additional info: "
            + value
            + "\n"
              "stop filter graf...successful\n"
              "COM uninitialization...successful\n";
        EXPECT_EQ(text, expected);
    }
    win::WritePrivateProfileString("DirectX", "Logging", nullptr, ini.c_str());
    SetPlugInBackend(nullptr);
}

} // namespace
