#pragma once
// A program folder as a first start needs it, written by the program's own writers: the start-up
// file, a controller definition on the simulated controller (or none), the default preference set
// with its window compositions, a microscope definition, a scanner calibration, a colour file and
// the spectroscopy pages' default profiles and settings files.
#include <cstdio>
#include <cstring>
#include <string>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "control/controller_base.h"
#include "data/buffer_banks.h"
#include "data/calibration_file.h"
#include "data/controller_definition.h"
#include "data/microscope_file.h"
#include "data/preference_file.h"
#include "data/settings_names.h"
#include "data/startup_file.h"
#include "data/window_layout.h"
#include "display/color_file.h"
#include "resources/program_folder_defaults.h"

namespace quorra_test {

struct ProgramFolderOptions {
  int interfaceType = 4;  // the simulated controller
  bool withDefinition = true;
  bool withStartupFile = true;
  bool withPreferenceFile = true;
};

// Group ids count within each bank, as the preference file stores them.
inline void CountGroupsWithinBanks()
{
  for (int i = 0; i < quorra::kBufferRecordCount; ++i) quorra::g_bufferTable[i]->Group_id = i % quorra::MaxBuffers;
}

inline void SetProgramFolderText(const QString& folder)
{
  const QByteArray f = (QDir(folder).absolutePath() + "/").toLocal8Bit();
  std::snprintf(quorra::g_programFolder, sizeof quorra::g_programFolder, "%s", f.constData());
}

// Writes the folder; g_programFolder points at it afterwards.
inline void WriteProgramFolder(const QString& folder, const ProgramFolderOptions& o = {})
{
  using namespace quorra;
  QDir root(folder);
  for (const char* sub : {"Hardware", "Preferences/default", "Defaults", "Undo", "Colors", "Scripts", "Firmware"})
    root.mkpath(sub);
  SetProgramFolderText(folder);
  InitBufferRecords();
  InitSettingsDefaults();
  InitIoCalibrationDefaults();
  SetDefaultSettingsFileNames();
  std::snprintf(g_settingsFileNames.controllerDefinition, sizeof g_settingsFileNames.controllerDefinition, "sim");
  g_interfaceType = o.interfaceType;
  if (o.withDefinition) SaveControllerDefinition(*g_bufferTable[0], g_scanSettings, "sim");
  if (o.withStartupFile) SaveStartupFile(g_bufferTable, g_scanSettings, g_windowCompositions, "", g_programFolder);
  SaveMicroscopeFile(*g_bufferTable[0], g_settingsFileNames.microscopeDefinition);
  // One scanner calibration per microscope mode.
  const struct {
    char mode, sub;
    const char* name;
  } scanners[] = {
      {'A', '0', g_settingsFileNames.afmCalibration},
      {'A', 'M', g_settingsFileNames.acAfmCalibration},
      {'S', '0', g_settingsFileNames.stmCalibration},
  };
  for (const auto& sc : scanners) {
    g_bufferTable[0]->op_mode = sc.mode;
    g_bufferTable[0]->sub_mode = sc.sub;
    SaveCalibrationFile(*g_bufferTable[0], g_scanSettings, sc.name);
  }
  CountGroupsWithinBanks();
  if (o.withPreferenceFile) SaveEnvironmentFile(g_bufferTable, g_scanSettings, "default", ".env", 0);
  SaveLayoutFile(std::string(g_programFolder) + "Preferences/default/");
  // The colour file the preferences name, without which start-up ends.
  InitDefaultColorTable();
  SaveColorTable(g_settingsFileNames.colorTable);
  WriteDefaultSpectroscopyFiles(g_programFolder, false);
  FreeBufferMemory();
}

}  // namespace quorra_test
