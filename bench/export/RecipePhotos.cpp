#include "RecipePhotos.h"

#include "../BenchTools.h"
#include "SlideshowRecipe.h"

#include <cstdio>
#include <cstdlib>

namespace vistrel::bench {

namespace fs = std::filesystem;

fs::path BenchDataRoot()
{
    const char* given = std::getenv("VISTREL_BENCH_DATA");
    return given && *given ? fs::path(given) : fs::temp_directory_path() / "vistrel-bench";
}

fs::path RecipePhotoFolder()
{
    fs::path const folder = BenchDataRoot() / "export";
    fs::create_directories(folder);
    return folder;
}

bool MakeRecipePhotos(std::vector<std::string>& photos)
{
    fs::path const folder = RecipePhotoFolder();
    const char* const colours[] = { "SkyBlue-DarkGreen", "Orange-Navy", "Khaki-Maroon", "LightPink-Teal",
        "Gold-Purple" };
    photos.clear();
    for (int i = 0; i < kRecipePhotos; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo%02d.jpg", i + 1);
        fs::path const photo = folder / name;
        photos.push_back(photo.string());
        if (fs::exists(photo))
            continue;
        PhotoSize const s = RecipePhotoSize(i);
        std::vector<std::string> args { "convert", "-seed", std::to_string(i + 1), "-size",
            std::to_string(s.width / 8) + "x" + std::to_string(s.height / 8), std::string("plasma:") + colours[i % 5],
            "-blur", "0x1", "-resize", std::to_string(s.width) + "x" + std::to_string(s.height) + "!", "-attenuate",
            "0.3", "+noise", "Gaussian", "-quality", "90" };
        if (i % 3 == 2)
            args.insert(args.end(), { "-interlace", "JPEG" });
        args.push_back(photo.string());
        std::printf("making %s (%d x %d)\n", name, s.width, s.height);
        std::fflush(stdout);
        if (!RunTool(args))
            return false;
    }
    return true;
}

} // namespace vistrel::bench
