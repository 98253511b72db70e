#include "video/Titles.h"

namespace vistrel {

int32_t LoadTitleFile(PlayListEntry*)
{
    // No title files are read yet: no record, no picture.
    return 0;
}

void RerenderTitles(int32_t, int32_t)
{
    // No title has a rendered picture yet, so none is out of date.
}

} // namespace vistrel
