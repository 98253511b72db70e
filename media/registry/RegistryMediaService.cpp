#include "media/registry/RegistryMediaService.h"

#include "engine/services/MediaService.h"
#include "media/export/ExportCommands.h"
#include "media/helpers/SongToEmail.h"
#include "media/registry/FileImportController.h"

namespace vistrel {

namespace {

    class RegistryMediaService final : public MediaService {
    public:
        int32_t FindModuleForFile(const std::string& path, bool byExtension) override
        {
            CFileImportController* controller = ImportController();
            if (!controller)
                return MediaService::FindModuleForFile(path, byExtension);
            return controller->FindModuleForFile(path.c_str(), nullptr, byExtension ? kFindByExtension : 0);
        }
        int32_t RunExportCommand(ProjektInfo* project, uint32_t commandId) override
        {
            return vistrel::RunExportCommand(project, commandId);
        }
        int32_t ChooseEmailBandwidth(ProjektInfo* project) override { return vistrel::ChooseEmailBandwidth(project); }
    };

    RegistryMediaService s_service;

} // namespace

void RegisterRegistryMediaService() { RegisterMediaService(&s_service); }

void UnregisterRegistryMediaService()
{
    if (&Media() == &s_service)
        RegisterMediaService(nullptr);
}

} // namespace vistrel
