/*
 * Reads and writes a single transition as a small RIFF file of form "PRDL". Reading runs in two
 * stages: ParseTransitionFile turns the chunks into a list of items without touching the project,
 * then ReadTransitionFile applies them to the object in file order. Writing gathers the object's
 * transition into a TransitionRecord and emits "trns", "trni" and, for a plug-in with settings,
 * "vfx ". That order matters on reading, because the frame rate must be known before the record
 * and the effect object must exist before its settings.
 */
#include "video/transitions/TransitionFile.h"

#include "platform/AtomicWrite.h"

#include "editing/TimeFormats.h"
#include "engine/core/FileIO.h"
#include "engine/core/Lists.h"
#include "engine/core/Memory.h"
#include "engine/projectfile/ProjectFileFormat.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/core/Messages.h"
#include "engine/services/VideoService.h"
#include "video/transitions/TransitionFolder.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vistrel {

namespace {

    // Assembled byte by byte, so neither the host's byte order nor the alignment of `p` matters.
    uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
    bool IsId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

    double MsOf(const ProjektInfo* project, int32_t samples)
    {
        // The fallback avoids a division by zero for a missing project or rate. At 44100, 22050
        // samples give 500 ms.
        int32_t const rate = project && project->rate > 0 ? project->rate : 44100;
        return double(samples) * 1000.0 / rate;
    }

    // The effect object after `object` takes the "vfx " settings `data`.
    bool ReadEffectSettings(PlayListEntry* object, const std::vector<uint8_t>& data)
    {
        PlayListEntry* next = object ? AsEntry(NextNode(&object->node)) : nullptr;
        if (!next || !next->sourceTrack || !(next->sourceTrack->sampleFlags & kSampleVisualEffect))
            return false;
        // The plug-in's data is released before the block that refers to it. Clearing the pointer
        // keeps the object valid if the allocation below fails.
        if (next->pictureBlock) {
            Video().FreeVideoFxPlugInData(next->pictureBlock);
            MyGlobalFreeMem(next->pictureBlock, kEntryPictureBlockBytes, kMemPictureBlock);
            next->pictureBlock = nullptr;
        }
        void* block = MyGlobalAllocMemPtr(kEntryPictureBlockBytes, kMemPictureBlock);
        if (!block)
            return false;
        std::memset(block, 0, size_t(kEntryPictureBlockBytes));
        Video().InitVideoFxCall(block);
        next->pictureBlock = block;
        if (data.size() >= 4) {
            // The leading length counts its own four bytes, hence the lower bound. A length that
            // does not fit is ignored and the effect keeps its initial settings; the call still
            // succeeds.
            uint32_t const length = Le32(data.data());
            if (length >= 4 && length <= data.size())
                Video().ReadVideoFxPlugInData(block, std::span(data.data(), length));
        }
        return true;
    }

    std::string FormatOutsideFolder(const std::string& file, const std::string& named)
    {
        std::string const folder = TransitionFolder();
        return "The transition file\n" + file + "\nwas not applied: it names\n" + named
            + "\nwhich does not lie in the transition folder"
            + (folder.empty() ? std::string(".") : "\n" + folder + ".")
            + "\nOnly plug-ins and videos of that folder are used.";
    }

} // namespace

TransitionRecord LoadTransitionRecord(std::span<const uint8_t> bytes)
{
    uint8_t r[kTransitionRecordFileBytes];
    std::memset(r, 0, sizeof r);
    TransitionRecord defaults;
    defaults.lengthMs = defaults.matteStartMs = defaults.fadeInMs = defaults.fadeOutMs = kRecordValueUnset;
    // The defaults are laid down in file form first and the input copied over them, so a short
    // record keeps defaults for its missing tail. One of 24 bytes supplies kind, length and matte
    // start but leaves both fades unset.
    StoreTransitionRecord(defaults, r);
    std::memcpy(r, bytes.data(), std::min(bytes.size(), sizeof r));
    TransitionRecord record;
    record.kind = GetI32(r, 0);
    record.lengthMs = GetF64(r, 8);
    record.matteStartMs = GetF64(r, 16);
    // One byte more than is copied, so the path ends in a zero even when the field is full.
    char path[261] = {};
    std::memcpy(path, r + 24, 260);
    record.path = path;
    record.fadeInMs = GetF64(r, 288);
    record.fadeOutMs = GetF64(r, 296);
    return record;
}

void StoreTransitionRecord(const TransitionRecord& record, uint8_t* bytes)
{
    std::memset(bytes, 0, kTransitionRecordFileBytes);
    PutI32(bytes, 0, record.kind);
    PutF64(bytes, 8, record.lengthMs);
    PutF64(bytes, 16, record.matteStartMs);
    // At most 259 bytes go into the 260-byte field, which leaves a terminating zero from the
    // memset; a longer path is cut. `bytes` must have room for kTransitionRecordFileBytes.
    std::memcpy(bytes + 24, record.path.data(), std::min<size_t>(record.path.size(), 259));
    PutF64(bytes, 288, record.fadeInMs);
    PutF64(bytes, 296, record.fadeOutMs);
}

bool ParseTransitionFile(std::span<const uint8_t> bytes, std::vector<TransitionFileItem>& items)
{
    if (bytes.size() < 12 || !IsId(bytes.data(), "RIFF") || !IsId(bytes.data() + 8, "PRDL"))
        return false;
    // The stored size counts from byte 8. Taking the smaller value ignores bytes after the form
    // and stops at the real end of a shortened file.
    size_t const formEnd = std::min<size_t>(bytes.size(), size_t(8) + Le32(bytes.data() + 4));
    size_t at = 12;
    while (at + 8 <= formEnd) {
        const uint8_t* head = bytes.data() + at;
        size_t const size = Le32(head + 4);
        // The loop condition guarantees that this subtraction cannot wrap. On false, `items` may
        // already hold earlier chunks, so the caller must discard it.
        if (size > formEnd - at - 8)
            return false;
        std::span<const uint8_t> const data = bytes.subspan(at + 8, size);
        if (IsId(head, "trns")) {
            uint8_t header[kSlideshowHeaderBytes];
            StoreSlideshowHeader(SlideshowHeader {}, header);
            std::memcpy(header, data.data(), std::min(data.size(), sizeof header));
            TransitionFileItem item;
            item.kind = TransitionFileItem::Header;
            // A header shorter than 32 bytes yields 0.0, which ReadTransitionFile takes as no rate
            // given.
            item.frameRate = data.size() >= 32 ? LoadSlideshowHeader(header).frameRate : 0.0;
            items.push_back(std::move(item));
        } else if (IsId(head, "trni")) {
            TransitionFileItem item;
            item.kind = TransitionFileItem::Record;
            item.record = LoadTransitionRecord(data);
            items.push_back(std::move(item));
        } else if (IsId(head, "vfx ")) {
            TransitionFileItem item;
            item.kind = TransitionFileItem::VisualEffect;
            item.data.assign(data.begin(), data.end());
            items.push_back(std::move(item));
        }
        // Chunks start at even offsets: a size of 5 advances by 8 + 5 + 1 = 14. Unknown chunk
        // names are stepped over the same way.
        at += 8 + size + (size & 1);
    }
    return true;
}

int ReadTransitionFile(ProjektInfo* slideshow, PlayListEntry* object, const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 0;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<TransitionFileItem> items;
    if (!ParseTransitionFile(bytes, items))
        return 0;
    // Holds until a header item supplies a positive rate, which then affects the records after it.
    double frameRate = Video().ProgramFrameRate();
    for (const TransitionFileItem& item : items) {
        switch (item.kind) {
        case TransitionFileItem::Header:
            if (item.frameRate > 0)
                frameRate = item.frameRate;
            break;
        case TransitionFileItem::Record: {
            // A record naming another transition file is not followed:
            // a transition file applies built-in kinds and plug-in or
            // matte files only.
            if (item.record.kind == kTransitionUser)
                return 0;
            // Plug-ins are code and mattes are played: a file named from
            // outside the transition folder is refused, and the user told.
            if (item.record.kind > kTransitionThroughBlack && !item.record.path.empty()
                && !LiesInTransitionFolderTree(item.record.path)) {
                MessageBoxText(FormatOutsideFolder(path, item.record.path).c_str());
                return 0;
            }
            // The kind is tested again on the built description, not just on the record. Passing
            // -1 leaves the length to what the description took from the record.
            CTransitionInfo info(item.record, slideshow, frameRate);
            if (info.kind == kTransitionUser || info.IsUserFile() || !info.ApplyToObject(object, -1, true))
                return 0;
            break;
        }
        case TransitionFileItem::VisualEffect:
            // Works on the node after `object`, so a visual effect must already stand there, as
            // when the preceding record has placed a plug-in.
            if (!ReadEffectSettings(object, item.data))
                return 0;
            break;
        }
    }
    return 1;
}

int WriteTransitionFile(ProjektInfo* slideshow, PlayListEntry* object, const std::string& path)
{
    if (!slideshow || !object)
        return 0;
    CTransitionInfo info;
    info.ReadFromObject(object);
    TransitionRecord record;
    record.kind = info.kind;
    // Unset values are resolved to defaults before writing, here and for the fades below, where a
    // negative length means unset. The file thus carries concrete milliseconds.
    int32_t const length = info.overlap == kOverlapUnset ? info.DefaultLength(slideshow) : info.GetLength(slideshow);
    record.lengthMs = MsOf(slideshow, length);
    record.matteStartMs = info.kind == kTransitionMatte ? MsOf(slideshow, info.matteOffset) : 0.0;
    record.path = info.path;
    record.fadeInMs = MsOf(slideshow, info.fadeInLength < 0 ? info.DefaultFadeLength(slideshow) : info.fadeInLength);
    record.fadeOutMs
        = MsOf(slideshow, info.fadeOutLength < 0 ? info.DefaultFadeLength(slideshow) : info.fadeOutLength);

    // The four zeros are the form size, filled in once all chunks are appended.
    std::vector<uint8_t> out = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'P', 'R', 'D', 'L' };
    auto chunk = [&](const char* id, const uint8_t* data, size_t size) {
        out.insert(out.end(), id, id + 4);
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(size >> (8 * i)));
        out.insert(out.end(), data, data + size);
        // The padding byte is not counted in the chunk's own size, but it is in the form size,
        // which is taken from the whole buffer.
        if (size & 1)
            out.push_back(0);
    };
    SlideshowHeader header;
    header.length = slideshow->length;
    header.trackCount = slideshow->trackCount;
    header.rate = slideshow->rate;
    header.version = kCurrentFileVersion;
    header.frameRate = Video().ProgramFrameRate();
    header.tempo = float(slideshow->tempo);
    uint8_t headerBytes[kSlideshowHeaderBytes];
    StoreSlideshowHeader(header, headerBytes);
    chunk("trns", headerBytes, sizeof headerBytes);
    uint8_t recordBytes[kTransitionRecordFileBytes];
    StoreTransitionRecord(record, recordBytes);
    chunk("trni", recordBytes, sizeof recordBytes);
    if (info.kind == kTransitionPlugIn) {
        PlayListEntry* next = AsEntry(NextNode(&object->node));
        if (next && next->pictureBlock) {
            std::vector<uint8_t> const blob = Video().VideoFxPlugInDataBytes(next->pictureBlock);
            if (!blob.empty())
                chunk("vfx ", blob.data(), blob.size());
        }
    }
    // The first 8 bytes are excluded, matching how the parser computes the end: a buffer of 400
    // bytes stores 392.
    uint32_t const formSize = uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + size_t(i)] = uint8_t(formSize >> (8 * i));
    // The view is given its length explicitly because the data contains zero bytes.
    return WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(out.data()), out.size())) ? 1 : 0;
}

} // namespace vistrel
