/*
 * Turns the explorer's file requests into calls on the transfer client of the link concerned.
 * RunLinkTransfer looks up the clients by path kind and asks for confirmation before anything
 * starts. Deletes, and copies or moves within one client, go out as plain requests; work between
 * two clients is paired; the rest runs between this computer and one link. Only the last two first
 * offer to stop a running transfer.
 */
#include "explorer/Communication/LinkTransfers.h"

#include "explorer/Communication/LinkRegistry.h"
#include "explorer/Communication/XferClient.h"
#include "platform/ui/Requesters.h"

#include <QThread>

namespace vistrel {

namespace {

bool IsLink(int kind) { return kind == 5 || kind == 8; }

std::vector<std::string> Names(const TransferRequest& request)
{
    std::vector<std::string> names;
    for (const auto& item : request.items)
        names.push_back(item.Path());
    return names;
}

// Without the request's confirm flag the answer is yes and no box is shown.
bool Confirm(const TransferRequest& request)
{
    if (!request.confirm)
        return true;
    const bool move = request.operation == TransferOperation::Move;
    const bool remove = request.operation == TransferOperation::Delete;
    const std::string what = remove ? "delete" : move ? "move" : "copy";
    return ui::ShowMessageBox("Are you sure you want to " + what + " the selected item(s)?",
               "Confirm " + what + " operation.", ui::MB_YESNO | ui::MB_ICONQUESTION)
        == ui::IDYES;
}

/// A running transfer is stopped only when the user agrees.
bool MayStart(std::initializer_list<xXferClient*> clients)
{
    // One busy client is enough to ask.
    bool busy = false;
    for (xXferClient* client : clients)
        busy = busy || client->IsTransferActive();
    if (!busy)
        return true;
    QThread::msleep(750);
    if (ui::ShowMessageBox("A previous transfer has not yet run to completion. Do you wish to\n"
                           "stop this process to allow the new transfer to take place?",
            "Remote connection busy.", ui::MB_YESNO | ui::MB_ICONQUESTION)
        != ui::IDYES)
        return false;
    // A yes ends the transfer on each client passed in, because a paired transfer needs both.
    for (xXferClient* client : clients)
        client->EndTransfer(false);
    return true;
}

} // namespace

// A delete is judged by its source alone, so a leftover link target does not make a local delete
// the link's.
bool IsLinkTransfer(const TransferRequest& request)
{
    return IsLink(request.source.Kind())
        || (request.operation != TransferOperation::Delete && IsLink(request.target.Kind()));
}

bool RunLinkTransfer(const TransferRequest& request)
{
    const int from = request.source.Kind();
    const int to = request.target.Kind();
    const std::vector<std::string> names = Names(request);
    // Handled before the target is looked at, since a delete uses only the source. It does not go
    // through MayStart, so a running transfer is left alone.
    if (request.operation == TransferOperation::Delete) {
        xXferClient* client = GetLinkClientOfKind(from);
        if (!client || !Confirm(request))
            return false;
        client->RequestDeleteItems(names);
        return true;
    }
    const bool move = request.operation == TransferOperation::Move;
    if (IsLink(from) && IsLink(to)) {
        xXferClient* source = GetLinkClientOfKind(from);
        xXferClient* target = GetLinkClientOfKind(to);
        if (!source || !target || !Confirm(request))
            return false;
        // One client for both ends means one far computer, which can copy or move by itself on
        // request.
        if (source == target) {
            if (move)
                source->RequestMoveItems(names, request.target.Path());
            else
                source->RequestCopyItems(names, request.target.Path());
            return true;
        }
        if (!MayStart({source, target}))
            return false;
        // The last argument is true for a copy and false for a move.
        source->BeginPairedTransfer(names, request.target.Path(), target, !move);
        return true;
    }
    // Relies on IsLinkTransfer having held: exactly one end is a link here, and its client does
    // the work in either direction.
    xXferClient* client = GetLinkClientOfKind(IsLink(from) ? from : to);
    if (!client || !Confirm(request) || !MayStart({client}))
        return false;
    const int kind = IsLink(from) ? (move ? kMoveFromRemote : kCopyFromRemote) : (move ? kMoveToRemote : kCopyToRemote);
    client->BeginTransfer(names, request.target.Path(), kind);
    return true;
}

// Asks nothing. True means the request was passed to the client, not that the rename succeeded.
bool RenameOnLink(const std::string& oldPath, const std::string& newPath, int kind)
{
    xXferClient* client = GetLinkClientOfKind(kind);
    if (!client)
        return false;
    client->RequestRenameItem(oldPath, newPath);
    return true;
}

} // namespace vistrel
