/*
 * Answers the engine's media questions by passing them to the import registry and to the free
 * functions of the CD, MIDI, export and video code. File types without an importer here, and
 * searches made while no controller exists, go to the base class. One static object does this and
 * holds no data of its own. Registering it also installs the jukebox table writer, and
 * unregistering undoes both.
 */
#include "media/registry/RegistryMediaService.h"

#include "engine/services/MediaService.h"
#include "media/cd/CdDialogs.h"
#include "media/cd/CdPreview.h"
#include "media/cd/CdTrackImport.h"
#include "media/export/ExportCommands.h"
#include "media/helpers/SongToEmail.h"
#include "media/import/CompressedAudioImport.h"
#include "media/import/VideoSound.h"
#include "media/jukebox/JukeboxTable.h"
#include "media/midi/MidiFileProjects.h"
#include "media/midi/MidiObjects.h"
#include "media/midi/MidiPreview.h"
#include "media/properties/VideoObjectProperties.h"
#include "media/registry/FileImportController.h"
#include "media/writers/wm/WebStreamExport.h"

namespace vistrel {

namespace {

    class RegistryMediaService final : public MediaService {
    public:
        int32_t FindModuleForFile(const std::string& path, bool byExtension) override
        {
            // The controller is fetched on each call and not kept, so the service can be
            // registered before a controller exists or outlive it.
            CFileImportController* controller = ImportController();
            if (!controller)
                return MediaService::FindModuleForFile(path, byExtension);
            // The null argument says that the caller wants the type only, not the module's id.
            return controller->FindModuleForFile(path.c_str(), nullptr, byExtension ? kFindByExtension : 0);
        }
        ProjektInfo* ImportMediaFile(
            int32_t typeId, const MediaImportRequest& request, int32_t* length, int32_t* channels) override
        {
            if (typeId == kFileTypeCompressedAudio)
                return ImportCompressedMedia(request.path, length, channels, request.slideshow, request.option);
            if (typeId == kFileTypeQuickTime)
                return ImportAiff(request.path);
            if (typeId == kFileTypeMidi)
                return ImportMidiFile(request.path, request.slideshow);
            if (typeId == kFileTypeCdTrack)
                return ImportCdTrack(request.path, request.slideshow);
            // Types not handled above keep the engine's own import, so a new type needs a branch
            // only if it must be handled differently.
            return MediaService::ImportMediaFile(typeId, request, length, channels);
        }
        ProjektInfo* ImportVideoSound(const std::string& path, ProjektInfo* video) override
        {
            // `sound` starts as null, so the caller gets null when the import sets no project.
            ProjektInfo* sound = nullptr;
            vistrel::ImportVideoSound(path, nullptr, nullptr, video, &sound);
            return sound;
        }
        int32_t RunExportCommand(ProjektInfo* project, uint32_t commandId) override
        {
            return vistrel::RunExportCommand(project, commandId);
        }
        int32_t ChooseEmailBandwidth(ProjektInfo* project) override { return vistrel::ChooseEmailBandwidth(project); }
        int32_t ExportForEmail(ProjektInfo* project, int32_t code, const std::string& path) override
        {
            return vistrel::ExportForEmail(project, code, path);
        }
        int32_t WriteMidiFile(const std::string& path, ProjektInfo* project, double tempo, bool ask) override
        {
            return vistrel::WriteMidiFile(path, project, tempo, ask);
        }
        void HandleMidiObjectCommand(PlayListEntry* object, ProjektInfo* project, uint32_t command, float value) override
        {
            vistrel::HandleMidiObjectCommand(object, MidiCommandRecord { project, command, value });
        }
        // The `vistrel::` prefix here and on the neighbouring calls is needed: inside the class
        // the plain name finds the member, which would call itself without end.
        ProjektInfo* CopyMidiProject(const ProjektInfo* source) override { return vistrel::CopyMidiProject(source); }
        int64_t PlayMidiFile(const std::string& path, double tempo, const std::string& wavePath) override
        {
            return vistrel::PlayMidiFile(path, tempo, wavePath);
        }
        bool IsMidiFilePlaying(const std::string& path) override { return vistrel::IsMidiFilePlaying(path); }
        void ShowCdDriveConfiguration(ProjektInfo* slideshow) override { vistrel::ShowCDDriveConfiguration(slideshow); }
        int32_t ToggleCdTrack(const std::string& path, const std::string& wavePath) override
        {
            return int32_t(vistrel::ToggleCdTrack(path, wavePath));
        }
        void StopCDAudio() override { vistrel::StopCDAudio(); }
        int32_t PlayCdTrack(const std::string& path, const std::string& wavePath) override
        {
            // The result is 1 when the track plays on the drive, 2 when it was written to
            // `wavePath` and that wave started playing, and 0 otherwise. A wave that was written
            // but doesn't start therefore counts as 0.
            switch (vistrel::PlayCdTrack(path, wavePath, true)) {
            case CdPreviewResult::OnDrive:
                return 1;
            case CdPreviewResult::WaveWritten:
                return PlayCdPreviewWave(wavePath) ? 2 : 0;
            default:
                return 0;
            }
        }
        void RememberCdTrack(const std::string& path) override { vistrel::RememberCdTrack(path); }
        int32_t OpenVideoObjectProperties(ProjektInfo* video) override
        {
            return vistrel::OpenVideoObjectProperties(video);
        }
    };

    // The engine is given this object's address, so it needs static lifetime.
    RegistryMediaService s_service;

} // namespace

void RegisterRegistryMediaService()
{
    RegisterMediaService(&s_service);
    InstallJukeboxTableWriter(true);
}

void UnregisterRegistryMediaService()
{
    // Another service may have been registered in the meantime; it is left in place, and only our
    // own is taken out. The jukebox writer is removed in either case.
    if (&Media() == &s_service)
        RegisterMediaService(nullptr);
    InstallJukeboxTableWriter(false);
}

} // namespace vistrel
