/*
 * Fetches a web address with one blocking libcurl transfer and reports its progress as stage
 * numbers. Get puts a Transfer on its stack and hands its address to the curl callbacks, which
 * collect the body and announce stages while curl_easy_perform runs; Get itself announces the
 * stages before and after. Each call uses a fresh handle and closes its connection, so nothing
 * carries over between requests. Failures come back as text in the response's error.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <strings.h>

#include <memory>

namespace vistrel::net {

namespace {

    struct Transfer {
        HttpResponse* response = nullptr;
        const std::function<void(int)>* stages = nullptr;
        size_t limit = 0;
        bool tooLarge = false;
        bool receiving = false;
        bool connected = false;

        void Stage(int stage) const
        {
            // Both tests are needed: the pointer may be null, and the function it points to may be
            // empty.
            if (stages && *stages)
                (*stages)(stage);
        }
    };

    size_t AppendBody(char* data, size_t size, size_t count, void* in)
    {
        auto* transfer = static_cast<Transfer*>(in);
        size_t const bytes = size * count;
        // Returning fewer bytes than were offered makes curl abort, and tooLarge tells Get why.
        // With a limit of 1000 and 900 bytes held, a block of 100 still fits and one of 101 ends
        // the transfer.
        if (transfer->response->body.size() + bytes > transfer->limit) {
            transfer->tooLarge = true;
            return 0;
        }
        transfer->response->body.append(data, bytes);
        return bytes;
    }

    size_t SeeHeader(char*, size_t size, size_t count, void* in)
    {
        auto* transfer = static_cast<Transfer*>(in);
        // curl calls this for each header line, so the flag lets only the first announce the two
        // stages. The full size must be returned or the transfer is aborted.
        if (!transfer->receiving) {
            transfer->receiving = true;
            transfer->Stage(kHttpRequestSent);
            transfer->Stage(kHttpReceivingResponse);
        }
        return size * count;
    }

    // Called once the name is resolved, just before the connection opens.
    curl_socket_t OpenSocket(void* in, curlsocktype, curl_sockaddr* address)
    {
        auto* transfer = static_cast<Transfer*>(in);
        // These two stages can repeat, since curl may open a socket for each address the name
        // resolves to.
        transfer->Stage(kHttpNameResolved);
        transfer->Stage(kHttpConnecting);
        return ::socket(address->family, address->socktype, address->protocol);
    }

    // Called with the connection made, before the request goes out.
    int BeforeRequest(void* in, char*, char*, int, int)
    {
        auto* transfer = static_cast<Transfer*>(in);
        // Lets Get announce the closing stages only when a connection was really made.
        transfer->connected = true;
        transfer->Stage(kHttpConnected);
        transfer->Stage(kHttpSendingRequest);
        return CURL_PREREQFUNC_OK;
    }

    struct CurlDeleter {
        void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    };
    struct HeadersDeleter {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };

} // namespace

HttpClient::HttpClient(std::string agent)
    : m_agent(std::move(agent))
{
}

HttpResponse HttpClient::Get(const std::string& address)
{
    HttpResponse response;
    if (!IsWebAddress(address)) {
        response.error = "Not a web address: " + address;
        return response;
    }
    // The global set-up runs once per process; if it fails, later calls fail as well, since the
    // result is kept.
    static bool const initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    std::unique_ptr<CURL, CurlDeleter> curl(initialised ? curl_easy_init() : nullptr);
    if (!curl) {
        response.error = "The internet functions cannot be started.";
        return response;
    }
    Transfer transfer;
    transfer.response = &response;
    transfer.stages = &m_stages;
    transfer.limit = m_bodyLimit;
    transfer.Stage(kHttpHandleCreated);

    // Never from a cache or into one.
    std::unique_ptr<curl_slist, HeadersDeleter> headers(
        curl_slist_append(curl_slist_append(nullptr, "Cache-Control: no-cache"), "Pragma: no-cache"));
    // curl keeps only a pointer to the header list, so headers must live until the transfer is
    // over.
    CURL* const handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed: it comes back as an answer with its 3xx status.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, m_agent.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    // Keeps curl from using signals for its timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 10L);
    // Gives up when less than 1 byte a second arrives for 10 seconds; the 60 seconds below cap the
    // whole transfer.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 10L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, SeeHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, OpenSocket);
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, BeforeRequest);
    curl_easy_setopt(handle, CURLOPT_PREREQDATA, &transfer);

    transfer.Stage(kHttpResolvingName);
    CURLcode const result = curl_easy_perform(handle);
    // An HTTP error such as 404 also lands here, so answered means only that a server replied and
    // the status still has to be looked at.
    if (result == CURLE_OK) {
        response.answered = true;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
        transfer.Stage(kHttpResponseReceived);
    } else {
        // Part of a body may have arrived before the failure; it is dropped so that callers do not
        // take it for a whole one.
        response.body.clear();
        response.error = transfer.tooLarge ? std::string("The server's answer is too large.")
                                           : std::string(curl_easy_strerror(result));
    }
    if (transfer.connected) {
        transfer.Stage(kHttpClosingConnection);
        transfer.Stage(kHttpConnectionClosed);
    }
    transfer.Stage(kHttpRequestComplete);
    transfer.Stage(kHttpHandleClosing);
    return response;
}

std::string PercentEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    // The bytes are taken as unsigned, or those above 127 could give a negative index into kHex. A
    // space becomes %20, and the two UTF-8 bytes C3 A9 become %C3%A9.
    for (unsigned char const c : text) {
        bool const unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            encoded += char(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

bool IsWebAddress(const std::string& address)
{
    return strncasecmp(address.c_str(), "http://", 7) == 0 || strncasecmp(address.c_str(), "https://", 8) == 0;
}

} // namespace vistrel::net
