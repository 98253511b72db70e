/*
 * Splits copy, move, delete and rename requests between a linked computer and the local shell
 * service, and creates new files and folders itself with system calls. Requests report success as
 * a bool; the two creators return a name and share one numbering loop.
 */
#include "explorer/FileOperations.h"
#include "explorer/Communication/LinkTransfers.h"

#include "explorer/ItemKinds.h"
#include "platform/desktop/ShellFileOperations.h"
#include "platform/ui/Requesters.h"
#include "platform/ui/WaitCursor.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vistrel {

namespace {

    bool IsLinkKind(int kind) { return kind == SerialLink || kind == TcpIpLink; }

    std::vector<std::string> PathsOf(const std::vector<xAppPath>& items)
    {
        std::vector<std::string> paths;
        for (const xAppPath& item : items)
            paths.push_back(item.Path());
        return paths;
    }

    // A candidate name of the new-item loop: the base, then base01 ... base99,
    // base100.
    std::string Candidate(const std::string& base, int number)
    {
        if (number == 0)
            return base;
        char digits[16];
        // The padding is to at least two digits: 7 is appended as "07", 100 as "100".
        std::snprintf(digits, sizeof digits, "%02d", number);
        return base + digits;
    }

    // Any failure of `create` moves on to the next number, so a folder that cannot be written to
    // costs 100 attempts before the message. `create` has to fail on an existing item, or the loop
    // would return a name already in use. The name returned does not include the folder.
    template<typename Create>
    std::string CreateNewItem(const std::string& folder, const std::string& base, const char* failure, Create create)
    {
        const std::string head = AppendPathSeparator(folder);
        int number = 0;
        for (; number < 100; ++number) {
            if (create(head + Candidate(base, number)))
                return Candidate(base, number);
        }
        ::ui::ShowMessageBox(failure, "", ::ui::MB_OK | ::ui::MB_ICONERROR);
        return Candidate(base, number);
    }

} // namespace

bool RunTransferRequest(const TransferRequest& request)
{
    if (IsLinkTransfer(request))
        return RunLinkTransfer(request);
    return RunLocalTransfer(request);
}

bool RunLocalTransfer(const TransferRequest& request)
{
    const std::vector<std::string> sources = PathsOf(request.items);
    ui::WaitCursor wait;
    switch (request.operation) {
    case TransferOperation::Copy:
        // Within one folder the sources already occupy their names, so the copies need new ones.
        if (request.source == request.target)
            return desktop::ShellCopyItemsRenaming(sources, request.target.Path(), request.confirm);
        return desktop::ShellCopyItems(sources, request.target.Path(), request.confirm);
    case TransferOperation::Move:
        return desktop::ShellMoveItems(sources, request.target.Path(), request.confirm);
    case TransferOperation::Delete:
        return desktop::ShellDeleteItems(sources, request.confirm);
    }
    return false;
}

bool RenameExplorerItem(const std::string& oldPath, const std::string& newPath, int kind)
{
    if (IsLinkKind(kind))
        return RenameOnLink(oldPath, newPath, kind);
    ui::WaitCursor wait;
    return desktop::ShellRenameItem(oldPath, newPath);
}

std::string CreateNewFile(const std::string& folder)
{
    return CreateNewItem(folder, "NewFile", "Unable to create new file.", [](const std::string& path) {
        // O_EXCL makes the check for an existing file and its creation a single step, so a file
        // that another program makes meanwhile is not taken for the new one.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    });
}

std::string CreateNewFolder(const std::string& folder)
{
    // mkdir fails when the name exists, as a file or as a folder, which sends the loop to the next
    // number.
    return CreateNewItem(folder, "NewFolder", "Unable to create new folder.",
        [](const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; });
}

} // namespace vistrel
