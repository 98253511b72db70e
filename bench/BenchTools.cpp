#include "BenchTools.h"

#include <sys/wait.h>
#include <unistd.h>

namespace vistrel::bench {

bool RunTool(std::vector<std::string> args)
{
    if (args.empty())
        return false;
    pid_t const pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace vistrel::bench
