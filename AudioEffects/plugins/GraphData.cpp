/*
 * Turns a plug-in graph into a block of bytes and builds it again from such a block, in memory or
 * in a project file. A block holds a header with the graph's options, one record per saved plug-in
 * and an end GUID; the older layout has no header and no record lengths. Saved blocks are entries
 * in the plug-in host's list, and graphs and the clipboard only point to them, so they are
 * released through FreePersistGraf. Loading goes through Source, which hides where the bytes come
 * from, and inserts the plug-ins one by one as their records are read.
 */
#include "AudioEffects/plugins/GraphData.h"

#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/GraphWindows.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "engine/core/FileIO.h"
#include "engine/projects/ProjektInfo.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

const win::GUID kGraphDataHeaderGuid{0x13A31AC0, 0x2B0A, 0x11D3, {0x9A, 0x35, 0xAA, 0xFB, 0xE3, 0xAD, 0x7A, 0x1A}};
const win::GUID kGraphDataEndGuid{0x5FC5E9C0, 0x683F, 0x11D2, {0x9A, 0x34, 0xE5, 0x3A, 0xE9, 0x12, 0x6B, 0x0A}};

namespace {

// Counts the three 32-bit values behind it: options and the two reserved ones.
constexpr uint32_t kHeaderLength = 12;
// 44 bytes of placement, 4 of mode and 8 of state size; the plug-in's GUID and the length field
// itself are not counted.
constexpr uint32_t kRecordFixedBytes = 56; // placement, mode and state size

// Low byte first whatever the machine's byte order: 56 is written as 38 00 00 00 in hex. U32At is
// the inverse.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void PutU64(std::vector<uint8_t>& out, uint64_t value)
{
    PutU32(out, uint32_t(value));
    PutU32(out, uint32_t(value >> 32));
}

// Writes the fields one by one, the numeric ones low byte first, so the 16 bytes do not depend on
// the struct's layout in memory. GuidAt must keep the same order.
void PutGuid(std::vector<uint8_t>& out, const win::GUID& guid)
{
    PutU32(out, guid.Data1);
    out.push_back(uint8_t(guid.Data2));
    out.push_back(uint8_t(guid.Data2 >> 8));
    out.push_back(uint8_t(guid.Data3));
    out.push_back(uint8_t(guid.Data3 >> 8));
    out.insert(out.end(), guid.Data4, guid.Data4 + 8);
}

void PutPlacement(std::vector<uint8_t>& out, const std::optional<WindowPlacement>& placement)
{
    // No placement is written as eleven zeros, which PlacementAt turns back into an empty
    // optional. The order of the values below must match the indices used there.
    WindowPlacement const p = placement.value_or(WindowPlacement{0, 0, 0, {}, {}, {}});
    for (uint32_t v : {p.length, p.flags, p.showCmd, uint32_t(p.minPosition.x), uint32_t(p.minPosition.y),
             uint32_t(p.maxPosition.x), uint32_t(p.maxPosition.y), uint32_t(p.normal.left), uint32_t(p.normal.top),
             uint32_t(p.normal.right), uint32_t(p.normal.bottom)})
        PutU32(out, v);
}

uint32_t U32At(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

win::GUID GuidAt(const uint8_t* p)
{
    win::GUID guid;
    guid.Data1 = U32At(p);
    guid.Data2 = uint16_t(p[4] | p[5] << 8);
    guid.Data3 = uint16_t(p[6] | p[7] << 8);
    std::memcpy(guid.Data4, p + 8, 8);
    return guid;
}

std::optional<WindowPlacement> PlacementAt(const uint8_t* p)
{
    uint32_t v[11];
    bool any = false;
    for (int i = 0; i < 11; ++i) {
        v[i] = U32At(p + 4 * i);
        any = any || v[i] != 0;
    }
    if (!any)
        return std::nullopt;
    WindowPlacement placement;
    placement.length = v[0];
    placement.flags = v[1];
    placement.showCmd = v[2];
    placement.minPosition = {int32_t(v[3]), int32_t(v[4])};
    placement.maxPosition = {int32_t(v[5]), int32_t(v[6])};
    placement.normal = {int32_t(v[7]), int32_t(v[8]), int32_t(v[9]), int32_t(v[10])};
    return placement;
}

// Where graph data is read from: a block in memory or a project file.
class Source {
public:
    virtual ~Source() = default;
    // Reads exactly the requested bytes or returns false; the helpers below set their result only
    // after a full read.
    virtual bool Read(void* buffer, int64_t bytes) = 0;
    // Bytes still to be read. The record readers hold a stated state size against it before they
    // allocate memory for the state.
    virtual int64_t Left() const = 0;
    bool Guid(win::GUID& guid)
    {
        uint8_t bytes[16];
        if (!Read(bytes, 16))
            return false;
        guid = GuidAt(bytes);
        return true;
    }
    bool U32(uint32_t& value)
    {
        uint8_t bytes[4];
        if (!Read(bytes, 4))
            return false;
        value = U32At(bytes);
        return true;
    }
    bool U64(uint64_t& value)
    {
        uint32_t low = 0, high = 0;
        if (!U32(low) || !U32(high))
            return false;
        // The low half comes first, as PutU64 writes it.
        value = uint64_t(high) << 32 | low;
        return true;
    }
    bool Placement(std::optional<WindowPlacement>& placement)
    {
        uint8_t bytes[kWindowPlacementBytes];
        if (!Read(bytes, sizeof bytes))
            return false;
        placement = PlacementAt(bytes);
        return true;
    }
};

class MemorySource final : public Source {
public:
    MemorySource(const uint8_t* data, int64_t size) : m_data(data), m_size(size) {}
    bool Read(void* buffer, int64_t bytes) override
    {
        // Compares with what is left instead of adding to the position, so a huge length cannot
        // overflow the sum.
        if (bytes < 0 || m_size - m_at < bytes)
            return false;
        std::memcpy(buffer, m_data + m_at, size_t(bytes));
        m_at += bytes;
        return true;
    }
    int64_t Left() const override { return m_size - m_at; }

private:
    const uint8_t* m_data;
    int64_t m_size;
    int64_t m_at = 0;
};

class FileSource final : public Source {
public:
    FileSource(win::HMMIO file, const char* name, int64_t bytes) : m_file(file), m_name(name), m_left(bytes) {}
    bool Read(void* buffer, int64_t bytes) override
    {
        // Keeps the reader within the bytes it was given, so a wrong size in a record cannot run
        // on into what follows in the file.
        if (bytes < 0 || bytes > m_left)
            return false;
        if (MioRead(m_file, buffer, bytes, m_name, false) != bytes)
            return false;
        m_left -= bytes;
        return true;
    }
    int64_t Left() const override { return m_left; }

private:
    win::HMMIO m_file;
    const char* m_name;
    int64_t m_left;
};

void ApplyHeader(FilterGraph* graph, int mode, uint32_t options, uint32_t reserved1, uint32_t reserved2)
{
    // Only a realtime graph takes over the mono option; for other modes the bit is dropped before
    // it is compared.
    if (mode != kGraphRealtime)
        options &= ~uint32_t(kGraphForceMono);
    bool const mono = options & kGraphForceMono;
    // Takes all the bits but the mono one, which keeps its old value for now. The comparison below
    // then sees a real change and leaves it to SetForceMono, rather than just flipping the bit.
    graph->options = int((uint32_t(graph->options) & kGraphForceMono) | (options & ~uint32_t(kGraphForceMono)));
    if (mono != bool(graph->options & kGraphForceMono))
        SetForceMono(graph, mono);
    graph->reserved1 = int(reserved1);
    graph->reserved2 = int(reserved2);
}

void ApplyMode(FilterGraph* graph, int position, uint32_t mode)
{
    // Works by toggling, so it expects a node just inserted, which starts as kPlugInOn. Any other
    // value leaves the node as it is.
    if (mode == uint32_t(kPlugInMuted))
        ToggleMute(graph, position);
    else if (mode == uint32_t(kPlugInSolo))
        ToggleSolo(graph, position);
}

// False when a plug-in refused the state; the refusal is kept for the
// reader to report.
bool LoadNodeState(PInNode* node, const std::vector<uint8_t>& state)
{
    for (auto& instance : node->instances) {
        std::string why;
        // Only a failure that comes with a reason counts as a refusal; one without text is passed
        // over and the next instance is tried. Both instances of a mono plug-in get the same
        // state.
        if (!LoadPlugInState(*instance, state.data(), state.size(), &why) && !why.empty()) {
            ThePlugInHost().stateRefusals.push_back("\"" + node->name + "\": " + why);
            return false;
        }
    }
    return true;
}

// Which way a load ended.
enum class Outcome { End, Stopped, Failed };

// The records of the version with header. `missingFails`: a plug-in that is
// not registered fails the load (project files) instead of ending it.
Outcome ReadRecords(Source& source, FilterGraph* graph, bool missingFails)
{
    // Expects a graph without plug-ins: the first record is inserted in front, and the code below
    // then takes the inserted node for the last one.
    int position = -1;
    for (;;) {
        win::GUID clsid;
        if (!source.Guid(clsid))
            return Outcome::Failed;
        if (clsid == kGraphDataEndGuid)
            return Outcome::End;
        uint32_t recordLength = 0;
        if (!source.U32(recordLength))
            return Outcome::Failed;
        int number = 0;
        if (FindRegisteredPlugIn(clsid, number) != 0)
            return missingFails ? Outcome::Failed : Outcome::Stopped;
        // InsertPlugIn adds 1 to the index it gets, so number - 2 leads to list position number -
        // 1: number 5 picks position 4.
        bool const inserted = InsertPlugIn(graph, position, number - 2) == 0;
        // A record that cannot be read whole takes its plug-in out again.
        // The records are appended: a plug-in inserted is the last node
        // (the reconnection may have taken out one before it).
        auto fail = [&] {
            if (inserted)
                RemovePlugIn(graph, int(graph->nodes.size()) - 1, true);
            return Outcome::Failed;
        };
        std::optional<WindowPlacement> placement;
        uint32_t mode = 0;
        uint64_t size = 0;
        if (!source.Placement(placement) || !source.U32(mode) || !source.U64(size))
            return fail();
        // Checked before the state is allocated. Both sizes must agree as well: a state of 100
        // bytes needs a record length of 156.
        if (size > uint64_t(std::min(source.Left(), kMaxPlugInStateBytes))
            || recordLength != kRecordFixedBytes + size)
            return fail();
        std::vector<uint8_t> state(static_cast<size_t>(size));
        if (!source.Read(state.data(), int64_t(size)))
            return fail();
        // The record has been read to its end although its plug-in found no place, so the source
        // stands at the next record and the load goes on.
        if (!inserted)
            continue;
        // Taken from the list instead of counted up: if inserting a fourth node made the
        // reconnection remove an earlier one, the new node is at 2, not 3.
        position = int(graph->nodes.size()) - 1;
        PInNode* node = graph->nodes[size_t(position)].get();
        node->placement = placement;
        ApplyMode(graph, position, mode);
        node->stateSize = int64_t(size);
        if (!LoadNodeState(node, state)) {
            // Left out as a plug-in that is not installed.
            RemovePlugIn(graph, position, true);
            return missingFails ? Outcome::Failed : Outcome::Stopped;
        }
        if (placement && (placement->showCmd == 1 || placement->showCmd == 5))
            ReopenPlugInPropertiesWindow(graph, position);
    }
}

// The version without header, from a project file.
Outcome ReadOldRecords(Source& source, FilterGraph* graph)
{
    int position = -1;
    for (;;) {
        win::GUID clsid;
        // This layout may simply run out of bytes, so a missing GUID ends the load as well as the
        // end GUID does.
        if (!source.Guid(clsid) || clsid == kGraphDataEndGuid)
            return Outcome::End;
        int number = 0;
        if (FindRegisteredPlugIn(clsid, number) != 0)
            return Outcome::Stopped;
        bool const inserted = InsertPlugIn(graph, position, number - 2) == 0;
        std::optional<WindowPlacement> placement;
        uint32_t mode = 0;
        uint64_t size = 0;
        if (!source.Placement(placement) || !source.U32(mode))
            return Outcome::Stopped;
        if (inserted) {
            // The mode is set before the size and state are read, while the placement is stored
            // only once the state has loaded.
            position = int(graph->nodes.size()) - 1;
            ApplyMode(graph, position, mode);
        }
        auto drop = [&](Outcome outcome) {
            if (inserted)
                RemovePlugIn(graph, position, true);
            return outcome;
        };
        if (!source.U64(size))
            return drop(Outcome::Stopped);
        // Without a record length, the bytes left and the upper limit are the only checks on the
        // stated size. Going beyond them fails the load, whereas data that breaks off merely stops
        // it.
        if (size > uint64_t(std::min(source.Left(), kMaxPlugInStateBytes)))
            return drop(Outcome::Failed);
        std::vector<uint8_t> state(static_cast<size_t>(size));
        if (!source.Read(state.data(), int64_t(size)))
            return drop(Outcome::Stopped);
        if (!inserted)
            continue;
        PInNode* node = graph->nodes[size_t(position)].get();
        node->stateSize = int64_t(size);
        if (!LoadNodeState(node, state))
            return drop(Outcome::Failed);
        node->placement = placement;
        if (placement && (placement->showCmd == 1 || placement->showCmd == 5))
            ReopenPlugInPropertiesWindow(graph, position);
    }
}

// The host's list owns the entry. The pointer returned stays valid while other entries come and
// go, until FreePersistGraf removes this one.
PersistGraf* NewEntry()
{
    auto& list = ThePlugInHost().persistedCopies;
    list.push_back(std::make_unique<PersistGraf>());
    return list.back().get();
}

PersistGraf* SaveIntoNewEntry(FilterGraph* graph)
{
    std::vector<uint8_t> out;
    out.reserve(size_t(std::max<int64_t>(graph->sizeEstimate, 0)));
    PutGuid(out, kGraphDataHeaderGuid);
    PutU32(out, kHeaderLength);
    PutU32(out, uint32_t(graph->options));
    PutU32(out, uint32_t(graph->reserved1));
    PutU32(out, uint32_t(graph->reserved2));
    for (const auto& node : graph->nodes) {
        if (!node->hasPersistence || !node->Instance())
            continue;
        WindowPlacement open;
        // Saving also updates the node: its placement becomes that of the property window if one
        // is reported, otherwise it is cleared.
        node->placement = PlugInPropertiesWindowPlacement(node.get(), open) ? std::optional(open) : std::nullopt;
        // The first instance speaks for the node; LoadNodeState later gives its state to a second
        // one too.
        std::vector<uint8_t> state = SavePlugInState(*node->Instance());
        // A state that grew beyond the size announced at insertion keeps
        // all of its bytes.
        uint64_t const n = std::max<uint64_t>(uint64_t(std::max<int64_t>(node->stateSize, 0)), state.size());
        state.resize(size_t(n), 0);
        PutGuid(out, node->clsid);
        PutU32(out, uint32_t(kRecordFixedBytes + n));
        PutPlacement(out, node->placement);
        PutU32(out, uint32_t(node->mode));
        PutU64(out, n);
        out.insert(out.end(), state.begin(), state.end());
    }
    PutGuid(out, kGraphDataEndGuid);
    // The block is at least as long as the estimate. The zeros added lie behind the end GUID,
    // where the record readers have already stopped.
    int64_t const size = std::max<int64_t>(graph->sizeEstimate, int64_t(out.size()));
    out.resize(size_t(size), 0);
    PersistGraf* entry = NewEntry();
    entry->owner = graph->owner;
    entry->block = std::move(out);
    entry->size = size;
    return entry;
}

} // namespace

void SaveGraphState(FilterGraph* graph)
{
    // A graph without plug-ins keeps the copy it has. This matters after CopyObjectPlugInGraph,
    // whose new graph holds its plug-ins only as such a copy.
    if (!graph || graph->nodes.empty())
        return;
    if (graph->persistedCopy)
        FreePersistGraf(graph->persistedCopy);
    graph->persistedCopy = SaveIntoNewEntry(graph);
}

int PersistGraph(PersistGraf*& entry, FilterGraph* graph)
{
    entry = nullptr;
    if (!graph)
        return 1;
    // An existing copy is duplicated as it stands, without saving the graph again. Either way the
    // entry is separate from the graph's own, and the caller has to free it.
    if (graph->persistedCopy)
        return CopyPersistGraf(entry, graph->persistedCopy);
    entry = SaveIntoNewEntry(graph);
    return 0;
}

int CopyPersistGraf(PersistGraf*& copy, const PersistGraf* entry)
{
    copy = nullptr;
    if (!entry)
        return 1;
    copy = NewEntry();
    copy->owner = entry->owner;
    copy->block = entry->block;
    copy->size = entry->size;
    return 0;
}

int FreePersistGraf(PersistGraf* entry)
{
    auto& list = ThePlugInHost().persistedCopies;
    if (list.empty() || !entry)
        return 1;
    PlugInHost& host = ThePlugInHost();
    // The clipboard may point to the same entry and must be cleared before the entry is destroyed.
    if (host.clipboard == entry)
        host.clipboard = nullptr;
    // Entries are compared by address. The result is 0 even if none matched.
    list.remove_if([&](const auto& e) { return e.get() == entry; });
    return 0;
}

int GetPersistGrafData(const PersistGraf* entry, ProjektInfo*& owner, const uint8_t*& block, int64_t& size)
{
    if (ThePlugInHost().persistedCopies.empty() || !entry)
        return 1;
    owner = entry->owner;
    // Borrowed from the entry: the pointer is good only until the entry is freed or its block
    // changes.
    block = entry->block.data();
    size = entry->size;
    return 0;
}

win::HRESULT LoadGraphFromPersistGraf(const PersistGraf* entry, int mode, FilterGraph* graph)
{
    if (ThePlugInHost().persistedCopies.empty() || !entry || !graph)
        return 1;
    // Takes the smaller of the two sizes, so a size larger than the block cannot lead past its
    // end.
    MemorySource source(entry->block.data(), std::min<int64_t>(entry->size, int64_t(entry->block.size())));
    win::GUID header;
    if (!source.Guid(header))
        return win::E_FAIL;
    // Only the layout with header is accepted here; a block in the older one returns 1 and leaves
    // the graph unchanged.
    if (!(header == kGraphDataHeaderGuid))
        return 1;
    uint32_t length = 0, options = 0, reserved1 = 0, reserved2 = 0;
    if (!source.U32(length) || !source.U32(options) || !source.U32(reserved1) || !source.U32(reserved2))
        return win::E_FAIL;
    ApplyHeader(graph, mode, options, reserved1, reserved2);
    // A plug-in that is not registered or refuses its state ends the load early but still gives
    // S_OK, with the plug-ins before it in place.
    return ReadRecords(source, graph, false) == Outcome::Failed ? win::E_FAIL : win::S_OK;
}

int ReloadPlugInGraph(FilterGraph* graph)
{
    if (!graph)
        return 1;
    HoldGraph(graph);
    // The copy may be replaced while the graph is rebuilt; load from a duplicate.
    PersistGraf* copy = nullptr;
    CopyPersistGraf(copy, graph->persistedCopy);
    win::HRESULT const result = LoadGraphFromPersistGraf(copy, graph->mode, graph);
    FreePersistGraf(copy);
    ReleaseGraph(graph);
    // Turns the result round: 1 means loaded, 0 means failed or no copy to load from. A null graph
    // gives 1 as well.
    return result == 0 ? 1 : 0;
}

bool WritePlugInGraph(win::HMMIO file, const char* fileName, FilterGraph* graph)
{
    SaveGraphState(graph);
    if (!graph || !graph->persistedCopy)
        return false;
    const PersistGraf& copy = *graph->persistedCopy;
    // Writes the whole block, with any zeros behind the end GUID; a short write counts as failure.
    return MioWrite(file, copy.block.data(), copy.size, fileName, true) == copy.size;
}

namespace {

// The graph data of `source` (whose first 16 bytes are `first`) into the
// graph in `slot`.
int ReadGraphFrom(Source& source, const uint8_t* first, ProjektInfo* project, FilterGraph** slot, int mode, int kind)
{
    if (!slot)
        return 0;
    // A graph already in the slot is used as it is; a new one needs a project to take its format
    // from.
    if (!*slot && project)
        CreatePlugInGraph(slot, project, mode, kind);
    FilterGraph* graph = *slot;
    if (!graph)
        return 0;
    // Reading what a file holds changes nothing the user made: the plug-ins
    // it puts in leave the owner's change count as it was.
    ProjektInfo* const owner = graph->owner;
    auto const counter = owner ? owner->changeCounter : 0;
    auto finish = [&](bool ok) {
        // A graph left without plug-ins is not kept, even after a successful load. The counter is
        // restored afterwards, so that it also covers changes made by the destruction.
        if (graph->nodes.empty())
            DestroyPlugInGraph(slot, true);
        if (owner)
            owner->changeCounter = counter;
        return ok ? 1 : 0;
    };
    if (!first)
        return finish(false);
    // The first 16 bytes tell the layouts apart: the header GUID, or directly the first plug-in's.
    // They were only looked at, so the header GUID is read once more from the source.
    if (GuidAt(first) == kGraphDataHeaderGuid) {
        win::GUID header;
        uint32_t length = 0, options = 0, reserved1 = 0, reserved2 = 0;
        if (!source.Guid(header) || !source.U32(length) || !source.U32(options) || !source.U32(reserved1)
            || !source.U32(reserved2))
            return finish(false);
        ApplyHeader(graph, mode, options, reserved1, reserved2);
        // With a header only reaching the end GUID is success; the older layout below also accepts
        // a load that stopped early. In both cases the plug-ins loaded before a failure stay.
        return finish(ReadRecords(source, graph, true) == Outcome::End);
    }
    return finish(ReadOldRecords(source, graph) != Outcome::Failed);
}

} // namespace

int ReadPlugInGraph(win::HMMIO file, const char* fileName, int64_t chunkBytes, ProjektInfo* project,
    FilterGraph** slot, int mode, int kind)
{
    uint8_t first[16];
    // Fewer than 16 bytes cannot hold even one GUID; first is then passed as null and the load
    // fails.
    bool const read = chunkBytes >= 16 && MioRead(file, first, 16, fileName, false) == 16;
    if (read)
        MioSeek(file, -16, 2);
    FileSource source(file, fileName, chunkBytes);
    return ReadGraphFrom(source, read ? first : nullptr, project, slot, mode, kind);
}

int ReadPlugInGraphData(std::span<const uint8_t> data, ProjektInfo* project, FilterGraph** slot, int mode, int kind)
{
    MemorySource source(data.data(), int64_t(data.size()));
    return ReadGraphFrom(source, data.size() >= 16 ? data.data() : nullptr, project, slot, mode, kind);
}

std::vector<uint8_t> PlugInGraphData(FilterGraph* graph)
{
    if (NodeCount(graph) == 0)
        return {};
    // Saves anew, so the bytes returned show the present plug-ins and not an earlier copy.
    SaveGraphState(graph);
    if (!graph || !graph->persistedCopy)
        return {};
    const PersistGraf& copy = *graph->persistedCopy;
    std::vector<uint8_t> data(copy.block.begin(), copy.block.end());
    data.resize(size_t(std::max<int64_t>(copy.size, 0)), 0);
    return data;
}

std::vector<std::string> TakePlugInStateRefusals()
{
    std::vector<std::string> refusals;
    // Swapping empties the host's list, so a refusal is handed out only once.
    refusals.swap(ThePlugInHost().stateRefusals);
    return refusals;
}

void CopyObjectPlugInGraph(ProjektInfo* project, FilterGraph* source, FilterGraph** target)
{
    if (!source) {
        DestroyPlugInGraph(target, true);
        return;
    }
    SaveGraphState(source);
    PersistGraf* copy = nullptr;
    // The new graph needs an entry of its own, since the source keeps pointing to its copy and
    // frees it at its next save. The duplicate is made before the target is destroyed.
    CopyPersistGraf(copy, source->persistedCopy);
    DestroyPlugInGraph(target, true);
    FilterGraph* graph = CreatePlugInGraph(target, project, kGraphRealtime, kGraphObject);
    if (graph)
        graph->persistedCopy = copy;
    else
        FreePersistGraf(copy);
}

} // namespace vistrel
