#pragma once
// A failed step of the FTP client: the internet error code (the numbers
// WinInet gives, such as 12031 for a connection the server reset) and the
// step that failed, with the text the user is shown.
//
// Thread: any.

#include <stdexcept>
#include <string>

namespace vistrel {

/// Internet error codes the FTP client reports.
enum InternetError : int {
    kInternetTimeout = 12002,
    kInternetExtendedError = 12003, ///< the server refused the command
    kInternetNameNotResolved = 12007,
    kInternetLoginFailed = 12014,
    kInternetCannotConnect = 12029,
    kInternetConnectionReset = 12031,
};

/// The step of the FTP client that failed.
enum InternetContext : int {
    kContextOpenSession = 1801,
    kContextConnect = 1802,
    kContextReconnect = 1803,
    kContextChangeFolder = 1804,
    kContextOpenFile = 1805,
    kContextReadFile = 1806,
};

class CInternetException : public std::runtime_error {
public:
    CInternetException(int error, int context, const std::string& text)
        : std::runtime_error(text)
        , m_error(error)
        , m_context(context)
    {
    }
    int Error() const { return m_error; }
    int Context() const { return m_context; }
    /// The text for the user; empty when there is none.
    std::string ErrorMessage() const { return what(); }

private:
    int m_error;
    int m_context;
};

} // namespace vistrel
