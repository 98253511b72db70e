/*
 * Keeps the ordered list of import modules and uses it to decide which module, and which file type
 * id, belongs to a file name. CreateImportController fills the list from the module table before
 * it registers the media service and the reader bridge; DestroyImportController undoes this in
 * reverse. FindModuleForFile narrows the modules by the extension lists cached in their entries,
 * then lets a candidate probe the file, and the first to accept wins. BuildImportFilter walks the
 * same list to collect dialog patterns. GetModule lends out pointers without adding a reference,
 * so they must not be used after Clear.
 */
#include "media/registry/FileImportController.h"

#include "engine/core/Messages.h"
#include "media/registry/RegistryMediaService.h"
#include "media/registry/VideoReaderBridge.h"
#include "platform/com/ComPtr.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

namespace vistrel {

namespace {

    CFileImportController* s_controller = nullptr;

    /// Upper-case extension without dots; ".ttt" stands for none.
    std::string ExtensionKey(const char* fileName)
    {
        std::string_view const name(fileName);
        size_t const slash = name.find_last_of('/');
        size_t const dot = name.find_last_of('.');
        // A dot before the last slash belongs to a folder name, so "v1.2/readme" counts as having
        // no extension and ends up as "TTT" once the dots are stripped below.
        std::string extension = dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)
            ? std::string(".ttt")
            : std::string(name.substr(dot));
        extension.erase(std::remove(extension.begin(), extension.end(), '.'), extension.end());
        // The lambda takes unsigned char because toupper is undefined for the negative values a
        // plain char can hold in non-ASCII names.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return char(std::toupper(c)); });
        return extension;
    }

    bool ListHas(const char* list, const std::string& extension)
    {
        // The search is case-sensitive and relies on upper-case lists, which is why ExtensionKey
        // upper-cases its result. A null list matches nothing.
        return list && std::string_view(list).find(extension) != std::string_view::npos;
    }

    IOVVideoImportPlugIn* MakeInternal(const ImportModuleRow& row)
    {
        // The description receives the row's text pointers, not copies, so the table's strings
        // must outlive the module. A failed allocation yields null, which Initialize skips.
        InternalModuleDescription description;
        description.name = row.name;
        description.moduleId = row.moduleId;
        description.extensions = row.extensions;
        description.excludedExtensions = row.excludedExtensions;
        description.capabilities = row.capabilities;
        auto* module = new (std::nothrow) CImportModule(description, row.probes, row.fileTypeId);
        return module;
    }

} // namespace

CFileImportController::~CFileImportController() { Clear(); }

win::HRESULT CFileImportController::Initialize()
{
    for (const ImportModuleRow& row : ImportModuleTable()) {
        auto entry = std::make_unique<ImportModule>();
        entry->module = row.factory ? row.factory() : MakeInternal(row);
        // A factory may answer null, for example when the external class is not registered. The
        // row is then dropped and the unique_ptr frees its entry, so a list index need not equal
        // the table row.
        if (!entry->module)
            continue;
        entry->module->GetPlugInInfo(&entry->info);
        entry->factory = row.factory;
        m_modules.push_back(entry.release());
    }
    return win::S_OK;
}

// List order settles ties between modules that would both accept the file. `*moduleId` is written
// only on a match and keeps the caller's value when the result is 0.
int32_t CFileImportController::FindModuleForFile(const char* fileName, win::GUID* moduleId, win::DWORD mode)
{
    if (!fileName)
        return 0;
    std::string const extension = ExtensionKey(fileName);
    bool const byExtension = (mode & kFindByExtension) != 0;
    for (ImportModule* entry : m_modules) {
        if (!entry || !entry->module || (entry->flags & kModuleDisabled))
            continue;
        const ImportPlugInInfo& info = entry->info;
        bool candidate = (info.capabilities & kCapIncludeList) && ListHas(info.extensions, extension);
        if (!candidate) {
            if (byExtension)
                continue;
            // Without an include match, a search by content still considers a module whose active
            // exclude list lacks the extension, or one with neither list. With an exclude list of
            // "AVI", "clip.avi" is passed over while "clip.dat" goes on to the probe.
            bool const excluding = info.excludedExtensions && (info.capabilities & kCapExcludeList);
            if (excluding)
                candidate = !ListHas(info.excludedExtensions, extension);
            else
                candidate = !info.extensions && !info.excludedExtensions;
            if (!candidate)
                continue;
        }
        // Declared inside the loop so that the stream reference is dropped at the end of each
        // pass, whichever way the pass ends.
        win::ComPtr<IOVVideoStream> stream;
        if (entry->module->QueryInterface(IID_IOVVideoStream, stream.ReleaseAndGetVoidAddress()) != win::S_OK)
            continue;
        int32_t fileType = 0;
        bool chosen = false;
        bool probe = true;
        if (byExtension) {
            std::error_code error;
            // In extension mode a video module is accepted without opening the file. A non-video
            // module is probed if the file exists, because its id comes from the probe; for a
            // missing file the answer is kFileTypeVideo. The error_code overload makes a failed
            // lookup count as missing instead of throwing.
            if (!(info.capabilities & kCapNonVideo) || !std::filesystem::exists(fileName, error)) {
                chosen = true;
                fileType = kFileTypeVideo;
                probe = false;
            }
        }
        if (probe) {
            win::DWORD scratch = 0, id = 0;
            if (stream->Probe(fileName, &scratch, &id) == win::S_OK) {
                chosen = true;
                // An accepting module that leaves the id at 0 gets kFileTypeVideo (45); a nonzero
                // id passes through unchanged.
                fileType = id != 0 ? int32_t(id) : kFileTypeVideo;
            }
        }
        if (chosen) {
            if (moduleId)
                *moduleId = info.moduleId;
            return fileType;
        }
    }
    return 0;
}

win::HRESULT CFileImportController::GetCount(int32_t* count)
{
    if (!count)
        return win::E_POINTER;
    *count = int32_t(m_modules.size());
    return win::S_OK;
}

ImportModule* CFileImportController::Find(const win::GUID& moduleId)
{
    // If two entries shared an id, the earlier one would answer. The entry stays owned by the
    // list.
    for (ImportModule* entry : m_modules)
        if (entry && entry->info.moduleId == moduleId)
            return entry;
    return nullptr;
}

win::HRESULT CFileImportController::GetModuleByGuid(win::GUID moduleId, IOVVideoImportPlugIn** module,
                                                    win::DWORD flags)
{
    if (!module)
        return win::E_POINTER;
    ImportModule* entry = Find(moduleId);
    if (!entry)
        return win::E_FAIL;
    // Set `*module` to null before asking for kNewInstance: the result alone does not tell whether
    // an instance was made.
    if (!(flags & kNewInstance))
        *module = entry->module;
    else if (entry->factory)
        *module = entry->factory();
    return win::S_OK;
}

win::HRESULT CFileImportController::GetModule(int32_t index, IOVVideoImportPlugIn** module, win::DWORD)
{
    if (!module)
        return win::E_POINTER;
    if (index < 0 || size_t(index) >= m_modules.size() || !m_modules[size_t(index)])
        return win::E_FAIL;
    *module = m_modules[size_t(index)]->module;
    return win::S_OK;
}

win::HRESULT CFileImportController::GetModuleFlags(win::GUID moduleId, uint32_t* flags)
{
    if (!flags)
        return win::E_POINTER;
    ImportModule* entry = Find(moduleId);
    if (!entry)
        return win::E_FAIL;
    *flags = entry->flags;
    return win::S_OK;
}

win::HRESULT CFileImportController::SetModuleFlags(win::GUID moduleId, uint32_t flags)
{
    ImportModule* entry = Find(moduleId);
    if (!entry)
        return win::E_FAIL;
    // Replaces the whole word, so a caller changing one bit must read the flags first, as the
    // module editor's OnOK does.
    entry->flags = flags;
    return win::S_OK;
}

win::HRESULT CFileImportController::Clear()
{
    // Release gives up only the registry's own reference; a module referenced elsewhere lives on.
    // Emptying the vector makes a second call do nothing, which DestroyImportController needs
    // because the destructor calls Clear again.
    for (ImportModule* entry : m_modules) {
        if (!entry)
            continue;
        if (entry->module)
            entry->module->Release();
        FreePlugInInfoStrings(entry->info);
        delete entry;
    }
    m_modules.clear();
    return win::S_OK;
}

CFileImportController* ImportController() { return s_controller; }

void CreateImportController()
{
    if (s_controller)
        return;
    s_controller = new CFileImportController();
    // Filled before the registrations, so that requests arriving through them find the modules in
    // place.
    s_controller->Initialize();
    RegisterRegistryMediaService();
    RegisterVideoReaderBridge();
}

void DestroyImportController()
{
    if (!s_controller)
        return;
    // Both routes into the registry are withdrawn before the modules they lead to are released.
    UnregisterVideoReaderBridge();
    UnregisterRegistryMediaService();
    s_controller->Clear();
    delete s_controller;
    s_controller = nullptr;
}

std::string BuildImportFilter(long stringId)
{
    std::string const text = TableText(stringId);
    std::string patterns;
    auto add = [&](std::string_view pattern) {
        if (!patterns.empty())
            patterns += ';';
        patterns += pattern;
    };
    if (stringId == kFilterSlideshowsAndVideo)
        add("*.dsq");
    int32_t count = 0;
    if (s_controller)
        s_controller->GetCount(&count);
    for (int32_t i = 0; i < count; ++i) {
        IOVVideoImportPlugIn* module = nullptr;
        if (s_controller->GetModule(i, &module, 0) != win::S_OK || !module)
            continue;
        ImportPlugInInfo info;
        // This is a fresh description, separate from the entry's cached one, so its strings are
        // freed at the end of the pass.
        if (module->GetPlugInInfo(&info) != win::S_OK)
            continue;
        // For kFilterAudio, the internal rows with capabilities 13 or 14 pass because both contain
        // 8, while the MIDI row's 5 does not.
        bool const chosen = stringId == kFilterSlideshowsAndVideo ? !(info.capabilities & kCapNonVideo)
            : stringId == kFilterAudio                            ? (info.capabilities & kCapAudio) != 0
                                                                  : true;
        if (chosen && info.extensions && std::string_view(info.extensions).size() >= 2) {
            std::string_view list(info.extensions);
            // Cuts the list at each bar: "MID|MIDI" adds "*.MID" and then "*.MIDI". Empty pieces,
            // such as the one a trailing bar could leave, add nothing.
            while (!list.empty()) {
                size_t const bar = list.find('|');
                std::string_view const extension = list.substr(0, bar);
                if (!extension.empty())
                    add("*." + std::string(extension));
                list = bar == std::string_view::npos ? std::string_view() : list.substr(bar + 1);
            }
        }
        FreePlugInInfoStrings(info);
    }
    std::string result = text;
    // Only the first "%" is replaced; a text without one is returned as it stands.
    if (size_t const percent = result.find('%'); percent != std::string::npos)
        result.replace(percent, 1, patterns);
    return result;
}

int ChooseImportFiles(std::vector<std::string>& result, long titleId, const char* initialFolder,
                      const char* defaultName, long filterId, unsigned long dialogFlags)
{
    // Named locals keep both texts alive while the dialog uses their c_str pointers.
    std::string const title = TableText(titleId);
    std::string const filter = BuildImportFilter(filterId);
    return MultiFileDialog(&result, title.c_str(), initialFolder, defaultName, filter.c_str(), dialogFlags);
}

} // namespace vistrel
