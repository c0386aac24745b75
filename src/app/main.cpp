#include "filemode.h"
#include "startup.h"

int main(int argc, char** argv) {
    // The database, its backups, the receipts and the exports are for the
    // site's accounts only.
    RestrictNewFilesToOwnerAndGroup();
    return RunOrvexa(argc, argv);
}
