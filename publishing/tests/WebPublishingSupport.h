#pragma once
// What the web publishing tests share: the windows as the publisher sees
// them (the active slideshow, the web pages it opens), a progress callback
// that keeps what it is told, the service's settings pointed at a loopback
// server, and a provider ini to serve.

#include "editing/DocumentWindowService.h"
#include "media/interfaces/ExportInterfaces.h"
#include "platform/ProgramFolder.h"
#include "platform/win/Profile.h"

#include <QByteArray>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vistrel::testing {

class PublishingWindows : public DocumentWindowService {
public:
    PublishingWindows() { RegisterDocumentWindowService(this); }
    ~PublishingWindows() override { RegisterDocumentWindowService(nullptr); }
    ProjektInfo* ActiveProjekt() override { return active; }
    bool CanOpenWebAddresses() override { return true; }
    bool OpenWebAddress(const std::string& address) override
    {
        opened.push_back(address);
        return true;
    }
    std::string SkinDescriptionFile() override { return skinFile; }

    ProjektInfo* active = nullptr;
    std::vector<std::string> opened;
    std::string skinFile;
};

class KeptCallback final : public UserInterfaceCallbackBase {
public:
    win::HRESULT SetStatusText(const char* text, int32_t) override
    {
        if (!text)
            return win::E_POINTER;
        texts.emplace_back(text);
        return win::S_OK;
    }
    win::HRESULT BeginProgress(const char* text, int32_t, int32_t end) override
    {
        begun.push_back(end);
        return win::S_OK;
    }
    win::HRESULT SetProgress(int32_t position) override
    {
        positions.push_back(position);
        return win::S_OK;
    }
    win::HRESULT EndProgress() override
    {
        ++ended;
        return win::S_OK;
    }
    win::HRESULT IsCancelled() override { return 0; }
    win::HRESULT ShowMessage(const char* text, int32_t) override
    {
        messages.emplace_back(text ? text : "");
        return win::S_OK;
    }

    std::vector<std::string> texts;
    std::vector<int32_t> begun;
    std::vector<int32_t> positions;
    int ended = 0;
    std::vector<std::string> messages;
};

/// Points the service's host setting at `address`.
inline void SetServiceHost(const std::string& address)
{
    win::WritePrivateProfileString("WebPublishing", "Host", address.c_str(), ProgramIniPath().string().c_str());
}

inline std::string Base64(const std::string& text) { return QByteArray::fromStdString(text).toBase64().toStdString(); }

/// A complete provider ini: the FTP server with its login, the scripts on
/// `web`, register parameters `params` ("name=type" pairs), two genres and
/// one published title; `extra` is appended as it stands.
inline std::string ProviderIni(const std::string& web, const std::string& ftp, const std::string& user,
    const std::string& password, const std::vector<std::pair<std::string, int>>& params, int leftSpace = -1,
    const std::string& extra = {})
{
    std::string ini = "[Orvel Forum]\n";
    ini += "FTP=" + ftp + "\n";
    ini += "PWD=" + Base64(user) + "\n";
    ini += "USR=" + Base64(password) + "\n";
    ini += "WWW=" + web + "/clips\n";
    ini += "RegSkript=" + web + "/register\n";
    ini += "ViewerSkript=" + web + "/viewer\n";
    ini += "DeleteSkript=" + web + "/delete\n";
    ini += "RegCustomerSkript=" + web + "/customer\n";
    ini += "SuccessCode=REGISTERED\n";
    ini += "LeftSpace=" + std::to_string(leftSpace) + "\n";
    ini += "Params=" + std::to_string(params.size()) + "\n";
    ini += "ViewerParams=1\nDeleteParams=2\nRegCustomerParams=2\nTitleCount=1\nStyles=2\n";
    for (size_t i = 0; i < params.size(); ++i)
        ini += "[Orvel Forum." + std::to_string(i + 1) + "]\nPName=" + params[i].first
            + "\nPValue=" + std::to_string(params[i].second) + "\n";
    ini += "[Viewer.1]\nPName=clip\n";
    ini += "[Delete.1]\nPName=author\nPValue=6\n[Delete.2]\nPName=clip\nPValue=9\n";
    ini += "[RegCustomer.1]\nPName=name\nPValue=1\n[RegCustomer.2]\nPName=mail\nPValue=7\n";
    ini += "[Style.1]\nName=Rock#Pop\nMainID=3\nSubID=7\n[Style.2]\nName=Hip Hop\nMainID=4\nSubID=1\n";
    ini += "[Title.1]\n10=Old song\n9=0123456789ABCDEF0123456789ABCDEF\n17=2026-12-01\n4=17\n12=40000\n";
    ini += extra;
    return ini;
}

inline void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace vistrel::testing
