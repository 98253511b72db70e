/*
 * Passes the command on to the publishing service; all arguments are ignored.
 */
#include "editing/WebPublishingCommand.h"

#include "engine/services/PublishingService.h"

namespace vistrel {

void WebPublishingIndexCommand(CRud4Doc&, ProjektInfo*, uint32_t) { Publishing().OpenWebPublishingIndex(); }

} // namespace vistrel
