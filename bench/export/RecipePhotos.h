#pragma once
// The photos of the benchmark slideshow as files: 20 JPEGs of 4 to 15
// megapixels (SlideshowRecipe.h gives their sizes), made once with
// ImageMagick in the benchmarks' data folder and kept there for every later
// run. The export, picture-effect and frame benchmarks read the same files.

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

} // namespace vistrel::bench
