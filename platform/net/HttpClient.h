#pragma once
// A small HTTP client (libcurl) for the program's requests to web services:
// one GET at a time, over http or https only (certificates checked), never
// from or into a cache, following no redirect. The stages of a request are
// reported with the numbers the program's status texts know them by
// (resolving, connecting, sending, receiving, closing), on the calling
// thread while the request runs.
//
// A silent server is given up after 10 s, a whole request after 60 s; an
// answer body larger than the limit ends the request as failed.
//
// Thread: any one thread at a time per client; each call runs to its end.

#include <cstddef>
#include <functional>
#include <string>

namespace vistrel::net {

/// Stages of a request (the numbers of the system's internet status codes).
enum HttpStage : int {
    kHttpResolvingName = 10,
    kHttpNameResolved = 11,
    kHttpConnecting = 20,
    kHttpConnected = 21,
    kHttpSendingRequest = 30,
    kHttpRequestSent = 31,
    kHttpReceivingResponse = 40,
    kHttpResponseReceived = 41,
    kHttpClosingConnection = 50,
    kHttpConnectionClosed = 51,
    kHttpHandleCreated = 60,
    kHttpHandleClosing = 70,
    kHttpRequestComplete = 100,
};

/// The answer to a request.
struct HttpResponse {
    /// The server answered (any status); false when the address was refused
    /// or the connection failed, with the reason in `error`.
    bool answered = false;
    long status = 0;
    std::string body;
    std::string error;
};

class HttpClient {
public:
    /// `agent` is sent as the User-Agent.
    explicit HttpClient(std::string agent);

    /// Told each stage of every later request (may be empty).
    void SetStageFunction(std::function<void(int stage)> stages) { m_stages = std::move(stages); }
    /// Answers with a larger body fail (default 4 MiB).
    void SetBodyLimit(size_t bytes) { m_bodyLimit = bytes; }

    /// GET `address` (http:// or https:// only; any other scheme fails
    /// without a request).
    HttpResponse Get(const std::string& address);

private:
    std::string m_agent;
    std::function<void(int)> m_stages;
    size_t m_bodyLimit = size_t(4) << 20;
};

/// `text` with every byte outside the unreserved set of RFC 3986
/// (A-Z a-z 0-9 - . _ ~) written as %XX (upper-case hex), for a query value.
std::string PercentEncode(const std::string& text);

/// True for an address that begins with http:// or https:// (any case).
bool IsWebAddress(const std::string& address);

} // namespace vistrel::net
