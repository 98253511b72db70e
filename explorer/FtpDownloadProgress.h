#pragma once
// A download from the FTP server with its progress window: the transfer
// runs on a thread of its own, on the caller's connection (handed to that
// thread and back, so that nothing else reaches it meanwhile), so that the
// program stays responsive however slowly the server sends, while the
// progress window ("NN% <file> Downloading from FTP server") follows the
// bytes received and its Cancel button (or Escape) stops the transfer. The
// window stands on its own; the owner window is disabled meanwhile.
// When the server reset the connection the user is asked whether to
// reconnect; "Reconnect" starts the download over on a new connection.
//
// Thread: the user-interface thread; the call returns when the transfer
// has ended.

#include "explorer/FtpClient.h"

#include <cstdint>
#include <string>

class QWidget;

namespace vistrel {

/// Downloads `address` into `localPath` as FtpClient::DownloadFile does
/// (`overwrite` and `expectedSize` as there) and gives its result: 1 done,
/// 2 cancelled, 3 failed, 5 kept, 8 reset and not reconnected. The progress
/// counts against `expectedSize`, or the size the server announces, or
/// 1024 bytes when neither is known. With `showErrors` a failed transfer is
/// reported; a download that grew past its size says so.
int DownloadWithProgress(FtpClient& connection, const std::string& address, const std::string& localPath,
    bool overwrite, int64_t expectedSize, bool showErrors, QWidget* owner);

} // namespace vistrel
