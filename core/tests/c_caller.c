/* A caller written in C: the C interface's header has to compile as C. */
#include "kestrune_core.h"

char* VersionCalledFromC(void);

char* VersionCalledFromC(void) { return Version(); }
