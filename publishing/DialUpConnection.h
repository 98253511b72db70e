#pragma once
// Dial-up connections over the system's network manager (NetworkManager,
// platform/net/NetworkManager.h): whether it answered at start-up, whether
// a dial-up connection is up, hanging them up, and the dial-up dialog.
// Only connections of the kinds that dial are ever hung up, never the
// wired or wireless one.
//
// Thread: the user-interface thread.

#include "engine/services/PublishingService.h"

#include <string>

namespace vistrel {

/// What the document asks of the publishing subsystem about the internet
/// connection. The disc's publishing service builds on it, so that the
/// command keeps working while a disc library is loaded.
class DialUpService : public PublishingService {
public:
    bool InternetConnectionAvailable() override;
    bool IsDialUpConnected() override;
    int HangUpAllConnections() override;
    bool ShowInternetConnectionDialog() override;
    bool OpenWebPublishingIndex() override;
    /// The upload wizard (publishing/ui/UploadWizardRun.h).
    bool ShowUploadWizard(ProjektInfo* project) override;
};

/// Asks whether NetworkManager answers (at start-up); the answer is kept.
void LoadHelperModules();
/// Forgets that answer (at exit).
void FreeHelperModules();
/// Whether NetworkManager answered at the last LoadHelperModules.
bool RasHelperLoaded();

/// True when a connection of a dial-up kind is active or activating.
bool IsDialUpConnected();
/// Asks NetworkManager to deactivate `activePath` and waits until it is
/// deactivated, 3 s at most. True when it was deactivated in time.
bool HangUpConnection(const std::string& activePath);
/// Hangs up every active dial-up connection; the number walked.
int HangUpAllConnections();
/// Runs the dial-up dialog; true when it ended with a connection made.
bool ShowInternetConnectionDialog();

/// Registers the publishing service that offers the command "Internet
/// connection" to the document (or, with false, the default again).
void InstallDialUpService(bool install);

} // namespace vistrel
