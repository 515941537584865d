/*
 * Holds the settings file names and the program folder that other code shares, and builds full
 * paths from them.
 */
#include "data/settings_names.h"

#include <cstring>

#include "data/settings_io.h"
#include "platform/file_stream.h"

namespace quorra {

SettingsFileNames g_settingsFileNames = {};
char g_programFolder[256] = "./";
int32_t g_settingsChanged = 0;

void SetDefaultSettingsFileNames()
{
  SettingsFileNames& n = g_settingsFileNames;
  // Empties every name first; controllerDefinition and approachScript get no default below and
  // stay empty.
  n = SettingsFileNames{};
  CopyField(n.script, "calscript");
  CopyField(n.preferenceSet, "default");
  CopyField(n.scannerCalibration, "default");
  CopyField(n.stmCalibration, "default");
  CopyField(n.afmCalibration, "defaultAFM");
  CopyField(n.acAfmCalibration, "defaultACAFM");
  CopyField(n.desktop, "default");
  CopyField(n.microscopeDefinition, "default");
  CopyField(n.colorTable, "default");
}

// Returns the shared buffer itself, so writing through the pointer changes the name in use. An
// index other than 1 or 2 gives the STM name.
char* BankCalibrationName(int modeIndex)
{
  switch (modeIndex) {
    case 1:
      return g_settingsFileNames.afmCalibration;
    case 2:
      return g_settingsFileNames.acAfmCalibration;
    default:
      return g_settingsFileNames.stmCalibration;
  }
}

bool IsPlainName(const char* name)
{
  if (std::strpbrk(name, "/\\:") != nullptr) return false;
  // Two dots in a row refuse the name wherever they stand, so "a..b" fails as well.
  return std::strstr(name, "..") == nullptr;
}

std::string ProgramFilePath(const char* subFolder, const std::string& name)
{
  return ResolvePathCase(std::string(g_programFolder) + subFolder + name);
}

}  // namespace quorra
