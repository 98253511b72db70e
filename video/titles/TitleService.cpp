/*
 * Forwards the engine's title calls to the record functions, with an object's titleData pointer as
 * the state they share. The record chunk has to be read before the text chunk, because text for an
 * object without a record is dropped.
 */
#include "video/titles/TitleService.h"

#include "engine/projects/PlayListEntry.h"
#include "video/titles/TitleProjects.h"
#include "video/titles/TitleRecord.h"

namespace vistrel {

void TitleVideoService::FreeTitleData(PlayListEntry& entry) { FreeTitleRecord(&entry); }

void TitleVideoService::CopyTitleData(PlayListEntry& destination, const PlayListEntry& source)
{
    CopyTitleRecord(&destination, &source);
}

void TitleVideoService::ReadTitleRecord(PlayListEntry& entry, std::span<const uint8_t> record)
{
    if (!entry.titleData)
        entry.titleData = new TitleRecord;
    TitleRecordFromBytes(record, *entry.titleData);
}

void TitleVideoService::ReadTitleText(PlayListEntry& entry, std::span<const uint8_t> text)
{
    if (entry.titleData)
        entry.titleData->text.assign(text.begin(), text.end());
}

std::vector<uint8_t> TitleVideoService::TitleRecordBytes(const PlayListEntry& entry)
{
    // No record gives an empty vector instead of default record bytes.
    return entry.titleData ? TitleRecordToBytes(*entry.titleData) : std::vector<uint8_t>();
}

std::vector<uint8_t> TitleVideoService::TitleTextBytes(const PlayListEntry& entry)
{
    return entry.titleData ? entry.titleData->text : std::vector<uint8_t>();
}

ProjektInfo* TitleVideoService::CreateTitleProject(const std::string& path, ProjektInfo* project)
{
    // The qualified name selects the free function; unqualified, this method would call itself
    // without end.
    return vistrel::CreateTitleProject(path, project);
}

} // namespace vistrel
