/* A disc library of an older version: it initialises and answers version
   21; a disc made through it would show that the program did not stop. */
#include <stdio.h>
#include <stdlib.h>

static int discsMade = 0;

int InitQLDLL(const void* init) { (void)init; return 0; }
int GetDllVersionNr(void) { return 21; }
int CreateVideoDisc(void* record)
{
    (void)record;
    FILE* mark = fopen(getenv("VISTREL_OLD_DISC_MARK") ? getenv("VISTREL_OLD_DISC_MARK") : "/dev/null", "w");
    if (mark)
        fclose(mark);
    return ++discsMade;
}
void ExitQLDLL(void) { }
