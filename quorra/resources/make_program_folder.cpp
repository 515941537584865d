// Lays out the default program folder beside the built program and records it as the machine's
// initial folder. Files already there (changed by runs of the program) are kept.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/program_folder.h"
#include "resources/program_folder_defaults.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 2;
    }
    // The recorded folder is used from wherever the program is started.
    std::string folder = std::filesystem::absolute(argv[1]).lexically_normal().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    if (!quorra::WriteDefaultProgramFolder(folder, true)) {
        std::fprintf(stderr, "could not write the default program folder %s\n", folder.c_str());
        return 1;
    }
    // As an installer does: a data file opened from the desktop then finds its program folder
    // before the program has ever ended. Without it only that is refused, so the build goes on.
    if (quorra::WriteInitialDirToRegistryFile(folder.c_str()) != 0)
        std::fprintf(stderr, "warning: could not record %s as the initial folder\n", folder.c_str());
    return 0;
}
