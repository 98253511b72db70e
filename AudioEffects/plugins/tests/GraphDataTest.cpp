// Graph data of real LV2 plug-ins through project files: saved, read into a
// new graph and saved again byte for byte, walked by an independent python
// reader, and refused or cut short where plug-ins are missing or records lie.

#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/GraphData.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "AudioEffects/plugins/PlugInProperties.h"
#include "Lv2TestFolder.h"
#include "engine/core/FileIO.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QUuid>

#include <cstring>
#include <fstream>
#include <iterator>

using namespace vistrel;
using namespace vistrel::testing;

namespace {

// Walks graph data with python's struct module and prints one line per
// plug-in record and one for the end.
const char* const kWalker = R"PY(
import struct, sys, uuid
data = open(sys.argv[1], 'rb').read()
uris = {uuid.uuid5(uuid.NAMESPACE_URL, u).bytes_le: u for u in sys.argv[2:]}
assert data[:16] == uuid.UUID('13A31AC0-2B0A-11D3-9A35-AAFBE3AD7A1A').bytes_le, 'header GUID'
length, options, r1, r2 = struct.unpack_from('<IIII', data, 16)
assert length == 12, 'header length'
end = uuid.UUID('5FC5E9C0-683F-11D2-9A34-E53AE9126B0A').bytes_le
at = 32
while data[at:at + 16] != end:
    clsid = data[at:at + 16]
    (record,) = struct.unpack_from('<I', data, at + 16)
    placement = struct.unpack_from('<11I', data, at + 20)
    mode, n = struct.unpack_from('<IQ', data, at + 64)
    assert record == 56 + n, 'record length'
    state = data[at + 76:at + 76 + n]
    assert len(state) == n, 'state cut short'
    (count,) = struct.unpack_from('<I', state, 0)
    p = 4
    first = ''
    for i in range(count):
        (size,) = struct.unpack_from('<I', state, p)
        symbol = state[p + 4:p + 4 + size].decode('utf-8')
        (value,) = struct.unpack_from('<f', state, p + 4 + size)
        p += 8 + size
        if i == 0:
            first = '%s=%g' % (symbol, value)
    # The plug-in's own state, when it keeps one: its length and text.
    own = ''
    if p + 4 <= n:
        (size,) = struct.unpack_from('<I', state, p)
        if size:
            text = state[p + 4:p + 4 + size].decode('utf-8')
            assert len(text.encode('utf-8')) == size and 'urn:vistrel:plug-in-state' in text, 'own state: ' + text
            own = ' own-state'
            p += 4 + size
    assert state[p:] == bytes(n - p), 'state padding not zero'
    print('%s mode=%d shown=%d controls=%d %s%s' % (uris.get(clsid, 'unknown'), mode, placement[2], count, first, own))
    at += 20 + record
at += 16
assert data[at:] == bytes(len(data) - at), 'filler not zero'
print('end options=%d size=%d' % (options, len(data)))
)PY";

std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// Lays the identifier out as it stands in the file: the first three fields in the machine's
// little-endian order, the last eight bytes as they are. This matches bytes_le in the python
// walker, so 13A31AC0 begins with the bytes C0 1A A3 13.
std::vector<uint8_t> GuidBytes(const win::GUID& guid)
{
    std::vector<uint8_t> bytes(16);
    std::memcpy(bytes.data(), &guid.Data1, 4);
    std::memcpy(bytes.data() + 4, &guid.Data2, 2);
    std::memcpy(bytes.data() + 6, &guid.Data3, 2);
    std::memcpy(bytes.data() + 8, guid.Data4, 8);
    return bytes;
}

// Copies the bytes out because `at` need not be a multiple of 4. The caller must make sure that
// four bytes follow it.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, &bytes[at], 4);
    return value;
}

// Keeps up to two graphs, so that a test can save one and load the other. The folder member
// registers its backend while the fixture is constructed, before SetUp() starts the host.
class GraphDataFiles : public ::testing::Test {
protected:
    void SetUp() override { InitPlugInHost(); }

    void TearDown() override
    {
        // The graphs go here rather than in a destructor, because the folder member shuts the host
        // down and deletes the backend when the fixture is destroyed, and the graphs' instances
        // come from that backend.
        DestroyPlugInGraph(&first, true);
        DestroyPlugInGraph(&second, true);
    }

    // Appends a plug-in and sets at most one control. Without a symbol the defaults stay, and a
    // symbol the plug-in lacks changes nothing, so a misspelt one shows up only in later checks.
    void Insert(FilterGraph* graph, const std::string& uri, const char* symbol = nullptr, float value = 0)
    {
        int number = 0;
        ASSERT_EQ(FindRegisteredPlugIn(PlugInClsidOfUri(uri), number), 0) << uri;
        // FindRegisteredPlugIn() gives the list position plus 1, while InsertPlugIn() wants the
        // position minus 1, hence the 2: number 5 means position 4 and index 3. The second
        // argument is the last node's index, -1 in an empty graph, so the new node goes to the
        // end.
        ASSERT_EQ(InsertPlugIn(graph, NodeCount(graph) - 1, number - 2), 0);
        PInNode* node = graph->nodes.back().get();
        const std::vector<PlugInControlPort>& controls = node->Instance()->Controls();
        for (size_t i = 0; symbol && i < controls.size(); ++i)
            if (controls[i].symbol == symbol)
                node->SetControlValue(i, value);
    }

    void Save(FilterGraph* graph, const std::filesystem::path& path)
    {
        win::HMMIO file = MioOpenCopy(path.string(), win::MMIO_CREATE | win::MMIO_WRITE, false);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(WritePlugInGraph(file, path.c_str(), graph));
        // Closed before returning, so that the tests can read the finished file from disk.
        MioClose(file);
    }

    // Loads into a newly created, empty graph and returns the loader's result: 1 for a load
    // carried through, 0 for one that failed. The slot is passed by address because a failed load
    // may leave it null. Checks here are EXPECT ones, since ASSERT cannot be used in a function
    // that returns a value.
    int Read(const std::filesystem::path& path, FilterGraph** slot)
    {
        CreatePlugInGraph(slot, nullptr, kGraphRealtime, kGraphTrack);
        win::HMMIO file = MioOpenCopy(path.string(), win::MMIO_READ, false);
        EXPECT_NE(file, nullptr);
        int const result = ReadPlugInGraph(file, path.c_str(), int64_t(std::filesystem::file_size(path)), nullptr,
            slot, kGraphRealtime, kGraphTrack);
        MioClose(file);
        return result;
    }

    std::string Walk(const std::filesystem::path& path)
    {
        std::filesystem::path const script = dir / "walk.py";
        // The temporary stream is destroyed at the end of this statement, which writes the script
        // out before python opens it.
        std::ofstream(script) << kWalker;
        std::string out;
        // The URIs follow the file name so that the walker can turn class identifiers back into
        // names. A failed python assertion ends the script with a nonzero status, which fails this
        // check.
        EXPECT_EQ(RunProgram({"timeout", "120", "python3", script.string(), path.string(), kAmpUri, kOverdriveUri,
                      kAutotuneUri, kBalanceUri},
                      &out),
            0);
        return out;
    }

    // Declared first and so destroyed last, after the temporary files and the requesters.
    Lv2TestFolder folder;
    TempDir dir;
    ui::ScriptedRequesters requesters;
    FilterGraph* first = nullptr;
    FilterGraph* second = nullptr;
};

TEST_F(GraphDataFiles, SavedLoadedAndSavedAgainIsByteIdentical)
{
    CreatePlugInGraph(&first, nullptr, kGraphRealtime, kGraphTrack);
    Insert(first, kAmpUri, "gain", -6.0f);
    Insert(first, kOverdriveUri, "drive", 2.5f);
    Insert(first, kAutotuneUri);
    Insert(first, kBalanceUri, "trim", 3.0f);
    // Mute and the open window below give the first two records different mode and shown values,
    // so the walk and the reload can tell whether each is kept per plug-in.
    ToggleMute(first, 1);
    ASSERT_EQ(OpenPlugInProperties(first, 0), 0);
    int64_t const estimate = first->sizeEstimate;
    int64_t states = 0;
    for (const auto& node : first->nodes)
        states += node->stateSize;
    // For four plug-ins this is 140 + 816 = 956 bytes plus the states. The walker steps over 32
    // bytes of header, 76 plus the state for each record and 16 for the end mark; it requires the
    // bytes left after that to be zero.
    EXPECT_EQ(estimate, 140 + 4 * 204 + states);

    std::filesystem::path const saved = dir / "first.dat";
    Save(first, saved);
    std::vector<uint8_t> const bytes = ReadFile(saved);
    EXPECT_EQ(int64_t(bytes.size()), estimate);
    std::string const walked = Walk(saved);
    // The values set above are written out as text, while the untouched autotune control is read
    // from the live instance. QString::number() uses six significant digits by default, as
    // python's %g does, so both sides print alike. The 3 for the balance plug-in holds only if
    // "trim" is its first control.
    EXPECT_EQ(walked,
        std::string(kAmpUri) + " mode=1 shown=1 controls=1 gain=-6\n" + kOverdriveUri
            + " mode=3 shown=0 controls=1 drive=2.5\n" + kAutotuneUri + " mode=1 shown=0 controls="
            + std::to_string(first->nodes[2]->Instance()->Controls().size()) + " "
            + first->nodes[2]->Instance()->Controls()[0].symbol + "="
            + QString::number(double(first->nodes[2]->Instance()->ControlValue(0))).toStdString() + "\n" + kBalanceUri
            + " mode=1 shown=0 controls=" + std::to_string(first->nodes[3]->Instance()->Controls().size()) + " "
            + first->nodes[3]->Instance()->Controls()[0].symbol + "=3 own-state\nend options=0 size="
            + std::to_string(estimate) + "\n");

    // The first graph is still alive, so the second must get instances and a window of its own.
    ASSERT_EQ(Read(saved, &second), 1);
    ASSERT_EQ(NodeCount(second), 4);
    EXPECT_EQ(second->nodes[0]->Instance()->ControlValue(0), -6.0f);
    EXPECT_EQ(second->nodes[1]->mode, kPlugInMuted);
    EXPECT_NE(second->nodes[0]->propertyWindow, nullptr) << "a window open at saving opens again";
    EXPECT_EQ(second->nodes[1]->propertyWindow, nullptr);
    std::filesystem::path const again = dir / "again.dat";
    Save(second, again);
    // The comparison covers mute, window state, control values and the plug-in's own state at
    // once: whatever the load dropped or changed would show up as a differing byte.
    EXPECT_EQ(ReadFile(again), bytes);
}

TEST_F(GraphDataFiles, MissingPlugInsAndOversizedStatesEndTheLoad)
{
    CreatePlugInGraph(&first, nullptr, kGraphRealtime, kGraphTrack);
    Insert(first, kAmpUri, "gain", -6.0f);
    Insert(first, kOverdriveUri, "drive", 2.5f);
    std::filesystem::path const saved = dir / "saved.dat";
    Save(first, saved);
    std::vector<uint8_t> const bytes = ReadFile(saved);
    // The first record starts at 32 with 16 bytes of class identifier, then its length at 48, then
    // that many bytes. If the length were 76, the second record would start at 32 + 20 + 76 = 128.
    size_t const record2 = 32 + 20 + U32At(bytes, 48);
    std::vector<uint8_t> const missing = GuidBytes(PlugInClsidOfUri("urn:vistrel-test:not-installed"));

    // The second plug-in is not installed: the first is kept, the load fails.
    std::vector<uint8_t> secondMissing = bytes;
    // Replaces only the 16 bytes of the class identifier. The record's length stays right, so the
    // failure comes from the unknown plug-in and not from a damaged layout.
    std::copy(missing.begin(), missing.end(), secondMissing.begin() + long(record2));
    WriteFile(dir / "second-missing.dat", secondMissing);
    EXPECT_EQ(Read(dir / "second-missing.dat", &second), 0);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(NodeCount(second), 1);
    EXPECT_EQ(second->nodes[0]->uri, kAmpUri);
    EXPECT_EQ(second->nodes[0]->Instance()->ControlValue(0), -6.0f);
    // Released here because Read() creates its new graph in the same slot.
    DestroyPlugInGraph(&second, true);

    // The first is missing: no graph for the owner.
    std::vector<uint8_t> firstMissing = bytes;
    std::copy(missing.begin(), missing.end(), firstMissing.begin() + 32);
    WriteFile(dir / "first-missing.dat", firstMissing);
    EXPECT_EQ(Read(dir / "first-missing.dat", &second), 0);
    // Unlike the case above, nothing was loaded before the failure, so the slot comes back null
    // and there is nothing to destroy before the next Read().
    EXPECT_EQ(second, nullptr);

    // A record claiming 2^40 bytes of state is refused without allocating them.
    std::vector<uint8_t> huge = bytes;
    uint64_t const claim = uint64_t(1) << 40;
    // Within a record the state's 64-bit length lies behind 16 bytes of identifier, 4 of record
    // length, 44 of placement and 4 of mode: 16 + 4 + 44 + 4 = 68. The record length is left
    // alone, so the two now contradict each other.
    std::memcpy(&huge[record2 + 68], &claim, 8);
    WriteFile(dir / "huge.dat", huge);
    EXPECT_EQ(Read(dir / "huge.dat", &second), 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(NodeCount(second), 1);
    // The same bytes again, now through the in-memory copy of a graph instead of a file. This way
    // too reports failure and keeps the amplifier that came before the bad record.
    PersistGraf block;
    block.block = huge;
    block.size = int64_t(huge.size());
    PersistGraf* entry = nullptr;
    CopyPersistGraf(entry, &block);
    FilterGraph* fresh = nullptr;
    CreatePlugInGraph(&fresh, nullptr, kGraphRealtime, kGraphTrack);
    EXPECT_EQ(LoadGraphFromPersistGraf(entry, kGraphRealtime, fresh), win::E_FAIL);
    EXPECT_EQ(NodeCount(fresh), 1);
    FreePersistGraf(entry);
    DestroyPlugInGraph(&fresh, true);
}

// Data whose header forces the graph to mono while a plug-in that takes
// only stereo follows an amplifier: the reconnection has no place for the
// stereo plug-in and takes it out again; the load goes on behind it and
// the user is told.
TEST_F(GraphDataFiles, PlugInWithoutPlaceInAMonoChainIsLeftOut)
{
    CreatePlugInGraph(&first, nullptr, kGraphRealtime, kGraphTrack);
    Insert(first, kAmpUri, "gain", -6.0f);
    Insert(first, kBalanceUri, "trim", 3.0f);
    Insert(first, kOverdriveUri, "drive", 2.5f);
    ASSERT_EQ(NodeCount(first), 3);
    std::filesystem::path const saved = dir / "saved.dat";
    Save(first, saved);
    std::vector<uint8_t> mono = ReadFile(saved);
    uint32_t const forceMono = 1;
    // The options word follows the 16-byte header identifier and the 4-byte header length, which
    // puts it at offset 20.
    std::memcpy(&mono[20], &forceMono, 4);
    WriteFile(dir / "mono.dat", mono);
    // Counted before the load, so that the check below proves the load itself brought up a
    // message.
    size_t const shown = requesters.Shown().size();
    // The result is 1 although one plug-in is left out: a type conflict does not count as a failed
    // load, unlike a missing plug-in.
    EXPECT_EQ(Read(dir / "mono.dat", &second), 1);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(NodeCount(second), 2);
    EXPECT_EQ(second->nodes[0]->uri, kAmpUri);
    EXPECT_EQ(second->nodes[0]->Instance()->ControlValue(0), -6.0f);
    EXPECT_EQ(second->nodes[1]->uri, kOverdriveUri);
    // Has to be an ASSERT, because back() on an empty list is undefined.
    ASSERT_GT(requesters.Shown().size(), shown);
    EXPECT_NE(requesters.Shown().back().text.find("Type conflict"), std::string::npos);
}

// A plug-in's class identifier is the name-based UUID Qt makes of its URI
// in the URL namespace, as graph data saved before holds it.
TEST(PlugInNames, ClassIdentifiersAreQtsNameBasedUuids)
{
    // The standard namespace for URLs, the same one python calls NAMESPACE_URL in the walker
    // above.
    const QUuid urlNamespace(0x6ba7b811, 0x9dad, 0x11d1, 0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8);
    // The last URI matters because SHA-1, which version 5 UUIDs are built on, works in blocks of
    // 64 bytes: its 87 characters and the 16 namespace bytes need more than one block.
    for (const char* uri : { "http://lv2plug.in/plugins/eg-amp", "urn:vistrel:test:overdrive", "",
             "http://example.org/a-uri-longer-than-one-block-of-sixty-four-bytes/with/more/after/it#x" }) {
        const QUuid uuid = QUuid::createUuidV5(urlNamespace, QByteArray(uri));
        const win::GUID clsid = PlugInClsidOfUri(uri);
        EXPECT_EQ(clsid.Data1, uuid.data1) << uri;
        EXPECT_EQ(clsid.Data2, uuid.data2) << uri;
        EXPECT_EQ(clsid.Data3, uuid.data3) << uri;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(clsid.Data4[i], uuid.data4[i]) << uri << " byte " << i;
    }
}

} // namespace
