/*
 * Builds a title preset file and places it on a slideshow. The text goes through a QTextDocument
 * into RTF inside the preset, which is serialised to bytes and written; placing it makes a title
 * project from that file, inserts it at the start of a track and then loads the title.
 */
#include "BenchTitle.h"

#include "editing/PlaceSources.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "video/Titles.h"
#include "video/titles/RichText.h"
#include "video/titles/TitlePresetFile.h"
#include "video/titles/TitleProjects.h"

#include <QTextDocument>

#include <algorithm>
#include <fstream>
#include <vector>

namespace vistrel::bench {

std::string WriteBenchTitlePreset(const std::filesystem::path& path, int32_t layout)
{
    QTextDocument document;
    InitTitleDocument(document);
    SetPlainTitleText(document, "Summer by the lake\nAnna, Ben and Clara\nJuly 2026");
    CTitlePreset p;
    p.version = 21;
    p.SetLayout(layout);
    p.x = 0.5;
    p.y = layout ? 1.0 : 0.5;
    p.shadowColour = 0x101010;
    p.SetShadowDx(4);
    p.SetShadowDy(4);
    p.SetShadowOn(1);
    p.outlineColour = 0x202020;
    p.outlineFill = 1;
    p.SetOutlineWidth(3);
    p.SetOutlineOn(1);
    p.description = "Benchmark title";
    p.text = WriteRtf(document);
    std::vector<uint8_t> bytes;
    WriteTitlePreset(p, bytes);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
}

int32_t BenchTitleTrack(const ProjektInfo* show, const std::string& path)
{
    // With three tracks a default of 5 becomes 2. The inner max keeps the upper bound at 0 for a
    // show without tracks, as clamp needs bounds in order.
    return std::clamp(DefaultTrackForFile(path), 0, std::max(show->trackCount - 1, 0));
}

PlayListEntry* PlaceBenchTitle(ProjektInfo* show, const std::string& path, int32_t track, int32_t end)
{
    ProjektInfo* project = CreateTitleProject(path, show);
    PlayListEntry* title = project ? InsertProjektAt(project, path.c_str(), track, 0, show, 0, 0, 0) : nullptr;
    if (!title)
        return nullptr;
    // The title starts at 0, so `end` is also its length, and the source range is given the same
    // length.
    title->end = title->displayEnd = end;
    title->sourceEnd = title->sourceStart + end;
    LoadTitleFile(title);
    return title;
}

} // namespace vistrel::bench
