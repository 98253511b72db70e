#pragma once
// The document command "Export to Orvel web publishing area...": the
// upload wizard publishes the slideshow on the web publishing service.
//
// Thread: the user-interface thread.

#include <cstdint>

namespace vistrel {

class CRud4Doc;
struct ProjektInfo;

void UploadWizardCommand(CRud4Doc& document, ProjektInfo* project, uint32_t id);

} // namespace vistrel
