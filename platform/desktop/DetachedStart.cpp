#include "platform/desktop/DetachedStart.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {

namespace {

    // A file the system runs: an ELF image or a script with "#!".
    bool LooksRunnable(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        char head[4] = {};
        file.read(head, sizeof head);
        if (file.gcount() >= 2 && head[0] == '#' && head[1] == '!')
            return true;
        return file.gcount() == 4
            && std::memcmp(head,
                   "\x7f"
                   "ELF",
                   4)
            == 0;
    }

} // namespace

int StartDetachedProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    if (program.empty())
        return ENOENT;
    std::string path = program;
    if (program.find('/') == std::string::npos) {
        path = QStandardPaths::findExecutable(QString::fromStdString(program)).toStdString();
        if (path.empty())
            return ENOENT;
    }
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOTDIR || errno == EACCES || errno == ENOMEM ? errno : ENOENT;
    if (S_ISDIR(info.st_mode) || ::access(path.c_str(), X_OK) != 0)
        return EACCES;
    if (!LooksRunnable(path))
        return ENOEXEC;
    QStringList list;
    for (const std::string& a : arguments)
        list << QString::fromStdString(a);
    return QProcess::startDetached(QString::fromStdString(path), list) ? 0 : ENOMEM;
}

} // namespace vistrel
