#include "startup.h"

int main(int argc, char** argv) {
    return RunOrvexa(argc, argv);
}
