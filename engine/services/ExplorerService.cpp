/*
 * Answers for the file explorer until a service is registered: with no file list behind it, the
 * queries give false and the commands do nothing.
 */
#include "engine/services/ExplorerService.h"

namespace vistrel {

namespace {

    ExplorerService s_defaultExplorer;
    ExplorerService* s_explorerService = nullptr;

} // namespace

bool ExplorerService::AdvancesMediaPreview() { return false; }
bool ExplorerService::IsScreenPointOverFileList(int32_t, int32_t) { return false; }
// Leaves the caller's string as it was, so only the return value tells whether a folder was given.
bool ExplorerService::GetFileListFolder(std::string&) { return false; }
void ExplorerService::RefreshFileList() { }
void ExplorerService::OfferExportedFile(const std::string&) { }

ExplorerService& Explorer() { return s_explorerService ? *s_explorerService : s_defaultExplorer; }

void RegisterExplorerService(ExplorerService* service) { s_explorerService = service; }

} // namespace vistrel
