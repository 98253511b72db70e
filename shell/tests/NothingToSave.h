#pragma once
// However a whole-program test ends, the program closes without asking to
// save any slideshow it holds.

#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/ProjektInfo.h"

namespace vistrel::testing {

struct NothingToSave {
    ~NothingToSave()
    {
        for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
            reinterpret_cast<ProjektInfo*>(n)->changeCounter = 0;
    }
};

} // namespace vistrel::testing
