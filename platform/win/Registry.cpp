/*
 * A tree of named keys and values is kept in one text file in the program folder and reached
 * through handles. An operation on a key takes the mutex, checks the handle, loads the whole file
 * into a Store, walks the handle's path to a node, acts on it and saves the file if something
 * changed. Between calls only the set of open handles stays in memory. Handles opened here must be
 * closed with RegCloseKey. If a line of the file cannot be parsed, reading still works but saving
 * is refused.
 */
#include "platform/win/Registry.h"

#include "platform/AtomicWrite.h"
#include "platform/ByteOrder.h"
#include "platform/ProgramFolder.h"
#include "platform/Text.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// A handle names its key by path rather than pointing into the store, so that
// the store can be read afresh on every call and a key deleted under an open
// handle is noticed instead of dangling.
struct RegistryKey {
    // Index into Store::roots and kRootNames. The path below it holds the names from that root
    // downwards and is empty for the root itself.
    int root = 0;
    std::vector<std::string> path;
};

namespace {

// The addresses of these entries serve as the root handles. They are static, so they are not
// entered in g_openKeys and must not be deleted. Their order has to match kRootNames, as one index
// selects in both.
RegistryKey g_rootKeys[3] = { { 0, {} }, { 1, {} }, { 2, {} } };

// Persisted in the store: the first segment of every key path.
constexpr const char* kRootNames[3] = { "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE" };

// Guards g_openKeys and the load, change and save of the store file as one step.
std::mutex g_registryMutex;
// Handles given out by OpenKey and not yet closed. Handles are looked up here by address before
// they are dereferenced, so a closed one is normally refused without touching its memory.
std::set<RegistryKey*> g_openKeys;

struct RegValue {
    // An empty name is valid: it is the value that callers reach by passing a null name.
    std::string name;
    DWORD type = REG_SZ;
    std::string data;  // REG_SZ: the text without its zero; REG_DWORD: 4 bytes, little-endian
};

// Children are held by value, so adding or erasing one can move its siblings. A RegNode pointer is
// good only until a vector that holds the node, or one of its ancestors, changes.
struct RegNode {
    std::string name;
    std::vector<RegNode> children;  // in the order they were created
    std::vector<RegValue> values;   // likewise
};

struct Store {
    RegNode roots[3];
    bool damaged = false;  // some line did not parse: never write over it
};

// Compares as Unicode text, so that letters outside ASCII match without regard to case too;
// comparing the UTF-8 bytes could not do that.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    return QString::fromUtf8(a.data(), qsizetype(a.size()))
               .compare(QString::fromUtf8(b.data(), qsizetype(b.size())), Qt::CaseInsensitive)
        == 0;
}

std::filesystem::path StorePath() { return vistrel::ProgramFolder() / "registry.dat"; }

// Empty parts are dropped, so leading, doubled and trailing backslashes do no harm. A null or
// empty subKey gives an empty list, which means the starting key itself.
std::vector<std::string> SplitPath(const char* subKey)
{
    std::vector<std::string> parts;
    std::string_view rest = subKey ? subKey : "";
    while (!rest.empty()) {
        size_t sep = rest.find('\\');
        std::string_view part = rest.substr(0, sep);
        if (!part.empty())
            parts.emplace_back(part);
        rest = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 1);
    }
    return parts;
}

RegNode* FindChild(RegNode& node, std::string_view name)
{
    for (auto& child : node.children)
        if (EqualNoCase(child.name, name))
            return &child;
    return nullptr;
}

RegValue* FindValue(RegNode& node, std::string_view name)
{
    for (auto& value : node.values)
        if (EqualNoCase(value.name, name))
            return &value;
    return nullptr;
}

// Returns null as soon as a part is missing, which is how a deleted key shows up under an open
// handle. If the same path is created again, the old handle works again.
RegNode* Resolve(Store& store, const RegistryKey& key)
{
    RegNode* node = &store.roots[key.root];
    for (const auto& part : key.path)
        if (!(node = FindChild(*node, part)))
            return nullptr;
    return node;
}

// --- The store file ------------------------------------------------------
//
// One line per key, "key" and its full path, followed by one line per value:
//   key "HKEY_LOCAL_MACHINE\\Software\\Orvel"
//   sz "Path" "C:\\Programs\\x.exe"
//   dword "AutoLoad" 1
// Names and texts are quoted with C escapes, so any byte can be stored.

void AppendQuoted(std::string& out, std::string_view s)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : s) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for
        // control characters below.
        unsigned char u = (unsigned char)c;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            // Line breaks have to be escaped because the store is read line by line; a raw one
            // would cut the entry in two.
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            // Exactly two digits are written and ReadQuoted takes exactly two, so a following
            // character that looks like a hex digit is not swallowed. Byte 0x1F becomes \x1f.
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

// On success rest starts right after the closing quote, so the caller can read the next field or
// check that nothing follows. On failure out may hold part of the text.
bool ReadQuoted(std::string_view& rest, std::string& out)
{
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    if (rest.empty() || rest.front() != '"')
        return false;
    out.clear();
    size_t i = 1;
    for (; i < rest.size() && rest[i] != '"'; ++i) {
        if (rest[i] != '\\') {
            out += rest[i];
            continue;
        }
        // Steps onto the character after the backslash; a line that ends in a backslash is
        // refused.
        if (++i >= rest.size())
            return false;
        switch (rest[i]) {
        case '"':
        case '\\': out += rest[i]; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            // Both digits must lie inside the line before they are read. For \x1f the result is 1
            // * 16 + 15 = 31.
            if (i + 2 >= rest.size() || vistrel::HexDigitValue(rest[i + 1]) < 0 || vistrel::HexDigitValue(rest[i + 2]) < 0)
                return false;
            out += char(vistrel::HexDigitValue(rest[i + 1]) * 16 + vistrel::HexDigitValue(rest[i + 2]));
            i += 2;
            break;
        }
        default: return false;
        }
    }
    // The loop ran off the end without a closing quote, as in a line that was cut short.
    if (i >= rest.size())
        return false;
    rest.remove_prefix(i + 1);
    return true;
}

// Writes a key before its children, in creation order. The path is passed on unescaped;
// AppendQuoted doubles its backslashes on output.
void AppendNode(std::string& out, const RegNode& node, const std::string& path, bool isRoot)
{
    // Roots exist without being listed, so one without values needs no line. Other keys get a line
    // even when empty, or they would be lost on the next load.
    if (!isRoot || !node.values.empty()) {
        out += "key ";
        AppendQuoted(out, path);
        out += '\n';
    }
    for (const auto& value : node.values) {
        if (value.type == REG_DWORD) {
            out += "dword ";
            AppendQuoted(out, value.name);
            // Needs four bytes of data. RegSetValueEx and ParseLine both ensure this for
            // REG_DWORD.
            out += ' ' + std::to_string(vistrel::LoadLe32(value.data.data())) + '\n';
        } else {
            out += "sz ";
            AppendQuoted(out, value.name);
            out += ' ';
            AppendQuoted(out, value.data);
            out += '\n';
        }
    }
    for (const auto& child : node.children)
        AppendNode(out, child, path + "\\" + child.name, false);
}

std::string SerializeStore(const Store& store)
{
    // The leading ';' makes ParseLine skip this line.
    std::string out = "; Registry of Vistrel. One key per \"key\" line, its values below it.\n";
    for (int r = 0; r < 3; ++r)
        AppendNode(out, store.roots[r], kRootNames[r], true);
    return out;
}

// Reads one line of the store into `store`; `current` is the key of the
// last "key" line, kept as a path because adding keys moves the nodes.
bool ParseLine(std::string_view line, Store& store, std::optional<RegistryKey>& current)
{
    if (line.empty() || line.front() == ';')
        return true;
    size_t space = line.find(' ');
    std::string_view word = line.substr(0, space);
    // The rest keeps its leading blank. ReadQuoted skips it, and a missing rest fails there as an
    // empty text.
    std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space);
    std::string name;
    if (!ReadQuoted(rest, name))
        return false;
    if (word == "key") {
        auto parts = SplitPath(name.c_str());
        // Root names must match exactly, including case, unlike the key names below them.
        auto root = std::find_if(std::begin(kRootNames), std::end(kRootNames),
                                 [&](const char* r) { return !parts.empty() && parts.front() == r; });
        if (!rest.empty() || root == std::end(kRootNames))
            return false;
        RegistryKey key { int(root - std::begin(kRootNames)), {} };
        RegNode* node = &store.roots[key.root];
        // Missing keys on the way are created, so a line for a deep key does not depend on lines
        // for its parents.
        for (size_t i = 1; i < parts.size(); ++i) {
            RegNode* child = FindChild(*node, parts[i]);
            if (!child) {
                // This may move the children of node but not node itself, which lives in its
                // parent's vector. The child pointer is therefore taken after the insertion.
                node->children.push_back({ parts[i], {}, {} });
                child = &node->children.back();
            }
            key.path.push_back(child->name);
            node = child;
        }
        current = std::move(key);
        return true;
    }
    RegNode* node = current ? Resolve(store, *current) : nullptr;
    // A value needs a key line before it, and a name may occur only once per key; a second one is
    // refused instead of replacing the first.
    if (!node || FindValue(*node, name))
        return false;
    if (word == "sz") {
        std::string text;
        if (!ReadQuoted(rest, text) || !rest.empty())
            return false;
        node->values.push_back({ name, REG_SZ, text });
        return true;
    }
    if (word == "dword") {
        if (rest.size() < 2 || rest.front() != ' ')
            return false;
        rest.remove_prefix(1);
        DWORD v = 0;
        // The whole rest must be one decimal number that fits a DWORD. A sign, a blank or trailing
        // text such as "12x" makes the line invalid.
        auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
        if (ec != std::errc() || end != rest.data() + rest.size())
            return false;
        std::string data(4, '\0');
        vistrel::StoreLe32(data.data(), v);
        node->values.push_back({ name, REG_DWORD, data });
        return true;
    }
    return false;
}

// A line that does not parse marks the store damaged: what did parse can be
// read, but the store is never written over, so nothing in it is lost.
Store LoadStore()
{
    Store store;
    std::error_code ec;
    // A missing file is an empty store and not a damaged one, so the first change can create it.
    if (!std::filesystem::exists(StorePath(), ec))
        return store;
    std::ifstream in(StorePath(), std::ios::binary);
    if (!in) {
        store.damaged = true;
        return store;
    }
    std::string line;
    std::optional<RegistryKey> current;
    while (std::getline(in, line)) {
        // Accepts files with CR LF ends. A carriage return that belongs to a text is stored as an
        // escape, so a raw one here is not data.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Loading goes on after a bad line, so that later keys and values can still be read.
        if (!ParseLine(line, store, current))
            store.damaged = true;
    }
    if (in.bad())
        store.damaged = true;
    return store;
}

LSTATUS SaveStore(const Store& store)
{
    if (store.damaged)
        return ERROR_CANTWRITE;
    return vistrel::WriteFileAtomically(StorePath(), SerializeStore(store)) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

bool IsRootKey(HKEY key) { return key == &g_rootKeys[0] || key == &g_rootKeys[1] || key == &g_rootKeys[2]; }

// The caller must hold g_registryMutex. Only the pointer is compared, so a null or closed handle
// can be tested without reading through it.
bool IsValidHandle(HKEY key) { return key && (IsRootKey(key) || g_openKeys.count(key) != 0); }

// Opens (or with `create`, creates) `subKey` below `root`.
LSTATUS OpenKey(HKEY root, const char* subKey, HKEY* result, bool create)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard lock(g_registryMutex);
    if (!IsValidHandle(root))
        return ERROR_INVALID_HANDLE;
    Store store = LoadStore();
    RegNode* node = Resolve(store, *root);
    if (!node)
        return ERROR_KEY_DELETED;
    // The new handle gets the full path from the root, so it does not depend on the handle it was
    // opened from, which may be closed first.
    RegistryKey key { root->root, root->path };
    bool created = false;
    for (auto& part : SplitPath(subKey)) {
        RegNode* child = FindChild(*node, part);
        if (!child) {
            // When only opening, the first missing part ends the search with nothing changed.
            if (!create)
                return ERROR_FILE_NOT_FOUND;
            node->children.push_back({ part, {}, {} });
            child = &node->children.back();
            created = true;
        }
        // Takes the stored spelling of the name, which may differ in case from the caller's.
        key.path.push_back(child->name);
        node = child;
    }
    // Saved once after the whole path exists. If that fails, no handle is given out, and the new
    // keys vanish with the local store.
    if (created)
        if (LSTATUS status = SaveStore(store); status != ERROR_SUCCESS)
            return status;
    // The unique_ptr frees the handle if the insertion throws. After release it belongs to the
    // caller until RegCloseKey deletes it.
    auto handle = std::make_unique<RegistryKey>(std::move(key));
    g_openKeys.insert(handle.get());
    *result = handle.release();
    return ERROR_SUCCESS;
}

// Runs `action` on the key's node of a freshly loaded store; saves the store
// when the action reports a change.
template<typename Action>
LSTATUS WithKey(HKEY key, Action&& action)
{
    std::lock_guard lock(g_registryMutex);
    if (!IsValidHandle(key))
        return ERROR_INVALID_HANDLE;
    Store store = LoadStore();
    // The node lives in the local store, so an action must copy out what it needs and not keep the
    // pointer.
    RegNode* node = Resolve(store, *key);
    if (!node)
        return ERROR_KEY_DELETED;
    bool changed = false;
    LSTATUS status = action(*node, changed);
    // A failed action is not saved, even if it had already altered the tree in memory.
    if (status == ERROR_SUCCESS && changed)
        status = SaveStore(store);
    return status;
}

// Copies `name` into `buffer` of `*size` bytes as a zero-terminated text.
LSTATUS CopyName(const std::string& name, char* buffer, DWORD* size)
{
    // On entry *size is the room including the zero. If it is too small, it becomes the room
    // needed; on success it is the length without the zero. For "abc" a size of 3 fails and
    // becomes 4, and a size of 4 succeeds and becomes 3.
    if (name.size() + 1 > *size) {
        *size = DWORD(name.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = DWORD(name.size());
    return ERROR_SUCCESS;
}

}  // namespace

const HKEY HKEY_CLASSES_ROOT = &g_rootKeys[0];
const HKEY HKEY_CURRENT_USER = &g_rootKeys[1];
const HKEY HKEY_LOCAL_MACHINE = &g_rootKeys[2];

LSTATUS RegOpenKeyEx(HKEY root, const char* subKey, HKEY* result)
{
    return OpenKey(root, subKey, result, false);
}

// Opens the key if it is there already; missing parts of the path are created together.
LSTATUS RegCreateKeyEx(HKEY root, const char* subKey, HKEY* result)
{
    return OpenKey(root, subKey, result, true);
}

// Root handles can be closed any number of times without effect.
LSTATUS RegCloseKey(HKEY key)
{
    std::lock_guard lock(g_registryMutex);
    if (IsRootKey(key))
        return ERROR_SUCCESS;
    // Removal from the set decides whether the pointer may be deleted, so closing a handle twice
    // in a row gives an error instead of a second delete.
    if (!g_openKeys.erase(key))
        return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}

// With null data and a non-null size it reports only the bytes needed, so a caller can size its
// buffer first. With both null it tests whether the value exists and can fetch its type.
LSTATUS RegQueryValueEx(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    return WithKey(key, [&](RegNode& node, bool&) -> LSTATUS {
        const RegValue* value = FindValue(node, name ? name : "");
        if (!value)
            return ERROR_FILE_NOT_FOUND;
        // A text is stored without its zero but counted with it: "abc" needs 4 bytes. The same
        // count is returned on success, unlike the name lengths from CopyName.
        DWORD needed = value->type == REG_SZ ? DWORD(value->data.size() + 1) : DWORD(value->data.size());
        if (type)
            *type = value->type;
        if (!size)
            return ERROR_SUCCESS;
        // The type has been set by now, so the caller learns it even when the buffer is too small.
        if (data && *size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (data) {
            std::memcpy(data, value->data.data(), value->data.size());
            if (value->type == REG_SZ)
                data[value->data.size()] = 0;
        }
        *size = needed;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegSetValueEx(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size)
{
    RegValue wanted { name ? name : "", type, {} };
    if (type == REG_SZ) {
        auto text = reinterpret_cast<const char*>(data);
        // The text ends at the first zero or after size bytes, so data without a zero is not read
        // past its end. "abc" gives the same result with size 3 or with size 4 and its zero. Null
        // data stores an empty text.
        wanted.data = data ? std::string(text, strnlen(text, size)) : std::string();
    } else if (type == REG_DWORD) {
        if (!data || size != 4)
            return ERROR_INVALID_PARAMETER;
        wanted.data.assign(reinterpret_cast<const char*>(data), 4);
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    return WithKey(key, [&](RegNode& node, bool& changed) -> LSTATUS {
        RegValue* value = FindValue(node, wanted.name);
        if (!value) {
            node.values.push_back(wanted);
            // Only a new or different value sets the flag; setting the same value again leaves the
            // file alone.
            changed = true;
        } else if (value->type != wanted.type || value->data != wanted.data) {
            // The value keeps its place and the spelling of its name.
            value->type = wanted.type;
            value->data = wanted.data;
            changed = true;
        }
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteValue(HKEY key, const char* name)
{
    // A null name means the unnamed value, as in the query and set calls.
    return WithKey(key, [&](RegNode& node, bool& changed) -> LSTATUS {
        auto it = std::find_if(node.values.begin(), node.values.end(),
                               [&](const RegValue& v) { return EqualNoCase(v.name, name ? name : ""); });
        if (it == node.values.end())
            return ERROR_FILE_NOT_FOUND;
        node.values.erase(it);
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteKey(HKEY key, const char* subKey)
{
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    auto parts = SplitPath(subKey);
    if (parts.empty())
        return ERROR_ACCESS_DENIED;  // a key does not delete itself through its own handle here
    // The last part is split off because the key has to be erased from its parent's list of
    // children.
    std::string last = parts.back();
    parts.pop_back();
    return WithKey(key, [&](RegNode& node, bool& changed) -> LSTATUS {
        RegNode* parent = &node;
        for (const auto& part : parts)
            if (!(parent = FindChild(*parent, part)))
                return ERROR_FILE_NOT_FOUND;
        auto it = std::find_if(parent->children.begin(), parent->children.end(),
                               [&](const RegNode& c) { return EqualNoCase(c.name, last); });
        if (it == parent->children.end())
            return ERROR_FILE_NOT_FOUND;
        // The whole subtree goes with the key. Open handles to keys in it stay in g_openKeys and
        // must still be closed; using them gives ERROR_KEY_DELETED.
        parent->children.erase(it);
        changed = true;
        return ERROR_SUCCESS;
    });
}

// The index follows creation order and the store is loaded anew on each call. Deleting a key moves
// the later ones down by one, so a loop that deletes while counting up would skip some.
LSTATUS RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* size)
{
    if (!name || !size)
        return ERROR_INVALID_PARAMETER;
    return WithKey(key, [&](RegNode& node, bool&) -> LSTATUS {
        if (index >= node.children.size())
            return ERROR_NO_MORE_ITEMS;
        return CopyName(node.children[index].name, name, size);
    });
}

LSTATUS RegEnumValue(HKEY key, DWORD index, char* name, DWORD* size, DWORD* type)
{
    if (!name || !size)
        return ERROR_INVALID_PARAMETER;
    return WithKey(key, [&](RegNode& node, bool&) -> LSTATUS {
        if (index >= node.values.size())
            return ERROR_NO_MORE_ITEMS;
        // Set before the name is copied, so the type is known even if the name does not fit.
        if (type)
            *type = node.values[index].type;
        return CopyName(node.values[index].name, name, size);
    });
}

}  // namespace win
