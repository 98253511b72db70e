#pragma once
// The import module registry: every kind of file the program can open or
// insert, and the module that reads it. The module list's order is the probe
// order. It answers which module (and file type id) belongs to a file name,
// hands out modules and fresh readers by module id, and builds the file
// dialogs' filters. One instance lives from start-up to exit.
// Thread: the user-interface thread only.

#include "media/registry/ImportModuleTable.h"

#include <string>
#include <vector>

namespace vistrel {

/// File type id of everything a reader module takes.
constexpr int32_t kFileTypeVideo = 45;
/// FindModuleForFile mode: match by extension only.
constexpr win::DWORD kFindByExtension = 1;
/// GetModuleByGuid flag: make a new instance through the module's factory.
constexpr win::DWORD kNewInstance = 1;
/// Entry flag: the module is switched off.
constexpr uint32_t kModuleDisabled = 1;

/// String-table ids of the filters and the audio chooser.
constexpr long kFilterSlideshowsAndVideo = 1913;
constexpr long kFilterAudio = 1914;
constexpr long kTitleChooseAudioFiles = 1915;

/// One registry entry.
struct ImportModule {
    uint32_t flags = 0;
    ImportPlugInInfo info; ///< the entry owns its strings
    ImportModuleFactory factory = nullptr;
    IOVVideoImportPlugIn* module = nullptr; ///< one reference held
};

/// The registry's own calling convention (not COM), in slot order.
class iFileImportController {
public:
    virtual win::HRESULT Initialize() = 0;
    virtual win::HRESULT NotImplemented() = 0;
    virtual int32_t FindModuleForFile(const char* fileName, win::GUID* moduleId, win::DWORD mode) = 0;
    virtual win::HRESULT GetCount(int32_t* count) = 0;
    virtual win::HRESULT GetModuleByGuid(win::GUID moduleId, IOVVideoImportPlugIn** module, win::DWORD flags) = 0;
    virtual win::HRESULT GetModule(int32_t index, IOVVideoImportPlugIn** module, win::DWORD reserved) = 0;
    virtual win::HRESULT GetModuleFlags(win::GUID moduleId, uint32_t* flags) = 0;
    virtual win::HRESULT SetModuleFlags(win::GUID moduleId, uint32_t flags) = 0;
    virtual win::HRESULT Clear() = 0;

protected:
    ~iFileImportController() = default;
};

class CFileImportController final : public iFileImportController {
public:
    CFileImportController() = default;
    ~CFileImportController();
    CFileImportController(const CFileImportController&) = delete;
    CFileImportController& operator=(const CFileImportController&) = delete;

    /// Builds the list from the module table; a module that cannot be made
    /// is left out. 0.
    win::HRESULT Initialize() override;
    /// E_NOTIMPL.
    win::HRESULT NotImplemented() override { return win::E_NOTIMPL; }
    /// The file type id of the first module that takes the file (45 for
    /// reader modules), or 0. `mode` bit 0: by extension only.
    int32_t FindModuleForFile(const char* fileName, win::GUID* moduleId, win::DWORD mode) override;
    win::HRESULT GetCount(int32_t* count) override;
    /// Without kNewInstance: the registry's own instance, no reference
    /// added. With it: a new instance with one reference for the caller, or
    /// (for an internal module) S_OK with the output untouched.
    win::HRESULT GetModuleByGuid(win::GUID moduleId, IOVVideoImportPlugIn** module, win::DWORD flags) override;
    /// The registry's own instance at `index`, no reference added.
    win::HRESULT GetModule(int32_t index, IOVVideoImportPlugIn** module, win::DWORD reserved) override;
    win::HRESULT GetModuleFlags(win::GUID moduleId, uint32_t* flags) override;
    win::HRESULT SetModuleFlags(win::GUID moduleId, uint32_t flags) override;
    /// Releases every module and frees every entry. 0.
    win::HRESULT Clear() override;

private:
    ImportModule* Find(const win::GUID& moduleId);
    std::vector<ImportModule*> m_modules;
};

/// The single instance, or null outside start-up .. exit.
CFileImportController* ImportController();
/// Makes the instance, initialises it and lets the engine reach it through
/// its media service.
void CreateImportController();
/// Clears and destroys the instance; the engine's media service returns to
/// its default.
void DestroyImportController();

/// A file dialog filter from the string-table text `stringId`, whose "%" is
/// replaced by the patterns of the chosen modules' include lists ("*.EXT"
/// joined with ";"): for 1913 the modules without capability 4, after
/// "*.dsq"; for 1914 those with capability 8; for any other id all.
std::string BuildImportFilter(long stringId);

/// Runs the multi-selection open dialog with the title `titleId` and the
/// filter BuildImportFilter(`filterId`). 1 with the chosen paths in
/// `result`, 0 when cancelled.
int ChooseImportFiles(std::vector<std::string>& result, long titleId, const char* initialFolder,
                      const char* defaultName, long filterId, unsigned long dialogFlags);

} // namespace vistrel
