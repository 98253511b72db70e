#pragma once
// The photos of the benchmark slideshows as files, kept in the benchmarks'
// data folder for every later run. The export benchmark shows 20 real
// photographs of 4 to 15 megapixels from Debian's wallpaper packages
// (scripts/setup installs them). The picture-effect and frame benchmarks
// read 20 made ones (SlideshowRecipe.h gives their sizes): plasma fields
// with grain, made once with ImageMagick.

#include <filesystem>
#include <string>
#include <vector>

namespace vistrel::bench {

/// $VISTREL_BENCH_DATA when set, else "vistrel-bench" in the temporary
/// folder (not created).
std::filesystem::path BenchDataRoot();

/// The folder of the photos: "export" in the data folder, created.
std::filesystem::path RecipePhotoFolder();

/// photo01.jpg to photo20.jpg in RecipePhotoFolder(), each made when
/// missing (a plasma field enlarged, with grain, every third a progressive
/// JPEG). False when ImageMagick could not make one.
bool MakeRecipePhotos(std::vector<std::string>& photos);

/// The folder of the export benchmark's photographs (and its music and
/// films): "export-photographs" in the data folder, created.
std::filesystem::path PhotographFolder();

/// photo01.jpg to photo20.jpg in PhotographFolder(), each laid there when
/// missing: a photograph of 4 to 15 megapixels copied byte for byte (its
/// own JPEG coding, baseline or progressive), one larger scaled down to 15
/// megapixels with ImageMagick. False, with a message, when a package's
/// file is missing or could not be copied or scaled.
bool MakePhotographs(std::vector<std::string>& photos);

} // namespace vistrel::bench
