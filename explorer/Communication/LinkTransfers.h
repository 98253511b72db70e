#pragma once
// The explorer's copy, move, delete and rename requests on the far
// computer of a link (path kinds 5 and 8): same-link requests, transfers
// between this computer and the far one, and transfers from one link to
// another, each through the link's transfer client (XferClient.h). A
// request whose link has no client does nothing.
//
// Thread: the user-interface thread.

#include "explorer/FileOperations.h"

namespace vistrel {

/// True when the request names a link location (so it is the link's).
bool IsLinkTransfer(const TransferRequest& request);
/// Carries out a request that IsLinkTransfer: false when the needed client
/// is missing or the user declined.
bool RunLinkTransfer(const TransferRequest& request);
/// Renames on the far computer of a link of `kind`; false without a client.
bool RenameOnLink(const std::string& oldPath, const std::string& newPath, int kind);

} // namespace vistrel
