/*
 * Runs the command in one pass with three ways to end early: a cancelled dialog says nothing,
 * while a file without data and a picture the monitor refuses each bring their own message.
 */
#include "editing/PictureTestCommand.h"

#include "editing/DocumentWindowService.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vistrel {

namespace {

    constexpr long kLoadSlideshowTitle = 1852;
    constexpr long kAllFilesFilter = 1875;
    constexpr const char* kUnreadable = "The file cannot be read.";

} // namespace

void PictureTestCommand(CRud4Doc&, ProjektInfo*, uint32_t)
{
    std::string path;
    std::string name;
    if (!FileDialogById(path, kLoadSlideshowTitle, &Settings().VipDirectory, &name, kAllFilesFilter, 0))
        return;
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> data;
    if (file)
        data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // Reading through buffer iterators leaves the stream state alone, so the first test catches a
    // failed open and the second an empty file.
    if (!file || data.empty()) {
        MessageBoxText(kUnreadable);
        return;
    }
    if (!DocumentWindows().ShowJpegPicture(data))
        MessageBoxText(kNoJpegPicture);
}

} // namespace vistrel
