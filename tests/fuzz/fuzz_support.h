#pragma once
// What every fuzz target needs: boxes answered without a window, and the input written to a file
// for the readers that take a path.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "data/settings_names.h"
#include "platform/message_service.h"

namespace quorra_fuzz {

// Answers every box as Enter would, without keeping the texts.
class QuietMessages : public quorra::MessageService {
 public:
  int Show(const quorra::MessageBoxRequest& request) override { return quorra::DefaultResult(request); }
};

// Installs the quiet boxes for this process (each input calls it; the service is kept).
inline void QuietenMessages()
{
  static QuietMessages messages;
  quorra::InstallMessageService(&messages);
}

// The first byte of an input chooses what the target reads; the rest is the file.
inline uint8_t TakeFormByte(const uint8_t*& data, size_t& size)
{
  if (size == 0) return 0;
  --size;
  return *data++;
}

inline void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

// A folder of this process in the temporary folder ($TMPDIR, else /tmp: "<tmp>/<stem>_<pid>/") with
// the given subfolders, created on each call; the path ends in '/'.
inline std::string MakeProcessFolder(const std::string& stem, std::initializer_list<const char*> subfolders)
{
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + stem + "_" + std::to_string(::getpid()) + "/";
  ::mkdir(folder.c_str(), 0700);
  for (const char* sub : subfolders) ::mkdir((folder + sub).c_str(), 0700);
  return folder;
}

// A process folder that becomes the program folder, its "Plots/" holding the profile text under
// each of the names (made once per process).
inline std::string ProgramFolderWithProfile(const std::string& stem, const char* profile,
                                            std::initializer_list<const char*> names)
{
  const std::string folder = MakeProcessFolder(stem, {"Plots"});
  std::snprintf(quorra::g_programFolder, sizeof quorra::g_programFolder, "%s", folder.c_str());
  for (const char* name : names)
    WriteFile(folder + "Plots/" + name, reinterpret_cast<const uint8_t*>(profile), std::strlen(profile));
  return folder;
}

}  // namespace quorra_fuzz
