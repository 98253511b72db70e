#pragma once
// The document command "Web publishing area...": opens the web publishing
// service's index page in the web browser.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

class CRud4Doc;
struct ProjektInfo;

void WebPublishingIndexCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);

} // namespace vistrel
