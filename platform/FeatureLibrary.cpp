/*
 * Opens a feature's library, words the messages for a failure, and keeps the table of substitute
 * files that tests set. OpenFeatureLibrary does not consult that table: FeatureLibrary::Get first
 * maps the name through FeatureLibraryFile and passes on the result.
 */
#include "platform/FeatureLibrary.h"

#include <map>

namespace vistrel {

namespace {

    std::mutex s_substitutesLock;
    std::map<std::string, std::string> s_substitutes;

} // namespace

win::HMODULE OpenFeatureLibrary(const std::string& file, const std::string& feature, std::string& error)
{
    // Found on the system's search path, as the linker would have found it.
    std::span<const std::filesystem::path> const noFolders;
    win::HMODULE const library = win::LoadLibraryFromFolders(file.c_str(), noFolders);
    if (!library)
        error = feature + " needs the library " + file + ", which cannot be loaded (" + win::LibraryErrorText()
            + "). Install it to use this.";
    return library;
}

std::string MissingFunctionMessage(const std::string& file, const std::string& feature, const std::string& function)
{
    return feature + " needs the library " + file + " with its function " + function
        + ", which the installed version lacks. Install a version that has it to use this.";
}

// Returns a copy, so the name stays valid after the lock is released. The lookup is a single step:
// a substitute is not itself looked up again.
std::string FeatureLibraryFile(const std::string& file)
{
    std::lock_guard guard(s_substitutesLock);
    auto const found = s_substitutes.find(file);
    return found == s_substitutes.end() ? file : found->second;
}

void SetFeatureLibraryFileForTests(const std::string& file, const std::string& instead)
{
    std::lock_guard guard(s_substitutesLock);
    // Naming the file itself drops the entry too, so the map holds real replacements only.
    if (instead.empty() || instead == file)
        s_substitutes.erase(file);
    else
        s_substitutes[file] = instead;
}

} // namespace vistrel
