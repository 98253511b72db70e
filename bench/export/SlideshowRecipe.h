#pragma once
// The slideshow of the export benchmark, as both programs make it: 20
// photos of 4 to 15 megapixels, each moving by a slow zoom and pan (one
// only pans), fading into the next for one second, over 100 seconds of
// music; and where each photo lies in a frame at a time, as each program
// places it.

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel::bench {

constexpr int kRecipePhotos = 20;
constexpr double kRecipeFps = 25.0;
/// The photo whose slow pan is measured (no zoom while it moves).
constexpr int kRecipePanPhoto = 4;
/// The photos whose middle frames are compared with the lanczos reference.
constexpr int kRecipeProbes[5] = { 2, 6, 10, 14, 18 };

/// The photo files' sizes: 4 to 15 megapixels, landscape and portrait.
struct PhotoSize {
    int width, height;
};
PhotoSize RecipePhotoSize(int photo);

/// The movement of a photo: the width and height curve values (the zoom,
/// the same on both axes) and the share of the free room the picture's left
/// and top edges stand at, from the photo's start to its end.
struct Movement {
    int32_t zoomFrom, zoomTo;
    double xFrom, xTo, yFrom, yTo;
};
Movement RecipeMovement(int photo);

/// The program's zoom factor of width and height curve value v (its curve
/// factor at the maximum zoom of 10).
double RecipeZoomFactor(int32_t v);
/// The position curve value of the share g of the free room.
int32_t RecipePositionValue(double g);

/// Where a photo lies in the slideshow, in seconds.
struct Clip {
    double start = 0;
    double length = 0;
};

/// Where a photo's picture lies in a frame: its left and top edges and its
/// size in frame pixels (top-down), the whole photo stretched onto it.
struct Placement {
    int photo = 0;
    int frame = 0; ///< frame index in the film
    double left = 0, top = 0, width = 0, height = 0;
};

/// The layout the program wrote: one clip per photo, then the placements
/// of the probe frames. Text, one record a line.
bool WriteLayout(const std::string& path, const std::vector<Clip>& clips, const std::vector<Placement>& probes);
bool ReadLayout(const std::string& path, std::vector<Clip>& clips, std::vector<Placement>& probes);

} // namespace vistrel::bench
