#include "explorer/FtpDownloadProgress.h"

#include "controls/dialogs/ProgressDlg.h"
#include "platform/ui/Requesters.h"
#include "resources/StringTable.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>

namespace vistrel {

namespace {

    // Percent signs of a file name would be read as the title's fields.
    std::string WithoutPercentSigns(std::string text)
    {
        std::replace(text.begin(), text.end(), '%', '_');
        return text;
    }

} // namespace

int DownloadWithProgress(FtpClient& connection, const std::string& address, const std::string& localPath,
    bool overwrite, int64_t expectedSize, bool showErrors, QWidget* owner)
{
    std::string const name = address.substr(address.find_last_of('/') + 1);
    std::string const title = "%d%c " + WithoutPercentSigns(name) + " "
        + res::LoadString(2155).value_or("Downloading from FTP server");
    // The window stands on its own; the owner waits disabled, so that
    // nothing else starts on the connection meanwhile.
    CProgressDlg1 dialog(title.c_str());
    dialog.SetRange(0, 100);
    dialog.Create(nullptr);
    QPointer<QWidget> const waiting = owner;
    bool const wasEnabled = owner && owner->isEnabled();
    if (wasEnabled)
        owner->setEnabled(false);

    FtpTransferControl control;
    std::atomic<bool> done { false };
    int result = FtpDownloadFailed;
    std::string error;
    QEventLoop loop;
    // The connection goes to the transfer's thread and comes back after it:
    // nothing on this thread can reach it meanwhile.
    FtpClient transferring = std::move(connection);
    connection = FtpClient();
    std::thread worker([&] {
        result = transferring.DownloadFile(address, localPath, overwrite, expectedSize, &control, &error);
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // A few times a second: the bar follows the bytes, Cancel is passed on.
    QTimer watch;
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (done) {
            loop.quit();
            return;
        }
        int64_t const limit = control.limit;
        int64_t const size = limit > 0 ? limit : 1024;
        dialog.SetPosition(int(std::min<int64_t>(100, control.received * 100 / size)));
        if (dialog.CheckCancel())
            control.cancel = true;
    });
    watch.start();
    if (!done)
        loop.exec();
    watch.stop();
    worker.join();
    connection = std::move(transferring);
    dialog.DestroyWindow();
    if (wasEnabled && waiting)
        waiting->setEnabled(true);

    if (result == FtpDownloadReset) {
        // The user decides whether to start over on a new connection.
        std::vector<std::string> const buttons { res::LoadString(2605).value_or("Reconnect"),
            res::LoadString(1948).value_or("Cancel") };
        if (ui::ShowChoice(error, "", buttons, 0) == 0) {
            connection.Close();
            return DownloadWithProgress(connection, address, localPath, overwrite, expectedSize, true, owner);
        }
    } else if (showErrors && result == FtpDownloadFailed) {
        std::string const text = control.grewPastSize
            ? "The file " + name + " grew past its size of " + std::to_string(int64_t(control.limit))
                + " bytes while it was downloaded; the download was stopped."
            : "Error downloading file " + name + (error.empty() ? std::string() : ":\n" + error);
        ui::ShowMessageBox(text, "", ui::MB_OK | ui::MB_ICONSTOP);
    }
    return result;
}

} // namespace vistrel
