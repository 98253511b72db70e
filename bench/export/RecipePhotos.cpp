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

namespace {

// Names the folder's photo01.jpg, photo02.jpg, ... in `photos` and calls
// `make(index, name, path)` for each one not there yet; false as soon as one
// cannot be made.
template <typename Make> bool ListPhotos(fs::path const& folder, std::vector<std::string>& photos, Make make)
{
    photos.clear();
    for (int i = 0; i < kRecipePhotos; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo%02d.jpg", i + 1);
        fs::path const photo = folder / name;
        photos.push_back(photo.string());
        if (!fs::exists(photo) && !make(i, name, photo))
            return false;
    }
    return true;
}

} // namespace

bool MakeRecipePhotos(std::vector<std::string>& photos)
{
    fs::path const folder = RecipePhotoFolder();
    const char* const colours[] = { "SkyBlue-DarkGreen", "Orange-Navy", "Khaki-Maroon", "LightPink-Teal",
        "Gold-Purple" };
    return ListPhotos(folder, photos, [&](int i, const char* name, fs::path const& photo) {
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
        return RunTool(args);
    });
}

fs::path PhotographFolder()
{
    fs::path const folder = BenchDataRoot() / "export-photographs";
    fs::create_directories(folder);
    return folder;
}

namespace {

// The photographs in the slideshow's order: every photograph of 4
// megapixels or more in lomiri-wallpapers-16.04 (12; its abstract pattern
// and its drawing are left out), lomiri-wallpapers-20.04 (1) and
// mate-backgrounds' nature set (6), and one of plasma-workspace-wallpapers'
// photographs at 2560 x 1600 to make 20; none repeats. Laid out as the made
// photos were where the sizes allow: about 4, 6, 9, 12 and 15 megapixels in
// turn, the two upright ones fourth of their five, the slow pan (photo 5)
// on a 15-megapixel one.
// `scaled`: larger than 15 megapixels, scaled down to 15.
struct Photograph {
    const char* path;
    bool scaled;
};
constexpr const char* kLomiri = "/usr/share/backgrounds/";
constexpr const char* kMate = "/usr/share/backgrounds/mate/nature/";
const Photograph kPhotographs[kRecipePhotos] = {
    { "mate:Aqua.jpg", false }, // 2560 x 1600
    { "lomiri:aitzgorri_by_Aitzol_Berasategi.jpg", false }, // 3088 x 2056
    { "lomiri:picosdeeuropa_by_Aitzol_Berasategi.jpg", false }, // 3264 x 2448
    { "lomiri:Wine_by_Jakkub_Mede.jpg", false }, // 2560 x 3837
    { "lomiri:Kleiber_by_Lukas_Baubkus.jpg", true }, // 6028 x 3391
    { "mate:Garden.jpg", false }, // 2560 x 1600
    { "lomiri:free_by_Peter_Nerlich.jpg", false }, // 2880 x 2160
    { "lomiri:Bridge_by_Sander_Klootwijk.jpg", false }, // 4352 x 2448
    { "lomiri:friends_by_Aitzol_Berasategi.jpg", false }, // 2056 x 3088
    { "lomiri:seeding_by_Clements_Engelhardt.jpg", true }, // 5312 x 2988
    { "mate:LadyBird.jpg", false }, // 2560 x 1600
    { "lomiri:greentock_by_Peter_Nerlich.jpg", false }, // 2880 x 2160
    { "lomiri:sunset_by_Aitzol_Berasategi.jpg", false }, // 4272 x 2848
    { "lomiri:Picture_0B_by_freespace.jpg", false }, // 2572 x 1740
    { "lomiri:Dragonfly_by_Bolly.jpg", false }, // 4224 x 3168
    { "mate:TwoWings.jpg", false }, // 2560 x 1600
    { "lomiri:life_by_Aitzol_Berasategi.jpg", false }, // 3088 x 2056
    { "mate:Wood.jpg", false }, // 2560 x 1920
    { "mate:YellowFlower.jpg", false }, // 2560 x 1600
    { "/usr/share/wallpapers/EveningGlow/contents/images/2560x1600.jpg", false },
};

fs::path PhotographSource(const char* path)
{
    std::string const p = path;
    if (p.rfind("lomiri:", 0) == 0)
        return fs::path(kLomiri) / p.substr(7);
    if (p.rfind("mate:", 0) == 0)
        return fs::path(kMate) / p.substr(5);
    return p;
}

} // namespace

bool MakePhotographs(std::vector<std::string>& photos)
{
    fs::path const folder = PhotographFolder();
    return ListPhotos(folder, photos, [&](int i, const char* name, fs::path const& photo) {
        fs::path const source = PhotographSource(kPhotographs[i].path);
        if (!fs::exists(source)) {
            std::fprintf(stderr,
                "%s is missing: run scripts/setup (lomiri-wallpapers-16.04, lomiri-wallpapers-20.04, "
                "mate-backgrounds, plasma-workspace-wallpapers)\n",
                source.c_str());
            return false;
        }
        std::printf("laying %s (%s)\n", name, source.filename().c_str());
        std::fflush(stdout);
        // Under a name of its own until whole, so that a stopped run leaves
        // no half photo that later runs would take.
        fs::path const part = folder / (std::string(name) + ".part.jpg");
        bool made = false;
        if (kPhotographs[i].scaled) {
            // 15 megapixels at the photo's own shape; ImageMagick keeps the
            // JPEG quality it finds in the file.
            made = RunTool({ "convert", source.string(), "-resize", "15000000@", part.string() });
        } else {
            std::error_code error;
            made = fs::copy_file(source, part, fs::copy_options::overwrite_existing, error);
        }
        std::error_code error;
        if (!made || (fs::rename(part, photo, error), error)) {
            std::fprintf(stderr, "%s could not be laid from %s\n", name, source.c_str());
            fs::remove(part, error);
            return false;
        }
        return true;
    });
}

} // namespace vistrel::bench
