#pragma once
// What the engine needs of the disc authoring bridge and web publishing subsystem.

#include <cstdint>
#include <span>
#include <vector>

namespace vistrel {
struct PlayListEntry;
struct ProjektInfo;

/// What the engine needs of the disc authoring bridge and web publishing subsystem. Until that subsystem
/// registers its own, the disc-authoring library is never loaded; the only
/// chapter data are then the raw bytes of the "mcin" chunks a project file
/// held, which the default keeps in the owner's chapter data link as a raw
/// holder (engine/ProjectFileChunksCarried.h), so that a save writes them back.
/// Thread: the user-interface thread.
class PublishingService {
public:
    virtual ~PublishingService() = default;
    /// When the object (or marker) holds chapter data, deletes it (through
    /// the library when it is loaded) and clears the link; nothing otherwise.
    virtual void DeleteObjectChapterData(PlayListEntry& entry);
    /// Gives `target` (a marker, or an object copy) its own copy of the
    /// chapter data of `source`, releasing any chapter data of its own
    /// first (a link it shares with `source` is only dropped). 1 on success or when there is nothing to
    /// copy; 0 when the library is missing for chapter data only it can copy,
    /// or the copy fails (`target` is then left without chapter data).
    virtual int CopyChapterData(PlayListEntry& target, const PlayListEntry& source);
    /// Gives an object or marker its chapter data from the data of its
    /// "mcin" chunk. The default keeps the bytes raw.
    virtual void ReadChapterData(PlayListEntry& owner, std::span<const uint8_t> data);
    /// The data of the owner's "mcin" chunk to write; empty when it has none.
    virtual std::vector<uint8_t> ChapterDataBytes(const PlayListEntry& owner);
    /// A slideshow opened or made for the disc becomes one of its movies;
    /// a closing slideshow leaves the disc. Without the library there is no
    /// disc: false.
    virtual bool AddProjectToDisc(ProjektInfo* project);
    virtual bool RemoveProjectFromDisc(ProjektInfo* project);
    /// Brings the chapter markers of a slideshow on the disc in line with its
    /// slides, as adding it to the disc does: a save writes the markers a
    /// load of the file will hold. Without the library: nothing.
    virtual void UpdateChapterMarkers(ProjektInfo* project);
    /// The upload wizard that publishes `project` on the web publishing
    /// service; false when it could not run. The default runs nothing.
    virtual bool ShowUploadWizard(ProjektInfo* project);
    /// The TV norm discs start from: 0 PAL, 1 NTSC. The default reads the
    /// cached choice of Flags3 (NTSC only when its bit is set).
    virtual int32_t DefaultTVNorm();
    /// Gives the open disc project the norm DefaultTVNorm now gives; false
    /// without a disc project. The default has none.
    virtual bool SetDiscTVNorm();

    /// Whether the system's network manager answered when the program
    /// started (the "Internet connection" command is offered only then).
    /// The default: no.
    virtual bool InternetConnectionAvailable();
    /// Whether a dial-up connection (mobile, PPPoE, DSL, Bluetooth dial-up)
    /// is up. The default: no.
    virtual bool IsDialUpConnected();
    /// Hangs up every dial-up connection (never the wired or wireless one);
    /// the number hung up. The default: none.
    virtual int HangUpAllConnections();
    /// The dial-up dialog; true when it ended with a connection made. The
    /// default shows nothing and gives false.
    virtual bool ShowInternetConnectionDialog();
    /// Opens the web publishing service's index page in the web browser;
    /// true when it was opened. The default opens nothing.
    virtual bool OpenWebPublishingIndex();
};

/// The registered service, or the default.
PublishingService& Publishing();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterPublishingService(PublishingService* service);

} // namespace vistrel
