#pragma once
// The title side of the video service that the engine calls: freeing and
// copying an object's title record, reading and writing its "titl" and
// "ttxt" chunks, and the title project a loaded title object plays. The
// frame renderer's service derives from it.
// Thread: the user-interface thread.

#include "engine/services/VideoService.h"

namespace vistrel {

class TitleVideoService : public VideoService {
public:
    void FreeTitleData(PlayListEntry& entry) override;
    void CopyTitleData(PlayListEntry& destination, const PlayListEntry& source) override;
    /// Creates the record when missing and fills it from the chunk.
    void ReadTitleRecord(PlayListEntry& entry, std::span<const uint8_t> record) override;
    /// Gives the record (when the object has one) the text of the chunk.
    void ReadTitleText(PlayListEntry& entry, std::span<const uint8_t> text) override;
    std::vector<uint8_t> TitleRecordBytes(const PlayListEntry& entry) override;
    std::vector<uint8_t> TitleTextBytes(const PlayListEntry& entry) override;
    ProjektInfo* CreateTitleProject(const std::string& path, ProjektInfo* project) override;
};

} // namespace vistrel
