/*
 * Writes three built-in title presets to disk when the program's own title folder has no title
 * files yet. FillTitleFolder compares canonical paths, notes the folder as done, creates it and
 * looks for title files, and only then turns each table row into a CTitlePreset and writes it. The
 * row's text becomes a small RTF document on the way. The function-local set is the only state and
 * lasts for the process.
 */
#include "video/titles/ShippedTitlePresets.h"

#include "platform/ProgramFolder.h"
#include "video/titles/TitlePresetFile.h"

#include <QDir>
#include <QStringList>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace vistrel {

namespace {

    namespace fs = std::filesystem;

    fs::path Canonical(const fs::path& path)
    {
        // weakly_canonical accepts a path whose last parts don't exist yet, as "Titles" may not
        // before the first run. The error code form keeps it from throwing on a file system error.
        std::error_code ec;
        fs::path p = fs::weakly_canonical(path, ec);
        return ec ? path.lexically_normal() : p;
    }

    bool HoldsTitleFiles(const fs::path& folder)
    {
        QDir const dir(QString::fromStdString(folder.string()));
        return !dir.entryList({ "*.tpt", "*.TPT", "*.rtf", "*.RTF" }, QDir::Files).isEmpty();
    }

    struct Shipped {
        const char* file;
        const char* description;
        const char* text;
        int points;
        double x, y;
        bool shadow, outline;
    };

    // White text over the black key, placed in the frame.
    constexpr Shipped kShipped[] = {
        { "_design1.tpt", "Centred title", "My holiday", 36, 0.5, 0.5, true, false },
        { "Lower third.tpt", "Lower third", "A caption", 24, 0.5, 0.85, true, false },
        { "Outlined.tpt", "Outlined title", "The end", 36, 0.5, 0.5, false, true },
    };

    std::vector<uint8_t> RtfText(const char* text, int points)
    {
        // \fs counts half points, so 36 points are written as \fs72. The text goes in unescaped
        // and must hold no backslash or brace.
        std::string const rtf = std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}")
            + "{\\colortbl;\\red255\\green255\\blue255;}\\pard\\qc\\cf1\\fs" + std::to_string(2 * points) + " "
            + text + "\\par}";
        return { rtf.begin(), rtf.end() };
    }

} // namespace

bool FillTitleFolder(const std::string& folder)
{
    static std::set<fs::path> s_done;
    fs::path const target = Canonical(folder);
    // The insert runs only for the program's own folder. It comes before any writing, so a failed
    // attempt is not repeated in this process.
    if (target != Canonical(ProgramFolder() / "Titles") || !s_done.insert(target).second)
        return false;
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec || HoldsTitleFiles(target))
        return false;
    bool wrote = false;
    for (const Shipped& s : kShipped) {
        CTitlePreset preset;
        preset.description = s.description;
        preset.text = RtfText(s.text, s.points);
        preset.x = s.x;
        preset.y = s.y;
        preset.SetKeyColour(0);
        if (s.shadow) {
            preset.SetShadowOn(1);
            preset.shadowColour = 0x202020;
            preset.SetShadowDx(3);
            preset.SetShadowDy(3);
        }
        if (s.outline) {
            preset.SetOutlineOn(1);
            preset.outlineColour = 0x000000;
            preset.SetOutlineWidth(2);
        }
        preset.path = (target / s.file).string();
        // The write stands left of ||, so an earlier success doesn't short-circuit the later
        // files.
        wrote = WriteTitlePresetFile(preset) || wrote;
    }
    return wrote;
}

} // namespace vistrel
