/*
 * Computes the slideshow's fixed recipe from a photo's index and carries measured layouts between
 * programs as text. The recipe functions keep no state, so the same index gives the same result in
 * each program. ReadLayout parses the records WriteLayout prints, so the two must change together.
 */
#include "SlideshowRecipe.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace vistrel::bench {

PhotoSize RecipePhotoSize(int photo)
{
    // 4.0, 6.0, 9.0, 12.2 and 15.1 megapixels in turn, every fifth upright.
    static const PhotoSize kSizes[] = { { 2448, 1632 }, { 3000, 2000 }, { 3672, 2448 }, { 4272, 2848 },
        { 4752, 3168 } };
    PhotoSize s = kSizes[photo % 5];
    // Index 3 turns 4272 x 2848 into 2848 x 4272.
    if (photo % 5 == 3)
        s = { s.height, s.width };
    return s;
}

Movement RecipeMovement(int photo)
{
    if (photo == kRecipePanPhoto)
        return { 3000, 3000, 0.38, 0.62, 0.5, 0.5 };
    bool const in = photo % 2 == 0;
    // Even photos zoom in, odd ones out; multiples of 3 move from 0.8 to 0.2 across. Photo 3 thus
    // zooms from 3000 to 0 while its share falls.
    return { in ? 0 : 3000, in ? 3000 : 0, photo % 3 ? 0.2 : 0.8, photo % 3 ? 0.8 : 0.2, 0.35, 0.65 };
}

double RecipeZoomFactor(int32_t v)
{
    // The square term applies only above zero: 3000 gives about 1.159, 32768 would give 10, and
    // -16384 gives 0.5. Starting with 8.0 keeps the product in double, clear of int32_t overflow.
    return v > 0 ? 1 + v / 32768.0 + 8.0 * v * v / 1073741824.0 : 1 + v / 32768.0;
}

// Maps 0..1 linearly onto -32768..32768, so 0.5 gives 0 and 0.2 gives -19661.
int32_t RecipePositionValue(double g) { return int32_t(std::lround(g * 65536 - 32768)); }

bool WriteLayout(const std::string& path, const std::vector<Clip>& clips, const std::vector<Placement>& probes)
{
    std::ofstream out(path);
    for (const Clip& c : clips)
        out << "clip " << c.start << " " << c.length << "\n";
    char line[200];
    for (const Placement& p : probes) {
        std::snprintf(line, sizeof line, "probe %d %d %.6f %.6f %.6f %.6f\n", p.photo, p.frame, p.left, p.top,
            p.width, p.height);
        out << line;
    }
    return bool(out);
}

bool ReadLayout(const std::string& path, std::vector<Clip>& clips, std::vector<Placement>& probes)
{
    std::ifstream in(path);
    std::string line;
    clips.clear();
    probes.clear();
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "clip") {
            Clip c;
            words >> c.start >> c.length;
            clips.push_back(c);
        } else if (kind == "probe") {
            Placement p;
            words >> p.photo >> p.frame >> p.left >> p.top >> p.width >> p.height;
            probes.push_back(p);
        }
    }
    // A file that cannot be opened yields no records and fails here too; lines of another kind are
    // skipped and not counted.
    return int(clips.size()) == kRecipePhotos && probes.size() == std::size(kRecipeProbes);
}

} // namespace vistrel::bench
