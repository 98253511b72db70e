/*
 * Holds the program-wide list of usable plug-ins and the state that plug-in graphs share, all in
 * one object behind ThePlugInHost. InitPlugInHost reads the switches from the ini file and fills
 * the list from a backend scan; lookups then go by 1-based position or by class identifier.
 * ExitPlugInHost saves the switches and empties the list in an order that lets the host be
 * initialised again. The list of live graphs is changed under a recursive lock, which callers of
 * IsLiveGraph must take themselves.
 */
#include "AudioEffects/plugins/PlugInHost.h"

#include "AudioEffects/plugins/OfflinePlugIns.h"

#include "engine/core/Messages.h"
#include "platform/com/Guid.h"
#include "platform/ProgramFolder.h"
#include "platform/plugins/PlugInBackend.h"
#include "platform/ui/InterfaceThread.h"
#include "platform/win/Profile.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

namespace {

// This section holds the host's switches and also one optional key for each plug-in, named like
// the plug-in (see ScanPlugInRegistry).
constexpr const char* kSection = "DirectX";

// Identifiers of filters the scan never lists.
const char* const kExcludedClsids[] = {
    "{6A08CF80-0E18-11CF-A24D-0020AFD79767}",
    "{022B8142-0946-11CF-BCB1-444553540000}",
    "{F8388A40-D5BB-11D0-BE5A-0080C706568E}",
    "{08AF6540-4F21-11CF-AACB-0020AF0B99A3}",
    "{52B63860-DC93-11CE-A099-00AA00479A58}",
    "{DA6B07A0-AB5D-11D0-9DD3-00AA006BA2BA}",
    "{F410A20A-DEB8-49B8-9DB4-41A6B9EFC3B4}",
    "{E769AC40-7735-11D2-8B7B-9D5958F45120}",
    "{0B1B6120-8D54-11D4-94CA-CF912CDCB03F}",
    "{D3B06B05-3667-4175-B2D2-D54DCED5E9F1}",
    "{52D897E9-7490-4AD9-AE64-9B0FB896E837}",
    "{0724F708-270F-4E80-85A6-F4472D5126CC}",
    "{ED200182-D84D-4A82-B370-362F1B30F847}",
    "{0083AA80-357D-11D4-876E-CA5F65139036}",
    "{F410A20A-DEB8-49B8-9DB4-41A6B9EFC3B4}",
    "{14AF36A0-23BD-48E4-8B37-517C24B09FC9}",
    "{17CCA71B-ECD7-11D0-B908-00A0C9223196}",
    "{C1F400A0-3F08-11D3-9F0B-006008039E37}",
};

bool IsExcluded(const win::GUID& clsid)
{
    std::string const text = win::GuidToString(clsid);
    // Compared as text, letter case included, so an entry in the table must be written exactly as
    // GuidToString writes it.
    return std::any_of(std::begin(kExcludedClsids), std::end(kExcludedClsids),
        [&](const char* excluded) { return text == excluded; });
}

std::string IniPath() { return ProgramIniPath().string(); }

int IniInt(const char* key, int defaultValue)
{
    // The temporary path string lives until the end of the full expression, which covers the call
    // that reads it.
    return int(win::GetPrivateProfileInt(kSection, key, defaultValue, IniPath().c_str()));
}

void WriteIniInt(const char* key, int value)
{
    win::WritePrivateProfileString(kSection, key, std::to_string(value).c_str(), IniPath().c_str());
}

// Case-insensitive comparison of the bytes (ASCII letters folded).
int CompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        // Bytes outside A to Z are taken as unsigned, so the bytes of UTF-8 sequences sort after
        // ASCII.
        int const ca = (*a >= 'A' && *a <= 'Z') ? *a + 32 : static_cast<unsigned char>(*a);
        int const cb = (*b >= 'A' && *b <= 'Z') ? *b + 32 : static_cast<unsigned char>(*b);
        // The zero byte takes part in the comparison, so a shorter name sorts first: "ab" against
        // "abc" gives 0 - 99. Equal names end at their common zero with 0.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

// `text` cut to at most `bytes` bytes without splitting a UTF-8 sequence.
std::string CutUtf8(const std::string& text, size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    size_t end = bytes;
    // Looks at the first byte to be cut off. If it continues a character, the cut moves back to
    // that character's first byte, which is dropped too: 61 C3 A9 cut to 2 bytes becomes 61 alone.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace

PlugInHost& ThePlugInHost()
{
    static PlugInHost* host = new PlugInHost;
    return *host;
}

void InitPlugInHost()
{
    PlugInHost& host = ThePlugInHost();
    if (host.initialised)
        return;
    // The path must be known before logging is switched on, because switching on truncates that
    // file and the lines below append to it.
    host.logPath = (ProgramFolder() / "AMLog.txt").string();
    SetPlugInLogging(IniInt("Logging", 0) == 1 ? 1 : 0);
    // A missing key gives 0, which replaces the field's initial value of 1.
    host.immObjectStart = IniInt("ImmObjectStart", 0) == 1 ? 1 : 0;
    LogLine("COM initialization");
    LogOutcome(true);
    ScanPlugInRegistry();
    host.initialised = 1;
}

void ExitPlugInHost()
{
    PlugInHost& host = ThePlugInHost();
    if (!host.initialised)
        return;
    ExitOfflinePlugIns();
    // Both switches are saved before logging is set to 0 below; otherwise the ini file would lose
    // the user's choice.
    WriteIniInt("Logging", host.logging);
    WriteIniInt("ImmObjectStart", host.immObjectStart);
    if (host.clipboard) {
        // The clipboard only points at an entry that persistedCopies owns. Removing the entry
        // frees it, so the pointer is cleared right after.
        host.persistedCopies.remove_if([&](const auto& entry) { return entry.get() == host.clipboard; });
        host.clipboard = nullptr;
    }
    LogLine("COM uninitialization");
    LogOutcome(true);
    // A program started again in the same process reads the list and the
    // switches anew.
    ClearPlugInList();
    host.logging = 0;
    // Lets InitPlugInHost run in full again; until then a second call of this function returns at
    // once.
    host.initialised = 0;
}

void ScanPlugInRegistry()
{
    PlugInHost& host = ThePlugInHost();
    LogLine("temporary Filtergraph CoGetClassObject");
    PlugInBackend& backend = CurrentPlugInBackend();
    LogOutcomeWithCode(true, 0);
    LogLine("temporary Filtergraph instanciation");
    std::vector<PlugInDescription> const found = backend.Scan();
    LogOutcomeWithCode(true, 0);

    int i = 1;
    for (const PlugInDescription& plugin : found) {
        // A plug-in needs one or two audio inputs and one or two outputs; one with no audio input,
        // such as a pure generator, is left out.
        bool const fits = plugin.audioInputs >= 1 && plugin.audioInputs <= 2 && plugin.audioOutputs >= 1
            && plugin.audioOutputs <= 2;
        // These refusals are logged with their reason, whereas plug-ins skipped by the identifier
        // table or by an ini key leave no line.
        if (!plugin.usable || !fits) {
            std::string const line = "plug-in left out: " + plugin.name + " <" + plugin.uri + ">: "
                + (plugin.usable ? std::string("not 1 or 2 audio inputs and outputs") : plugin.refusal) + "\n";
            LogLine(line.c_str());
            continue;
        }
        RegNode node;
        node.clsid = PlugInClsidOfUri(plugin.uri);
        if (IsExcluded(node.clsid))
            continue;
        std::string const name = CutUtf8(plugin.name, kRegNameBytes - 1);
        // The name has at most 127 bytes and the array starts as zeros, so the copy is terminated
        // without writing a zero.
        std::memcpy(node.name, name.data(), name.size());
        // A non-zero value under the plug-in's name hides it. The key is the name after the cut,
        // not the full one.
        if (IniInt(node.name, 0) != 0)
            continue;
        node.enumerationIndex = i;
        node.uri = plugin.uri;
        node.maker = plugin.author;
        node.group = plugin.group;
        node.audioInputs = plugin.audioInputs;
        node.audioOutputs = plugin.audioOutputs;
        // Finds the first entry with a greater name and inserts before it, which keeps the list
        // sorted; equal names stay in the order found. "Delay" goes between "chorus" and "Reverb".
        auto at = std::find_if(host.plugins.begin(), host.plugins.end(),
            [&](const RegNode& other) { return CompareNoCase(other.name, node.name) > 0; });
        host.plugins.insert(at, std::move(node));
        ++i;
    }
    // The counter starts at 1 and grows with accepted plug-ins only: three of them leave 4 here.
    host.nextPlugInNumber = i;
}

void ClearPlugInList()
{
    PlugInHost& host = ThePlugInHost();
    host.plugins.clear();
    host.nextPlugInNumber = 0;
}

void RescanPlugIns()
{
    // A scan adds to the list as it stands, so without this the plug-ins would appear twice. Node
    // pointers taken from RegisteredPlugInAt are invalid afterwards.
    ClearPlugInList();
    ScanPlugInRegistry();
}

// One more than the list holds, so a loop over the positions runs from 1 while the position is
// below the count.
void GetPlugInCount(int& count) { count = int(ThePlugInHost().plugins.size()) + 1; }

const RegNode* RegisteredPlugInAt(int position)
{
    PlugInHost& host = ThePlugInHost();
    // The test for values below 1 comes first; a negative position would turn into a huge number
    // in the cast.
    if (position < 1 || size_t(position) > host.plugins.size())
        return nullptr;
    return &*std::next(host.plugins.begin(), position - 1);
}

win::HRESULT GetRegisteredPlugInName(int position, std::string& name)
{
    const RegNode* node = RegisteredPlugInAt(position);
    // On failure the caller's string is left as it was.
    if (!node)
        return win::E_FAIL;
    name = node->name;
    return win::S_OK;
}

win::HRESULT GetRegisteredPlugInClsid(int position, win::GUID& clsid)
{
    const RegNode* node = RegisteredPlugInAt(position);
    if (!node)
        return win::E_FAIL;
    clsid = node->clsid;
    return win::S_OK;
}

int FindRegisteredPlugIn(const win::GUID& clsid, int& number)
{
    int n = 1;
    for (const RegNode& node : ThePlugInHost().plugins) {
        if (node.clsid == clsid) {
            // The number is the list position plus one: the first plug-in has number 2. The result
            // 0 means found, so it must not be read as a truth value.
            number = n + 1;
            return 0;
        }
        ++n;
    }
    number = 0;
    return 1;
}

win::HRESULT SetSlotMenuTarget(FilterGraph** slot, int kind, int id)
{
    // A refused id leaves the earlier target in place.
    if (id != 0 && id != 1)
        return win::E_FAIL;
    PlugInHost& host = ThePlugInHost();
    // Keeps the address of the slot, not the graph in it, so the slot must outlive the use of the
    // menu.
    host.menuSlot = slot;
    host.menuKind = kind;
    host.menuId = id;
    return win::S_OK;
}

void GetSlotMenuTarget(FilterGraph**& slot, int& kind, int& id)
{
    PlugInHost& host = ThePlugInHost();
    slot = host.menuSlot;
    kind = host.menuKind;
    id = host.menuId;
}

bool IsGraphClipboardEmpty() { return ThePlugInHost().clipboard == nullptr; }

std::recursive_mutex& PlugInHostLock()
{
    // Recursive, so that a thread already holding it can still register or unregister a graph,
    // which takes it again.
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

bool IsLiveGraph(const void* graph)
{
    const auto& graphs = ThePlugInHost().liveGraphs;
    // Only the address is compared and the graph is not touched, so the question may be asked
    // about one already destroyed. Null gives false.
    return graph && std::find(graphs.begin(), graphs.end(), graph) != graphs.end();
}

void RegisterLiveGraph(FilterGraph* graph)
{
    std::lock_guard lock(PlugInHostLock());
    ThePlugInHost().liveGraphs.push_back(graph);
}

void UnregisterLiveGraph(FilterGraph* graph)
{
    std::lock_guard lock(PlugInHostLock());
    auto& graphs = ThePlugInHost().liveGraphs;
    // Takes out every occurrence of the graph; one that is not in the list changes nothing.
    graphs.erase(std::remove(graphs.begin(), graphs.end(), graph), graphs.end());
}

int GetImmObjectStart() { return ThePlugInHost().immObjectStart; }
void SetImmObjectStart(int on) { ThePlugInHost().immObjectStart = on ? 1 : 0; }

void ShowPlugInError(const char* text)
{
    // A push from the playback thread shows its message on the user-interface thread.
    if (ui::OffInterfaceThread()) {
        // The text is copied into the task, because the caller's buffer may be gone when the
        // message is shown. The calling thread goes on without waiting for the user.
        ui::PostToInterfaceThread([message = std::string(text)] { MessageBoxText(message.c_str()); });
        return;
    }
    MessageBoxText(text);
}
int CurrentPlayBufferSize() { return ThePlugInHost().playBufferSize; }
void SetCurrentPlayBufferSize(int frames) { ThePlugInHost().playBufferSize = frames; }

} // namespace vistrel
