#pragma once
// A shared library that only one seldom used feature needs (the network
// browser's Samba client, the MIDI synthesizer), opened when the feature is
// first used instead of at the program's start: every start would otherwise
// load it and the dozens of libraries it pulls in. The feature compiles
// against the library's headers for its types and calls the library through
// a table of function pointers that its own loader fills here.
//
// When the library is missing, or is a version without one of the functions
// the feature calls, the feature gets a message for the user and goes on
// without the library; nothing is called through a null pointer.

#include "platform/win/Library.h"

#include <mutex>
#include <string>

namespace vistrel {

/// Resolves the functions of one opened library into a table; the first
/// missing function is kept for the message.
class FunctionResolver {
public:
    explicit FunctionResolver(win::HMODULE library)
        : m_library(library)
    {
    }

    /// Sets `slot` to the library's function `name` (null when it lacks it).
    template <typename Function>
    void operator()(const char* name, Function& slot)
    {
        slot = reinterpret_cast<Function>(win::GetProcAddress(m_library, name));
        if (!slot && m_missing.empty())
            m_missing = name;
    }

    /// The first function the library lacks, or empty.
    const std::string& Missing() const { return m_missing; }

private:
    win::HMODULE m_library;
    std::string m_missing;
};

/// Opens the library file `file` for the feature `feature` ("The network
/// browser"): its handle, or null with the message for the user in `error`.
/// Thread: any.
win::HMODULE OpenFeatureLibrary(const std::string& file, const std::string& feature, std::string& error);

/// The message for the user when the library `file` lacks `function`.
std::string MissingFunctionMessage(const std::string& file, const std::string& feature, const std::string& function);

/// The file opened in place of `file`: `file` itself unless a test named
/// another with `SetFeatureLibraryFileForTests`.
std::string FeatureLibraryFile(const std::string& file);

/// Tests: opens `instead` wherever `file` is asked for from now on (empty:
/// `file` itself again). Lets a test see what a user without the library
/// sees. Thread: any.
void SetFeatureLibraryFileForTests(const std::string& file, const std::string& instead);

/// The function table `Functions` of one library, filled by `resolve` when a
/// caller first asks for it. A failed attempt is not kept: the next call
/// tries again (the user may have installed the library meanwhile). Opened
/// libraries stay loaded until the process ends.
template <typename Functions>
class FeatureLibrary {
public:
    using ResolveAll = void (*)(FunctionResolver& resolve, Functions& functions);

    FeatureLibrary(std::string file, std::string feature, ResolveAll resolveAll)
        : m_file(std::move(file))
        , m_feature(std::move(feature))
        , m_resolveAll(resolveAll)
    {
    }

    /// The table, or null with the message for the user in `error`.
    /// Thread: any; the first call of each thread waits for an attempt in
    /// progress.
    const Functions* Get(std::string& error)
    {
        std::lock_guard guard(m_lock);
        std::string const file = FeatureLibraryFile(m_file);
        if (m_ready && file == m_openedFile)
            return &m_functions;
        win::HMODULE const library = OpenFeatureLibrary(file, m_feature, error);
        if (!library)
            return nullptr;
        Functions found {};
        FunctionResolver resolve(library);
        m_resolveAll(resolve, found);
        if (!resolve.Missing().empty()) {
            error = MissingFunctionMessage(file, m_feature, resolve.Missing());
            win::FreeLibrary(library);
            return nullptr;
        }
        // A table handed out earlier stays valid: the same library opened
        // again gives the same addresses, and no library is ever closed.
        m_functions = found;
        m_openedFile = file;
        m_ready = true;
        return &m_functions;
    }

private:
    std::mutex m_lock;
    std::string m_file;
    std::string m_feature;
    ResolveAll m_resolveAll;
    Functions m_functions {};
    std::string m_openedFile;
    bool m_ready = false;
};

} // namespace vistrel
