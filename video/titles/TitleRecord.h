#pragma once
// The title record of a title object: its rich text (RTF bytes), its
// placement in the frame, the size it was created and last rendered for, and
// the settings of its shadow, outline and 3D depth.
//
// The record is also the "titl" chunk of a project file: 136 bytes,
// little-endian, written and read here field by field. Its text travels in
// the "ttxt" chunk. In memory the text is owned by the record.
// Thread: the user-interface thread; nothing here locks.

#include <cstdint>
#include <span>
#include <vector>

namespace vistrel {

struct PlayListEntry;

/// Bytes of a title record in a file.
constexpr int32_t kTitleRecordSize = 136;

/// Bits of TitleRecord::flags (persisted in files; never renumbered).
constexpr uint32_t kTitleShadowOn = 0x100;
constexpr uint32_t kTitleOutlineOn = 0x200;
constexpr uint32_t kTitleDepthOn = 0x400;
constexpr uint32_t kTitleDiscard = 0x80000000;

/// Bits of the object's layout word (PlayListEntry::titleWord).
constexpr int32_t kTitleSingleLine = 0x10; ///< also: scrolls horizontally
constexpr int32_t kTitleScrollVertical = 0x20;

/// Bits of the object's video flag word that a title uses.
constexpr uint32_t kTitleBlackBackground = 0x2000;
constexpr uint32_t kTitleWhiteBackground = 0x4000;
constexpr uint32_t kTitleSmoothText = 0x80000000;

struct TitleRecord {
    int32_t size = kTitleRecordSize; ///< offset 0
    std::vector<uint8_t> text; ///< the RTF bytes; offset 8 holds their count
    int32_t readPosition = 0; ///< offset 12
    uint8_t reserved16[8] = {}; ///< offsets 16-23, copied with the record
    int32_t createdHeight = 240; ///< offset 24
    int32_t createdWidth = 320; ///< offset 28
    uint8_t reserved32[8] = {}; ///< offsets 32-39, copied
    uint32_t flags = 0; ///< offset 40, kTitle* bits
    uint8_t reserved44[8] = {}; ///< offsets 44-51, copied
    int32_t renderedWidth = 0; ///< offset 52
    int32_t renderedHeight = 0; ///< offset 56
    float placementX = 0.5f; ///< offset 60: 1 - horizontal placement
    float placementY = 0.5f; ///< offset 64: vertical placement
    uint8_t reserved68[24] = {}; ///< offsets 68-91, not copied
    float opacity = 0.0f; ///< offset 92: 0..65535, set by the fade step
    int32_t reserved96 = 0; ///< offset 96
    uint32_t shadowColour = 0; ///< offset 100, 0x00BBGGRR
    int32_t shadowDy = 0; ///< offset 104
    int32_t shadowDx = 0; ///< offset 108
    uint32_t outlineColour = 0; ///< offset 112
    int32_t outlineWidth = 0; ///< offset 116, 0..9
    int32_t outlineFill = 0; ///< offset 120
    uint32_t depthColour = 0; ///< offset 124
    int32_t depthDy = 0; ///< offset 128
    int32_t depthDx = 0; ///< offset 132
};

/// The 136 bytes of `record` as a file holds them. Offset 4 (the text's
/// address in memory) is written 0; offset 8 is the text's byte count.
std::vector<uint8_t> TitleRecordToBytes(const TitleRecord& record);

/// Fills `record` from a "titl" chunk of at most 136 bytes (missing bytes
/// read as 0). The text is left as it was: it comes with the "ttxt" chunk.
void TitleRecordFromBytes(std::span<const uint8_t> bytes, TitleRecord& record);

/// The title record of a title object, or null.
TitleRecord* TitleOf(PlayListEntry* object);
const TitleRecord* TitleOf(const PlayListEntry* object);

/// Frees the object's record and text if any and gives it a new record: all
/// zero except size 136, the created size from the monitor's picture size
/// and the placement 0.5, 0.5. Returns 1.
int32_t CreateTitleRecord(PlayListEntry* object);

/// Frees the object's record with its text and clears the link. Nothing for
/// a null object or one without a record.
void FreeTitleRecord(PlayListEntry* object);

/// When both objects' sources are title projects and the source has a
/// record: gives `destination` a new record with a copy of the text and the
/// source's values at offsets 12-51, 60-67 and 100-135; offsets 52-59 and
/// 68-99 keep the values of a new record.
void CopyTitleRecord(PlayListEntry* destination, const PlayListEntry* source);

/// True when the object's source is a title project.
bool IsTitleObject(const PlayListEntry* object);

} // namespace vistrel
