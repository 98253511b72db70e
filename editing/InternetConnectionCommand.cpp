/*
 * Holds a menu command and the rule that sets its enabled and ticked state. Both ask the
 * publishing service afresh on each call, so the menu follows the connection without any state
 * kept here.
 */
#include "editing/InternetConnectionCommand.h"

#include "engine/services/PublishingService.h"

namespace vistrel {

void InternetConnectionCommand(CRud4Doc&, ProjektInfo*, uint32_t)
{
    PublishingService& publishing = Publishing();
    // Checked here as well, so the command does nothing without a network manager even if the rule
    // was not asked first.
    if (!publishing.InternetConnectionAvailable())
        return;
    if (publishing.IsDialUpConnected())
        publishing.HangUpAllConnections();
    else
        publishing.ShowInternetConnectionDialog();
}

void InternetConnectionRule(CRud4Doc&, ProjektInfo*, uint32_t, CommandState& state)
{
    PublishingService& publishing = Publishing();
    state.enabled = publishing.InternetConnectionAvailable();
    // The dial-up state is queried only when the service is available.
    state.check = state.enabled && publishing.IsDialUpConnected() ? 1 : 0;
    if (!state.enabled)
        state.reason = "No network manager answers on this system.";
}

} // namespace vistrel
