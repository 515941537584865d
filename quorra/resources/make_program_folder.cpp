// Lays out the default program folder beside the built program and records it as the user's
// initial folder (in the user's configuration, never the system's). Files already there (changed by runs of the
// program) are kept. The settings that the folder receives as they are (the update server's) are files too: by default
// those of the folder "program_folder_files" beside this tool, or of the folder given after the program folder.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/program_folder.h"
#include "resources/program_folder_defaults.h"

int main(int argc, char** argv)
{
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <program folder> [<folder of the delivered settings files>]\n", argv[0]);
    return 2;
  }
  // The recorded folder is used from wherever the program is started.
  std::string folder = std::filesystem::absolute(argv[1]).lexically_normal().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::string delivered = argc == 3
                                    ? std::string(argv[2])
                                    : (error ? std::string() : (self.parent_path() / "program_folder_files").string());
  if (!quorra::WriteDefaultProgramFolder(folder, true, delivered)) {
    std::fprintf(stderr, "could not write the default program folder %s (delivered settings files from %s)\n",
                 folder.c_str(), delivered.empty() ? "nowhere" : delivered.c_str());
    return 1;
  }
  // As an installer does: a data file opened from the desktop then finds its program folder
  // before the program has ever ended. Without it only that is refused, so the build goes on.
  if (quorra::WriteInitialDirToRegistryFile(folder.c_str()) != 0)
    std::fprintf(stderr, "warning: could not record %s as the initial folder\n", folder.c_str());
  return 0;
}
