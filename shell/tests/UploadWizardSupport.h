#pragma once
// What the whole-program tests of the upload wizard share: the web
// publishing service's stand-ins on loopback (its scripts on an HTTP
// server, its FTP server with one user, the provider ini between them), a
// stand-in browser that writes down the addresses it is given, and the
// wizard's first pages answered as the user does.

#include "platform/testing/TestMain.h"
#include "publishing/tests/WebPublishingSupport.h"
#include "publishing/tests/WebServiceServers.h"
#include "publishing/ui/UpWizardPageBase.h"
#include "publishing/ui/UploadWizard.h"
#include "publishing/ui/UpwizAgreementPP.h"
#include "publishing/ui/UpwizInfoPP.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vistrel::testing {

/// The service on loopback: provider.ini names the FTP server (login
/// "orvel", "pa55word"), whose data connections take at most
/// `uploadBytesPerSecond` (0: as fast as they can). Point() makes it the
/// program's service; the program's folder must be set by then.
class PublishingServiceStandIns {
public:
    explicit PublishingServiceStandIns(int uploadBytesPerSecond = 0)
        : ftp(ftpRoot.Path(), "orvel", "pa55word", {}, uploadBytesPerSecond)
    {
    }
    bool Running() const { return http.Running() && ftp.Running(); }
    void Point() const
    {
        SetServiceHost(http.Address());
        WriteText(service.Path() / "provider.ini",
            ProviderIni(http.Address(), ftp.Server(), "orvel", "pa55word",
                { { "t", 10 }, { "s", 12 }, { "f", 20 }, { "k", 4 }, { "g", 5 }, { "a", 6 }, { "c", 9 } }));
    }
    /// The requests to the service whose path begins with `route`.
    std::vector<std::string> RequestsTo(const std::string& route) const
    {
        std::vector<std::string> found;
        for (const std::string& request : http.Requests())
            if (request.rfind(route, 0) == 0)
                found.push_back(request);
        return found;
    }

    TempDir service;
    TempDir ftpRoot;
    ServiceHttpServer http { service.Path() };
    ServiceFtpServer ftp;
};

/// A stand-in xdg-open first on PATH that writes down each address it is
/// given, so that no browser starts.
class BrowserStandIn {
public:
    BrowserStandIn()
        : m_log(m_folder / "opened.txt")
        , m_path(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        std::filesystem::path const script = m_folder / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\necho \"$1\" >> '" << m_log.string() << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        setenv("PATH", (m_folder.Path().string() + ":" + m_path).c_str(), 1);
    }
    ~BrowserStandIn() { setenv("PATH", m_path.c_str(), 1); }
    BrowserStandIn(const BrowserStandIn&) = delete;
    BrowserStandIn& operator=(const BrowserStandIn&) = delete;
    std::vector<std::string> Opened() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    TempDir m_folder;
    std::filesystem::path m_log;
    std::string m_path;
};

inline QAbstractButton* WizardButton(const CUpWizardPage* page, int id)
{
    return static_cast<QAbstractButton*>(page->Control(id));
}

/// Sets the check box `id` of `page` to `on` with a click where it differs.
inline void TickWizardBox(const CUpWizardPage* page, int id, bool on)
{
    if (WizardButton(page, id)->isChecked() != on)
        WizardButton(page, id)->click();
}

/// Agreement and person answered; leaves the wizard on the bandwidths
/// page.
inline void AnswerFirstUploadPages(CUploadWizard& wizard)
{
    wizard.show();
    QApplication::processEvents();
    WizardButton(wizard.Page(0), kAgreementConfirm)->click();
    wizard.next();
    QTest::keyClicks(wizard.ActivePage()->Control(kInfoLastName), QStringLiteral("Lee"));
    QTest::keyClicks(wizard.ActivePage()->Control(kInfoFirstName), QStringLiteral("Ann"));
    QTest::keyClicks(wizard.ActivePage()->Control(kInfoEmail), QStringLiteral("ann@example.org"));
    wizard.next();
}

} // namespace vistrel::testing
