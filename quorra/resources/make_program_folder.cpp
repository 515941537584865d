// Lays out the default program folder beside the built program. Files already there (changed by
// runs of the program) are kept.
#include <cstdio>
#include <string>

#include "resources/program_folder_defaults.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    if (!quorra::WriteDefaultProgramFolder(folder, true)) {
        std::fprintf(stderr, "could not write the default program folder %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
