// Feeds arbitrary bytes to the preference-file and controller-definition readers through the same
// entries start-up uses. The first byte chooses the reader and the mode the preference file is
// read for. Any crash, hang or leak is a fault.
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "data/buffer_banks.h"
#include "data/controller_definition.h"
#include "data/preference_file.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "data/startup_file.h"
#include "data/window_layout.h"
#include "fuzz_support.h"
#include "platform/message_service.h"

namespace {

using quorra_fuzz::WriteFile;

std::string Folder()
{
  static const std::string folder = [] {
    const std::string f =
        quorra_fuzz::MakeProcessFolder("quorra_settings_fuzz", {"Hardware", "Preferences", "Preferences/case"});
    // The scanner files a preference file names by default, so that its load runs to the end.
    for (const char* scanner : {"default.stm", "defaultAFM.afm", "defaultACAFM.afm"}) {
      if (FILE* file = std::fopen((f + "Hardware/" + scanner).c_str(), "wb")) {
        std::fputs("last_entry    \r\n", file);
        std::fclose(file);
      }
    }
    return f;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  quorra_fuzz::QuietenMessages();
  using namespace quorra;

  CopyField(g_programFolder, Folder().c_str());
  SetDefaultSettingsFileNames();
  InitBufferRecords();
  InitSettingsDefaults();
  ResetWindowLayout();
  g_currentBuffer = 0;

  const uint8_t choice = quorra_fuzz::TakeFormByte(data, size);
  if (choice & 1) {
    WriteFile(Folder() + "Hardware/case.def", data, size);
    char name[256] = "case.def";
    LoadControllerDefinition(g_bufferTable, g_scanSettings, name);
  } else {
    WriteFile(Folder() + "Preferences/case/Preferences.env", data, size);
    const char modes[3] = {'S', 'A', 0};
    g_bufferTable[0]->op_mode = modes[(choice >> 1) % 3];
    int32_t current = 0;
    LoadEnvironmentFile(g_bufferTable, g_scanSettings, "case", current, 0, ".env", (choice >> 3) & 1);
  }
  return 0;
}
