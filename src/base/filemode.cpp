#include "filemode.h"

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

void RestrictNewFilesToOwnerAndGroup() {
#ifndef Q_OS_WIN
    // Others lose every right; owner and group keep what the creator asks for.
    umask(S_IRWXO);
#endif
}
