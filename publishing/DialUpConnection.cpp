/*
 * Answers dial-up questions by filtering the network manager's active connections by kind and
 * state. One flag, set by LoadHelperModules, gates the queries and hang-ups: until it is true they
 * report no connection and touch nothing. The service object only forwards to the free functions.
 */
#include "publishing/DialUpConnection.h"

#include "controls/dialogs/DialogRun.h"
#include "engine/services/PublishingService.h"
#include "platform/net/NetworkManager.h"
#include "platform/ui/EventPump.h"
#include "publishing/InternetConnectionDlg.h"
#include "publishing/WebPublishingSettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace vistrel {

namespace {

    bool s_loaded = false;

    DialUpService s_service;

} // namespace

bool DialUpService::InternetConnectionAvailable() { return RasHelperLoaded(); }
// The qualifier is needed: unqualified, the name would find this member and call itself without
// end.
bool DialUpService::IsDialUpConnected() { return vistrel::IsDialUpConnected(); }
int DialUpService::HangUpAllConnections() { return vistrel::HangUpAllConnections(); }
bool DialUpService::ShowInternetConnectionDialog() { return vistrel::ShowInternetConnectionDialog(); }
bool DialUpService::OpenWebPublishingIndex() { return vistrel::OpenWebPublishingIndex(); }

void LoadHelperModules() { s_loaded = net::NetworkManagerAnswers(); }

void FreeHelperModules() { s_loaded = false; }

bool RasHelperLoaded() { return s_loaded; }

bool IsDialUpConnected()
{
    if (!s_loaded)
        return false;
    // A connection still being set up counts as connected; one that is deactivating does not.
    for (const net::ActiveConnection& connection : net::ActiveConnections())
        if (net::IsDialUpKind(connection.kind)
            && (connection.state == net::kActiveActivating || connection.state == net::kActiveActivated))
            return true;
    return false;
}

bool HangUpConnection(const std::string& activePath)
{
    if (!s_loaded || activePath.empty())
        return false;
    std::string error;
    if (!net::Deactivate(activePath, error))
        return false;
    // The line is free once NetworkManager tells it deactivated.
    QDeadlineTimer const deadline(3000);
    // Deactivate only starts the hang-up, so the state is polled about every 20 ms until it is
    // reached or time runs out.
    while (net::ActiveConnectionState(activePath) != net::kActiveDeactivated) {
        if (deadline.hasExpired())
            return false;
        // Events other than user input are handled here, so a caller's slots can run before this
        // function returns.
        ui::PumpEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

int HangUpAllConnections()
{
    if (!s_loaded)
        return 0;
    int walked = 0;
    for (const net::ActiveConnection& connection : net::ActiveConnections())
        if (net::IsDialUpKind(connection.kind) && connection.state != net::kActiveDeactivated) {
            HangUpConnection(connection.path);
            // Counted even when the hang-up failed or timed out.
            ++walked;
        }
    return walked;
}

bool ShowInternetConnectionDialog()
{
    CInternetConnectionDlg dialog;
    return RunDialog(dialog) == kDialConnected;
}

void InstallDialUpService(bool install) { RegisterPublishingService(install ? &s_service : nullptr); }

} // namespace vistrel
