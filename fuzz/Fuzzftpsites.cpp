// The saved FTP sites: the input is the program's ini file, its section
// "FtpSites" read into the settings as the program reads it at start, then
// the FTP site dialog opened on them and each offered site chosen in turn.
// No secret store answers here: the session bus is pointed at nothing.

#include "fuzz/FuzzSupport.h"
#include "explorer/FtpDlg.h"
#include "platform/win/Profile.h"

#include <QApplication>
#include <QComboBox>

#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vistrel-fuzz-bus", 1);
    static QApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vistrel;
    fuzz::EnsureEngine();
    std::string const path = fuzz::WriteInput("vistrel.ini", data, size);
    ProgramSettings& settings = Settings();
    settings.SavePasswd = win::GetPrivateProfileInt("FtpSites", "SavePasswd", 0, path.c_str());
    std::vector<char> text(4096);
    for (int i = 0; i < 4; ++i) {
        std::string const key = "FtpSite" + std::to_string(i + 1);
        win::GetPrivateProfileString("FtpSites", key.c_str(), "", text.data(), win::DWORD(text.size()), path.c_str());
        settings.FtpSite[i] = text.data();
    }
    ui::ScriptedRequesters requesters(ui::Unanswered::Closed);
    {
        FtpClient slot;
        CFtpDlg dialog(slot);
        if (auto* sites = qobject_cast<QComboBox*>(dialog.Control(kFtpSite)))
            for (int i = 0; i < sites->count(); ++i) {
                sites->setCurrentIndex(i);
                Q_EMIT sites->activated(i);
            }
    }
    for (std::string& site : settings.FtpSite)
        site.clear();
    return 0;
}
