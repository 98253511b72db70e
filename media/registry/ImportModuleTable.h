#pragma once
// The import modules, in list (and probe) order: one row per module. A row
// either describes an internal module (identification only, with its probe
// and file type id) or names the factory of a reader module, which then
// describes itself (the row's texts repeat that description for review).

#include "media/registry/ImportModule.h"

#include <span>

namespace vistrel {

struct ImportModuleRow {
    const char* name;
    win::GUID moduleId;
    const char* extensions; ///< include list, or null
    const char* excludedExtensions; ///< exclude list, or null
    uint32_t capabilities;
    InternalProbes probes; ///< internal modules
    int32_t fileTypeId; ///< internal modules: the id of probes A and D
    ImportModuleFactory factory; ///< reader modules and the external module; null for internal ones
};

/// The sixteen rows.
std::span<const ImportModuleRow> ImportModuleTable();

/// {56D398DF-F37D-4D6D-94CC-8B3EA36C3A39}: the external import module's class.
constexpr win::CLSID CLSID_ExternalImportModule
    = { 0x56D398DF, 0xF37D, 0x4D6D, { 0x94, 0xCC, 0x8B, 0x3E, 0xA3, 0x6C, 0x3A, 0x39 } };

/// The external module's factory: the in-process class registered under
/// HKEY_CLASSES_ROOT "CLSID\{56D398DF-...}\InprocServer32", asked for
/// IOVVideoImportPlugIn; null when the class is not registered or not made.
IOVVideoImportPlugIn* CreateExternalImportModule();

} // namespace vistrel
