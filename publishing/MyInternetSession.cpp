/*
 * Turns the stage numbers the HTTP client reports during a request into texts for the progress
 * display. A reported stage passes through OnStatusCallback to InternetStatusText, which finds its
 * string id in a table, and the text goes on to the callback. Without a callback no stage function
 * is set.
 */
#include "publishing/MyInternetSession.h"

#include "resources/StringTable.h"

#include <array>
#include <utility>

namespace vistrel {

namespace {

    constexpr std::array<std::pair<int, uint32_t>, 13> kStatusTexts { {
        { net::kHttpResolvingName, 59143 },
        { net::kHttpNameResolved, 59144 },
        { net::kHttpConnecting, 59145 },
        { net::kHttpConnected, 59146 },
        { net::kHttpSendingRequest, 59147 },
        { net::kHttpRequestSent, 59148 },
        { net::kHttpReceivingResponse, 59149 },
        { net::kHttpResponseReceived, 59150 },
        { net::kHttpClosingConnection, 59151 },
        { net::kHttpConnectionClosed, 59155 },
        { net::kHttpHandleCreated, 59152 },
        { net::kHttpHandleClosing, 59153 },
        { net::kHttpRequestComplete, 59154 },
    } };

} // namespace

std::string InternetStatusText(int status)
{
    for (auto const& [stage, id] : kStatusTexts)
        if (stage == status)
            return res::StringOrError(id);
    return {};
}

CMyInternetSession::CMyInternetSession(const char* agent, IOVUserInterfaceCallback* callback)
    : m_client(agent ? agent : "")
    , m_callback(callback)
{
    // The stage function captures this, so the session must stay at the same address for as long
    // as the client can report stages.
    if (m_callback)
        m_client.SetStageFunction([this](int stage) { OnStatusCallback(stage); });
}

net::HttpResponse CMyInternetSession::Get(const std::string& address) { return m_client.Get(address); }

void CMyInternetSession::OnStatusCallback(int status)
{
    if (m_callback)
        m_callback->SetStatusText(InternetStatusText(status).c_str(), 0);
}

} // namespace vistrel
