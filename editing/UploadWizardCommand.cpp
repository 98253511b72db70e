/*
 * Opens the upload wizard for the given project; without one nothing happens.
 */
#include "editing/UploadWizardCommand.h"

#include "engine/services/PublishingService.h"

namespace vistrel {

void UploadWizardCommand(CRud4Doc&, ProjektInfo* project, uint32_t)
{
    if (project)
        Publishing().ShowUploadWizard(project);
}

} // namespace vistrel
