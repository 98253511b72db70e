/*
 * Converts title records to and from their fixed byte layout and manages the record that an object
 * owns through its titleData pointer. Creating and copying both hand the old record to
 * FreeTitleRecord before the new one is linked, so an object holds one record at a time. Loading
 * fills a record that already exists and leaves its text alone.
 */
#include "video/titles/TitleRecord.h"

#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "platform/ByteOrder.h"
#include "video/monitor/MonitorGeometry.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vistrel {

namespace {

    // Explicit offsets and little-endian access keep the file layout independent of struct padding
    // and of the host's byte order. Floats travel as their bit pattern: 0.5 is 0x3F000000, stored
    // as 00 00 00 3F.
    void PutWord(uint8_t* b, size_t offset, uint32_t v) { StoreLe32(b + offset, v); }
    void PutFloat(uint8_t* b, size_t offset, float v) { StoreLe32(b + offset, std::bit_cast<uint32_t>(v)); }
    uint32_t Word(const uint8_t* b, size_t offset) { return LoadLe32(b + offset); }
    int32_t Int(const uint8_t* b, size_t offset) { return int32_t(LoadLe32(b + offset)); }
    float Float(const uint8_t* b, size_t offset) { return std::bit_cast<float>(LoadLe32(b + offset)); }

} // namespace

std::vector<uint8_t> TitleRecordToBytes(const TitleRecord& r)
{
    std::vector<uint8_t> out(kTitleRecordSize, 0);
    uint8_t* b = out.data();
    PutWord(b, 0, uint32_t(r.size));
    PutWord(b, 4, 0);
    // The count comes from the text itself, so it cannot disagree with the bytes that the record
    // holds.
    PutWord(b, 8, uint32_t(r.text.size()));
    PutWord(b, 12, uint32_t(r.readPosition));
    std::memcpy(b + 16, r.reserved16, 8);
    // Height precedes width here, and dy precedes dx below, but the rendered size at 52 and 56 has
    // the width first. The reader must keep the same order.
    PutWord(b, 24, uint32_t(r.createdHeight));
    PutWord(b, 28, uint32_t(r.createdWidth));
    std::memcpy(b + 32, r.reserved32, 8);
    PutWord(b, 40, r.flags);
    std::memcpy(b + 44, r.reserved44, 8);
    PutWord(b, 52, uint32_t(r.renderedWidth));
    PutWord(b, 56, uint32_t(r.renderedHeight));
    PutFloat(b, 60, r.placementX);
    PutFloat(b, 64, r.placementY);
    std::memcpy(b + 68, r.reserved68, 24);
    PutFloat(b, 92, r.opacity);
    PutWord(b, 96, uint32_t(r.reserved96));
    PutWord(b, 100, r.shadowColour);
    PutWord(b, 104, uint32_t(r.shadowDy));
    PutWord(b, 108, uint32_t(r.shadowDx));
    PutWord(b, 112, r.outlineColour);
    PutWord(b, 116, uint32_t(r.outlineWidth));
    PutWord(b, 120, uint32_t(r.outlineFill));
    PutWord(b, 124, r.depthColour);
    PutWord(b, 128, uint32_t(r.depthDy));
    PutWord(b, 132, uint32_t(r.depthDx));
    return out;
}

void TitleRecordFromBytes(std::span<const uint8_t> bytes, TitleRecord& r)
{
    uint8_t b[kTitleRecordSize] = {};
    // Copying into a zeroed buffer lets a short chunk be read without running past its end; bytes
    // beyond 136 are ignored. A 60-byte chunk gives placement 0, 0 and not the 0.5 defaults of a
    // new record.
    std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), sizeof b), b);
    r.size = Int(b, 0);
    // Offset 4 is a memory address of the writing program and offset 8 the
    // length of the text that the "ttxt" chunk brings: neither is taken here.
    r.readPosition = Int(b, 12);
    std::memcpy(r.reserved16, b + 16, 8);
    r.createdHeight = Int(b, 24);
    r.createdWidth = Int(b, 28);
    std::memcpy(r.reserved32, b + 32, 8);
    r.flags = Word(b, 40);
    std::memcpy(r.reserved44, b + 44, 8);
    r.renderedWidth = Int(b, 52);
    r.renderedHeight = Int(b, 56);
    r.placementX = Float(b, 60);
    r.placementY = Float(b, 64);
    std::memcpy(r.reserved68, b + 68, 24);
    r.opacity = Float(b, 92);
    r.reserved96 = Int(b, 96);
    r.shadowColour = Word(b, 100);
    r.shadowDy = Int(b, 104);
    r.shadowDx = Int(b, 108);
    r.outlineColour = Word(b, 112);
    r.outlineWidth = Int(b, 116);
    r.outlineFill = Int(b, 120);
    r.depthColour = Word(b, 124);
    r.depthDy = Int(b, 128);
    r.depthDx = Int(b, 132);
}

TitleRecord* TitleOf(PlayListEntry* object) { return object ? object->titleData : nullptr; }
const TitleRecord* TitleOf(const PlayListEntry* object) { return object ? object->titleData : nullptr; }

bool IsTitleObject(const PlayListEntry* object)
{
    // This tests the source project, not the record: a title object can still have a null
    // titleData, so callers that need the record must check TitleOf as well.
    return object && object->sourceProjekt && (object->sourceProjekt->sampleFlags & kSampleTitle);
}

int32_t CreateTitleRecord(PlayListEntry* object)
{
    if (!object)
        return 0;
    FreeTitleRecord(object);
    auto* record = new TitleRecord;
    // While the monitor has no size, the record keeps its default created size of 320 x 240.
    if (MonitorFrameWidth() > 0 && MonitorFrameHeight() > 0) {
        record->createdWidth = MonitorFrameWidth();
        record->createdHeight = MonitorFrameHeight();
    }
    object->titleData = record;
    return 1;
}

void FreeTitleRecord(PlayListEntry* object)
{
    if (!object || !object->titleData)
        return;
    delete object->titleData;
    // Clearing the link makes a second call do nothing instead of deleting the same record twice.
    object->titleData = nullptr;
}

void CopyTitleRecord(PlayListEntry* destination, const PlayListEntry* source)
{
    const TitleRecord* from = TitleOf(source);
    if (!destination || !from || !IsTitleObject(source) || !IsTitleObject(destination))
        return;
    // The new record is completed before the destination's old one is freed. Source and
    // destination may therefore be the same object: the values are read while the old record still
    // exists.
    auto* to = new TitleRecord;
    // Offsets 12-51: the read position, the created size, the flags and the
    // reserved words between them.
    to->readPosition = from->readPosition;
    std::memcpy(to->reserved16, from->reserved16, 8);
    to->createdHeight = from->createdHeight;
    to->createdWidth = from->createdWidth;
    std::memcpy(to->reserved32, from->reserved32, 8);
    to->flags = from->flags;
    std::memcpy(to->reserved44, from->reserved44, 8);
    // Offsets 60-67 and 100-135.
    to->placementX = from->placementX;
    to->placementY = from->placementY;
    to->shadowColour = from->shadowColour;
    to->shadowDy = from->shadowDy;
    to->shadowDx = from->shadowDx;
    to->outlineColour = from->outlineColour;
    to->outlineWidth = from->outlineWidth;
    to->outlineFill = from->outlineFill;
    to->depthColour = from->depthColour;
    to->depthDy = from->depthDy;
    to->depthDx = from->depthDx;
    // The vector assignment duplicates the bytes, so later edits to one title's text do not reach
    // the other.
    to->text = from->text;
    FreeTitleRecord(destination);
    destination->titleData = to;
}

} // namespace vistrel
