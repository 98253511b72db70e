/*
 * Fills title objects from their files and renders them again when the frame size changes. Loading
 * creates the title record first, then follows the kind of file: a preset is handed on whole,
 * while rich text is parsed into the scratch document, kept as raw bytes in the record and
 * rendered. The later pass walks slideshows, tracks and objects and uses the size stored in each
 * record to leave out titles that already fit.
 */
#include "video/Titles.h"

#include "engine/core/EngineState.h"
#include "engine/core/Messages.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "video/VideoFields.h"
#include "video/monitor/MonitorGeometry.h"
#include "video/titles/RichText.h"
#include "video/titles/TitlePresetFile.h"
#include "video/titles/TitleProjects.h"
#include "video/titles/TitleRecord.h"
#include "video/titles/TitleRendering.h"
#include "video/titles/TitleText.h"

#include <QTextDocument>

#include <fstream>
#include <iterator>

namespace vistrel {

namespace {

    // A title file is read whole; a larger one is not a title.
    constexpr std::streamoff kMaxTitleFileBytes = 64 << 20;

    // Replaces `out` only after a complete read, so on failure the caller's bytes stay as they
    // were. An empty file counts as success.
    bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return false;
        file.seekg(0, std::ios::end);
        std::streamoff const length = file.tellg();
        if (length < 0 || length > kMaxTitleFileBytes)
            return false;
        file.seekg(0);
        std::vector<uint8_t> bytes(size_t(length), 0);
        if (length > 0 && !file.read(reinterpret_cast<char*>(bytes.data()), length))
            return false;
        out = std::move(bytes);
        return true;
    }

} // namespace

int32_t LoadTitleFile(PlayListEntry* object)
{
    if (!IsTitleObject(object))
        return 0;
    // The record must exist before the text is stored through TitleOf further down.
    CreateTitleRecord(object);
    std::string const path = TitleProjectPath(object->sourceProjekt);
    int32_t const kind = GetTitleFileKind(path);
    if (kind == 1)
        return LoadTitlePresetIntoTitle(object, path);
    if (kind == 2)
        return 0;
    if (IsRichTextTitleFile(path)) {
        std::vector<uint8_t> bytes;
        if (ReadWholeFile(path, bytes) && !bytes.empty()) {
            QTextDocument& scratch = TitleScratchDocument();
            std::string error;
            // The bytes are parsed before they are moved into the record, so a damaged file never
            // becomes the title's text.
            if (ReadRtf(bytes, scratch, &error)) {
                TitleOf(object)->text = std::move(bytes);
                RenderTitleToDIB(scratch, object, 0, 0);
            } else {
                MessageBoxText(("The title file \"" + path + "\" is damaged: " + error + ".").c_str());
            }
        }
    }
    uint32_t& flags = VideoFlags(*object);
    // Also reached when the file could not be read, was damaged or is no rich text. Clearing the
    // black flag in the same step keeps the two backgrounds from being set together.
    flags = (flags & ~kTitleBlackBackground) | kTitleWhiteBackground;
    return int32_t(flags);
}

void RerenderTitles(int32_t W, int32_t H)
{
    // One unusable dimension replaces both, so a given width is never paired with the monitor's
    // height.
    if (W <= 0 || H <= 0) {
        W = MonitorFrameWidth();
        H = MonitorFrameHeight();
    }
    EngineInfo* engine = Engine();
    if (!engine)
        return;
    for (ListNode* p = FirstNode(&engine->slideshows); p; p = NextNode(p)) {
        bool rendered = false;
        for (ListNode* t = FirstNode(&AsProjekt(p)->tracks); t; t = NextNode(t))
            for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n)) {
                PlayListEntry* object = AsEntry(n);
                TitleRecord* record = TitleOf(object);
                if (!IsTitleObject(object) || !record || (record->renderedWidth == W && record->renderedHeight == H))
                    continue;
                rendered = true;
                if (H >= W) {
                    RenderTitleToDIB(TitleScratchDocument(), object, 2 * W, H);
                    // The record gets the requested size, not the doubled one. For 352 x 576 the
                    // title is drawn at 704 x 576 but noted as 352 wide; with 704 noted, the size
                    // test above would render it again at the next call.
                    record->renderedWidth = W;
                    record->renderedHeight = H;
                    HalveTitlePicture(object);
                } else {
                    RenderTitleToDIB(TitleScratchDocument(), object, W, H);
                }
            }
        // A slideshow whose titles were all of this size keeps its undo
        // steps (and its redo steps) as they were.
        if (rendered)
            CreateUndoProjekt(AsProjekt(p));
    }
}

} // namespace vistrel
