// The host against real LV2 plug-ins (swh-lv2, x42-plugins): the registry
// against lv2ls and lv2info, and offline graphs against lv2apply.

#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/GraphSource.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "Lv2TestFolder.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/MessageWindow.h"
#include "platform/win/Profile.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace vistrel;
using namespace vistrel::testing;

namespace {

// The features a plug-in may require and still be expected in the registry. The list has to agree
// with what the backend accepts; otherwise the comparison with lv2ls fails for plug-ins that need
// the feature in question.
const char* const kProvided[] = {"http://lv2plug.in/ns/ext/urid#map", "http://lv2plug.in/ns/ext/urid#unmap",
    "http://lv2plug.in/ns/ext/options#options", "http://lv2plug.in/ns/ext/buf-size#boundedBlockLength",
    "http://lv2plug.in/ns/lv2core#inPlaceBroken", "http://lv2plug.in/ns/lv2core#hardRTCapable",
    "http://lv2plug.in/ns/lv2core#isLive"};

bool LessNoCase(const std::string& a, const std::string& b)
{
    // The casts to unsigned char are needed because std::tolower() is undefined for negative
    // values, which plain char can give for bytes above 127.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y)); });
}

std::vector<std::string> RegisteredNames()
{
    std::vector<std::string> names;
    int count = 0;
    GetPlugInCount(count);
    // Positions begin at 1 and the count includes position 0, so a count of 5 yields four names.
    for (int position = 1; position < count; ++position) {
        std::string name;
        GetRegisteredPlugInName(position, name);
        names.push_back(name);
    }
    return names;
}

// The samples of a WAVE file's data chunk: 16-bit ones as they are, 32-bit
// float ones x 32768 rounded to 16 bits.
std::vector<int16_t> WaveSamples(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // Walks the chunks behind the 12-byte RIFF header. Each has a 4-byte name and a 4-byte size
    // before its content, and the loop ends when fewer than 8 bytes are left.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = 0;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (std::memcmp(&bytes[at], "data", 4) == 0) {
            // The size is cut to what the file really holds, so a header that claims too much
            // cannot lead to reading past the end.
            size = uint32_t(std::min<size_t>(size, bytes.size() - at - 8));
            uint16_t format = 0;
            // Offset 20 is the format tag when the "fmt " chunk comes first: 12 bytes of RIFF
            // header and 8 of chunk header. Tag 3 is float; 0xFFFE is the extensible form, whose
            // real format begins at byte 44.
            std::memcpy(&format, &bytes[20], 2);
            if (format == 3 || (format == 0xFFFE && bytes[44] == 3)) {
                std::vector<int16_t> samples(size / 4);
                for (size_t i = 0; i < samples.size(); ++i) {
                    float value = 0;
                    std::memcpy(&value, &bytes[at + 8 + 4 * i], 4);
                    // 0.5 becomes 16384. Full scale, 1.0, becomes 32768, which does not fit 16
                    // bits and is clamped to 32767.
                    samples[i] = int16_t(std::clamp(std::nearbyint(value * 32768.0f), -32768.0f, 32767.0f));
                }
                return samples;
            }
            std::vector<int16_t> samples(size / 2);
            std::memcpy(samples.data(), &bytes[at + 8], samples.size() * 2);
            return samples;
        }
        // Chunks are padded to an even length and the padding is not part of the size: a chunk of
        // 25 bytes moves on by 8 + 25 + 1 = 34.
        at += 8 + size + (size & 1);
    }
    ADD_FAILURE() << "no data chunk in " << path;
    return {};
}

// Inserts the plug-in with `uri` at the end of `graph` and sets its controls.
void InsertWithControls(FilterGraph* graph, const std::string& uri, std::map<std::string, float> values)
{
    int count = 0;
    GetPlugInCount(count);
    for (int position = 1; position < count; ++position) {
        if (RegisteredPlugInAt(position)->uri != uri)
            continue;
        // InsertPlugIn() counts from 0 where the registry's positions count from 1.
        ASSERT_EQ(InsertPlugIn(graph, NodeCount(graph) - 1, position - 1), 0);
        PInNode* node = graph->nodes.back().get();
        const std::vector<PlugInControlPort>& controls = node->Instance()->Controls();
        for (size_t i = 0; i < controls.size(); ++i)
            if (values.count(controls[i].symbol))
                node->SetControlValue(i, values[controls[i].symbol]);
        return;
    }
    FAIL() << uri << " is not registered";
}

// Runs the stereo 16-bit `input` through an offline graph in memory, block by block.
std::vector<int16_t> ProcessOffline(FilterGraph* graph, std::vector<int16_t>& input)
{
    // The graph gets bare pointers into both vectors, so neither may be resized until it is
    // stopped.
    std::vector<int16_t> output(input.size(), 0);
    int64_t const frames = int64_t(input.size() / 2);
    OfflineSource source;
    source.args.memoryMode = 1;
    source.args.memory = input.data();
    source.rangeEnd = frames;
    source.blockLength = 4096;
    // Rounded up, so that a last, shorter block counts too: 22050 frames give (22050 + 4095) /
    // 4096 = 6 blocks, five full ones and one of 1570 frames.
    source.blockCount = int32_t((frames + 4095) / 4096);
    SetSourceOfflineSource(graph, source);
    OfflineTarget target;
    target.args.memoryMode = 1;
    target.args.memory = output.data();
    SetSinkOfflineTarget(graph, target);
    EXPECT_EQ(RunPlugInGraph(graph), 0);
    int blocks = 0;
    // A result of 0 means a block was delivered; anything else ends the loop. The limit of 1000
    // keeps a graph that does not finish from hanging the test, and the count check below then
    // reports it.
    while (DeliverOfflineBlock(graph) == 0 && blocks < 1000)
        ++blocks;
    EXPECT_EQ(blocks, source.blockCount);
    StopPlugInGraph(graph);
    return output;
}

TEST(Lv2Registry, ListsWhatLv2lsListsWithOneOrTwoAudioInputsAndOutputsSorted)
{
    // Must come first: it points LV2_PATH at the test bundles, which lv2ls, lv2info and the host
    // all go by.
    Lv2TestFolder folder;
    std::vector<std::string> expected;
    for (const std::string& uri : Lv2TestFolder::List()) {
        Lv2Info const info = Lv2TestFolder::Info(uri);
        bool provided = true;
        for (const std::string& feature : info.requiredFeatures)
            provided = provided && std::count(std::begin(kProvided), std::end(kProvided), feature) > 0;
        if (provided && info.audioInputs >= 1 && info.audioInputs <= 2 && info.audioOutputs >= 1
            && info.audioOutputs <= 2)
            expected.push_back(info.name);
    }
    // Stable, so names that differ only in case stay in the order lv2ls gave them; the registry
    // has to order such ties the same way.
    std::stable_sort(expected.begin(), expected.end(), LessNoCase);
    // Guards against two empty lists agreeing, and makes sure that expected[2] exists.
    ASSERT_GE(expected.size(), 10u);

    InitPlugInHost();
    std::vector<std::string> names = RegisteredNames();
    EXPECT_EQ(names, expected);

    // A name set in section "DirectX" hides the plug-in.
    std::string const ini = ProgramIniPath().string();
    std::string const hidden = expected[2];
    win::WritePrivateProfileString("DirectX", hidden.c_str(), "1", ini.c_str());
    RescanPlugIns();
    names = RegisteredNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), hidden), 0);
    // Exactly one entry must go, so hiding by name may not take others along.
    EXPECT_EQ(names.size(), expected.size() - 1);
    // A null value deletes the key, so the entry does not hide the plug-in from later tests. No
    // rescan follows, so the lookups below still use the shortened list.
    win::WritePrivateProfileString("DirectX", hidden.c_str(), nullptr, ini.c_str());

    // Class identifiers lead back to the list position + 1; makers are the authors.
    int number = 0;
    ASSERT_EQ(FindRegisteredPlugIn(PlugInClsidOfUri(kAmpUri), number), 0);
    // The number is one more than the list position, hence the - 1.
    EXPECT_EQ(RegisteredPlugInAt(number - 1)->uri, kAmpUri);
    EXPECT_EQ(RegisteredPlugInAt(number - 1)->maker, "Steve Harris");
}

// Prepares one stereo input file, the same sound as two mono files for lv2apply, and an empty
// offline graph. Tests run the stereo samples through the graph, run lv2apply on each mono file
// and compare the results.
class Lv2Offline : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitPlugInHost();
        input = dir / "in.wav";
        // Half a second with 440 Hz on the left and 1250 Hz on the right, so swapped channels
        // would not go unnoticed. The option -D turns dither off, which keeps random noise out of
        // the samples.
        ASSERT_EQ(RunProgram({"timeout", "120", "sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16",
                      input.string(), "synth", "0.5", "sine", "440", "sine", "1250", "gain", "-1"}),
            0);
        for (int channel : {1, 2}) {
            std::filesystem::path const mono = dir / ("channel" + std::to_string(channel) + ".wav");
            // Float files, so that nothing is rounded between two lv2apply runs.
            ASSERT_EQ(RunProgram({"timeout", "120", "sox", "-D", input.string(), "-e", "floating-point", "-b", "32",
                          mono.string(), "remix", std::to_string(channel)}),
                0);
            channels.push_back(mono);
        }
        CreatePlugInGraph(&graph, nullptr, kGraphOffline, kGraphOfflineEditor);
        ASSERT_NE(graph, nullptr);
    }

    // Runs before the folder member is destroyed, while the backend that made the graph's
    // instances still exists.
    void TearDown() override { DestroyPlugInGraph(&graph, true); }

    // lv2apply with `plugin` and one control on each channel file in turn.
    void Apply(std::vector<std::filesystem::path>& files, const char* plugin, const char* symbol, const char* value)
    {
        for (std::filesystem::path& file : files) {
            std::filesystem::path const out = file.string() + "." + symbol + ".wav";
            ASSERT_EQ(RunProgram({"timeout", "120", "lv2apply", "-i", file.string(), "-o", out.string(), "-c",
                          symbol, value, plugin}),
                0);
            // The list now names the result, so a second call works on the output of the first and
            // calls chain like plug-ins in a graph. channel1.wav becomes channel1.wav.gain.wav and
            // then channel1.wav.gain.wav.drive.wav.
            file = out;
        }
    }

    void ExpectSameAsLv2apply(const std::vector<int16_t>& ours, const std::vector<std::filesystem::path>& files)
    {
        std::vector<int16_t> const left = WaveSamples(files[0]);
        std::vector<int16_t> const right = WaveSamples(files[1]);
        // Ours interleaves left and right, so it has twice as many samples as one channel file.
        // The sizes are asserted because the loop below indexes all three by the same frame.
        ASSERT_EQ(left.size() * 2, ours.size());
        ASSERT_EQ(right.size(), left.size());
        int worst = 0;
        int64_t energy = 0;
        for (size_t f = 0; f < left.size(); ++f) {
            worst = std::max({worst, std::abs(ours[2 * f] - left[f]), std::abs(ours[2 * f + 1] - right[f])});
            energy += std::abs(int(left[f]));
        }
        // One step of 16 bits is allowed for differences in rounding. Since silence on both sides
        // would pass as well, the left reference must also average more than 1000 in absolute
        // value.
        EXPECT_LE(worst, 1);
        EXPECT_GT(energy, int64_t(left.size()) * 1000) << "the reference is not silent";
    }

    Lv2TestFolder folder;
    TempDir dir;
    std::filesystem::path input;
    std::vector<std::filesystem::path> channels;
    FilterGraph* graph = nullptr;
};

// Records the numbered messages posted to it.
class MessageRecorder final : public QObject {
public:
    std::vector<std::pair<win::UINT, int64_t>> messages;
    bool event(QEvent* event) override
    {
        // Other events go to QObject as usual. Returning true for a message marks it as handled.
        if (event->type() != ui::MessageEvent::EventType())
            return QObject::event(event);
        auto* message = static_cast<ui::MessageEvent*>(event);
        messages.emplace_back(message->message, int64_t(message->wParam));
        return true;
    }
};

TEST_F(Lv2Offline, AmplifierAtMinusSixDecibelsGivesTheSamplesOfLv2apply)
{
    InsertWithControls(graph, kAmpUri, {{"gain", -6.0f}});
    ASSERT_EQ(graph->nodes[0]->instances.size(), 2u) << "a mono plug-in runs once per channel";
    std::vector<int16_t> samples = WaveSamples(input);
    MessageRecorder recorder;
    // Set for the run alone and cleared right after it, because the recorder is a local object.
    // Messages already posted stay in its queue.
    SetPlugInMessageTarget(&recorder);
    std::vector<int16_t> const ours = ProcessOffline(graph, samples);
    SetPlugInMessageTarget(nullptr);
    // One queued message per block with its number, and one for the end.
    EXPECT_TRUE(recorder.messages.empty());
    // Delivers the queued events now, as no event loop runs in the test. The empty list before
    // this call shows that the graph posted its messages rather than calling the target directly.
    QCoreApplication::sendPostedEvents(&recorder);
    int64_t const blocks = (int64_t(samples.size() / 2) + 4095) / 4096;
    ASSERT_EQ(int64_t(recorder.messages.size()), blocks + 1);
    // Numbers run from 0 without gaps: for 6 blocks they are 0 to 5, and the closing message
    // carries 6.
    for (size_t i = 0; i < recorder.messages.size(); ++i)
        EXPECT_EQ(recorder.messages[i], std::make_pair(kOfflineBlockMessage, int64_t(i)));
    Apply(channels, kAmpUri, "gain", "-6");
    ExpectSameAsLv2apply(ours, channels);
}

TEST_F(Lv2Offline, ChainOfTwoPlugInsGivesTwoLv2applyRunsInSeries)
{
    InsertWithControls(graph, kAmpUri, {{"gain", -6.0f}});
    InsertWithControls(graph, kOverdriveUri, {{"drive", 3.0f}});
    std::vector<int16_t> samples = WaveSamples(input);
    std::vector<int16_t> const ours = ProcessOffline(graph, samples);
    // The runs follow the order of insertion, each taking the previous output, so the comparison
    // also covers the order in which the graph runs its nodes.
    Apply(channels, kAmpUri, "gain", "-6");
    Apply(channels, kOverdriveUri, "drive", "3");
    ExpectSameAsLv2apply(ours, channels);
}

} // namespace
