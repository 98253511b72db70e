/* A plug-in file whose initialiser leaves a mark: the file named by
   VISTREL_PLUGIN_MARK is created when the library is ever loaded. It
   exports the plug-in entry so that it is recognised as a plug-in. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void LeaveMark(void)
{
    const char* path = getenv("VISTREL_PLUGIN_MARK");
    if (path) {
        FILE* f = fopen(path, "w");
        if (f)
            fclose(f);
    }
}

__attribute__((visibility("default"))) int xEffect(int command, void** call)
{
    (void)command;
    (void)call;
    return 0;
}
