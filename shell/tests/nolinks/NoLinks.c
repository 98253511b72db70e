/* Preloaded (LD_PRELOAD) into a program under test: the file system takes
 * no hard links, as a FAT or exFAT file system does (link() and linkat()
 * fail with EPERM). Built without the sanitizers, beside the tests. */

#include <errno.h>

int link(const char* from, const char* to)
{
    (void)from;
    (void)to;
    errno = EPERM;
    return -1;
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    (void)fromFolder;
    (void)from;
    (void)toFolder;
    (void)to;
    (void)flags;
    errno = EPERM;
    return -1;
}
