/*
 * Fills a folder with fifty JPEG files, the first five drawn by ImageMagick's convert and the rest
 * copied from them, and turns a photo that fails into a message and a failed table row.
 */
#include "DropPhotos.h"

#include "../BenchTools.h"
#include "../export/RecipePhotos.h"

#include <cstdio>
#include <string>
#include <system_error>

namespace vistrel::bench {

namespace {

    bool MakePhotos(std::filesystem::path& folder)
    {
        namespace fs = std::filesystem;
        folder = BenchDataRoot() / "drops";
        fs::create_directories(folder);
        for (int i = 0; i < 50; ++i) {
            fs::path const photo = folder / Text("photo%02d.jpg", i + 1);
            // A file already there is kept whatever it holds, so a later run makes just the
            // missing ones.
            if (fs::exists(photo))
                continue;
            if (i < 5) {
                if (!RunToolQuietly({ "convert", "-seed", std::to_string(i + 1), "-size", "400x300", "plasma:fractal",
                        "-resize", "1600x1200!", photo.string() }))
                    return false;
            } else {
                std::error_code code;
                // The sources exist by now because the loop draws the first five before it copies:
                // i = 7 copies photo03.jpg (7 % 5 + 1) to photo08.jpg.
                fs::copy_file(folder / Text("photo%02d.jpg", i % 5 + 1), photo, code);
                if (code)
                    return false;
            }
        }
        return true;
    }

} // namespace

bool MakeDropPhotos(std::filesystem::path& folder, const char* benchmark)
{
    if (MakePhotos(folder))
        return true;
    std::fprintf(stderr, "%s: the photos could not be made\n", benchmark);
    TableRow(benchmark, "the whole job", "the photos could not be made", "runs", false);
    return false;
}

} // namespace vistrel::bench
