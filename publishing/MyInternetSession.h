#pragma once
// The HTTP session of web publishing: requests under an agent name, each
// stage of a request shown as a status text through the progress callback.
//
// Thread: the user-interface thread.

#include "media/interfaces/ExportInterfaces.h"
#include "platform/net/HttpClient.h"

#include <string>

namespace vistrel {

class CMyInternetSession {
public:
    /// `callback` (may be null) receives the status texts.
    CMyInternetSession(const char* agent, IOVUserInterfaceCallback* callback);

    /// GET `address` (http or https).
    net::HttpResponse Get(const std::string& address);

    /// Shows the text of request stage `status` ("resolving name", ...; an
    /// empty text for any other status) through the callback.
    void OnStatusCallback(int status);

private:
    net::HttpClient m_client;
    IOVUserInterfaceCallback* m_callback;
};

/// The status text of request stage `status`; empty for an unknown one.
std::string InternetStatusText(int status);

} // namespace vistrel
