/*
 * Maps list type numbers to row images and thumbnail rules, and builds the path of the picture
 * that stands beside a file. The functions share no state and touch no disk, so the path from
 * MakeSidePath may name a file that does not exist.
 */
#include "explorer/ListImages.h"

namespace vistrel {

// Type 131 lies between two ranges and needs its own case; 188 to 199 have no range, so 191, 195
// and 199 get an image and the others, such as 188, give 0.
int ImageForListType(int type)
{
    // The exact values come before the ranges they fall in.
    switch (type) {
    case 97:
        return 40;
    case 131:
        return 44;
    case 191:
        return 37;
    case 195:
        return 35;
    case 199:
        return 41;
    default:
        break;
    }
    if (type >= -1 && type <= 34)
        return 29;
    if (type >= 35 && type <= 93)
        return 30;
    if (type >= 94 && type <= 127)
        return 31;
    if (type >= 128 && type <= 130)
        return 29;
    if (type >= 132 && type <= 135)
        return 33;
    if (type >= 136 && type <= 139)
        return 38;
    if (type >= 140 && type <= 155)
        return 36;
    if (type >= 156 && type <= 175)
        return 34;
    if (type >= 176 && type <= 179)
        return 42;
    if (type >= 180 && type <= 183)
        return 32;
    if (type >= 184 && type <= 187)
        return 43;
    return 0;
}

bool IsThumbnailListType(int type)
{
    return type == 0 || (type >= 35 && type <= 127) || type == 139 || type == 155 || type == 179 || type == 187
        || (type >= 188 && type <= 199);
}

bool HasSidePicture(int type)
{
    return type == 97 || type == 139 || type == 155 || type == 179 || (type >= 188 && type <= 199);
}

std::string MakeSidePath(const std::string& path, const std::string& folder, const std::string& extension)
{
    // Only a leading '/' marks a native path; a bare "Fade.vfx" becomes "Icons\Fade.jpg".
    const char separator = (!path.empty() && path[0] == '/') ? '/' : '\\';
    const size_t slash = path.find_last_of(separator == '/' ? "/" : "\\/");
    const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Searching the name alone keeps a dot in a folder name from being taken for the extension.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return directory + folder + separator + name + "." + extension;
}

} // namespace vistrel
