/*
 * Turns a command line into an argument list and starts it as a child process. Splitting comes
 * first and the file name goes in afterwards, so blanks in the name cannot break it apart. Each
 * started process id is kept in s_started until a later start or the final wait collects the
 * child.
 */
#include "media/export/PostExportCommand.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

extern char** environ;

namespace vistrel {

namespace {

    std::vector<pid_t> s_started;

    void CollectEnded()
    {
        // With WNOHANG, waitpid gives 0 only while the child still runs; an ended child and an
        // error both drop the id.
        std::erase_if(s_started, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
    }

    std::vector<std::string> SplitCommandLine(const std::string& line)
    {
        std::vector<std::string> words;
        std::string word;
        bool inWord = false;
        bool quoted = false;
        for (char c : line) {
            if (c == '"') {
                quoted = !quoted;
                // A quote alone begins a word, so a pair of quotes with nothing between them
                // yields an empty argument.
                inWord = true;
            } else if ((c == ' ' || c == '\t') && !quoted) {
                if (inWord)
                    words.push_back(word);
                word.clear();
                inWord = false;
            } else {
                word += c;
                inWord = true;
            }
        }
        if (inWord)
            words.push_back(word);
        return words;
    }

    bool ReplaceFirst(std::vector<std::string>& words, const std::string& marker, const std::string& fileName)
    {
        for (auto& w : words) {
            size_t const at = w.find(marker);
            if (at != std::string::npos) {
                w.replace(at, marker.size(), fileName);
                return true;
            }
        }
        return false;
    }

} // namespace

std::vector<std::string> BuildPostExportArguments(const std::string& commandLine, const std::string& fileName)
{
    std::vector<std::string> words = SplitCommandLine(commandLine);
    if (words.empty())
        return words;
    // The second marker is tried only when no word holds the first; a marker inside a word is
    // replaced there and the rest of the word stays.
    if (!ReplaceFirst(words, "/$", fileName) && !ReplaceFirst(words, "\\$", fileName))
        words.push_back(fileName);
    return words;
}

pid_t StartPostExportCommand(const std::vector<std::string>& arguments)
{
    CollectEnded();
    if (arguments.empty())
        return -1;
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    s_started.push_back(pid);
    return pid;
}

void WaitForPostExportCommands()
{
    for (pid_t pid : s_started)
        waitpid(pid, nullptr, 0);
    s_started.clear();
}

} // namespace vistrel
