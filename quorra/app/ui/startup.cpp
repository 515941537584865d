#include "app/ui/startup.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <utility>

#include <QDir>
#include <QGuiApplication>

#include "analysis/fourier_filter.h"
#include "analysis/fourier_page.h"
#include "app/enable_all_windows.h"
#include "app/gdi_primitives.h"
#include "app/shell_state.h"
#include "app/startup_defaults.h"
#include "app/startup_trace.h"
#include "app/ui/main_frame.h"
#include "app/ui/print_helpers.h"
#include "app/work_blocks.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/lib_controller.h"
#include "control/scan_parameter_handoff.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/channel_names.h"
#include "data/controller_definition.h"
#include "data/data_folder.h"
#include "data/environment_chooser.h"
#include "data/microscope_file.h"
#include "data/mode_banks.h"
#include "data/preference_file.h"
#include "data/preference_sets.h"
#include "data/settings_names.h"
#include "data/startup_file.h"
#include "data/ui/scanner_list_dialog.h"
#include "data/view_only_state.h"
#include "data/window_layout.h"
#include "display/buffer_window_commands.h"
#include "display/color_file.h"
#include "display/services.h"
#include "platform/app_windows.h"
#include "platform/file_stream.h"
#include "platform/framework_calls.h"
#include "platform/message_boxes.h"
#include "platform/message_service.h"
#include "platform/window_registry.h"
#include "platform/window_service.h"
#include "spectroscopy/page_files.h"
#include "spectroscopy/page_settings.h"
#include "spectroscopy/page_tools.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

namespace {

// Start-up's own wait cursor is up: two steps take it down, only the first may.
bool g_startupWaitCursor = false;

void CopyName(char* field, size_t size, const char* value)
{
  const size_t n = strnlen(value, size - 1);
  std::memcpy(field, value, n);
  field[n] = '\0';
}

DefinitionChooser& Chooser()
{
  static DefinitionChooser chooser = [](char(&path)[255], char(&name)[255]) {
    return ChooseControllerDefinitionFile(g_mainFrame, path, name);
  };
  return chooser;
}

// Both paths lead to one file.
bool SameFile(const std::string& a, const std::string& b)
{
  struct stat first, second;
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// Both files read and equal byte for byte.
bool SameBytes(const std::string& a, const std::string& b)
{
  std::string first, second;
  return ReadRegularFile(a, kMostSettingsFileBytes, first) && ReadRegularFile(b, kMostSettingsFileBytes, second) &&
         first == second;
}

void SwitchToViewMode(const char* text)
{
  ShowWarning(MainFrameWindow(), text);
  g_controllerAbsent = 1;
  g_viewMode = 1;
}

// The definition named at start-up could not be read: the operator may choose another, which is
// copied into "Hardware/" under its name and read.
void ChooseControllerDefinition()
{
  const char* const kNoneSelected = "No controller definition file selected, switching to VIEW mode.";
  if (AskOkCancel(MainFrameWindow(),
                  "Please insert floppy with the controller definition file into a:\n"
                  "or select a suitable definition file.") != kIdOk) {
    SwitchToViewMode(kNoneSelected);
    return;
  }
  char path[255] = {};
  char name[255] = {};
  if (Chooser()(path, name) != 0 || !name[0]) {
    SwitchToViewMode(kNoneSelected);
    return;
  }
  // The definition of that name is read from "Hardware/", so the chosen file goes there, landing
  // on the file the reader reaches by that name (cut at a short extension, in any letter case). A
  // different file standing there may hold someone's edits: it is replaced only when they say so,
  // and only by a whole copy.
  const std::string chosen = path;
  const std::string target = FileWrittenFor(DefinitionFileFor(name), chosen);
  if (!SameFile(chosen, target)) {
    if (!ExistingFileFor(target).empty() && !SameBytes(chosen, target) && ConfirmOverwrite(target.c_str()) != kIdYes) {
      SwitchToViewMode(kNoneSelected);
      return;
    }
    if (CopyRegularFile(chosen, target, kMostSettingsFileBytes))
      ShowWarning(MainFrameWindow(), "Controller definition file copied sucessfully.");
    else
      SwitchToViewMode("Unable to copy controller definition file, switching to VIEW mode.");
  }
  // The name spelt as the file it reads, so that no other spelling of it is read at the next start.
  const std::string file = target.substr(target.rfind('/') + 1);
  CopyName(g_settingsFileNames.controllerDefinition, sizeof g_settingsFileNames.controllerDefinition,
           file.substr(0, file.size() - 4).c_str());
  if (g_controllerAbsent.load()) return;
  if (LoadControllerDefinition(g_bufferTable, g_scanSettings, g_settingsFileNames.controllerDefinition) == 0)
    ShowWarning(MainFrameWindow(), "Controller definition file loaded sucessfully.");
  else
    SwitchToViewMode("No controller definition file found, switching to VIEW mode.");
}

constexpr const char* kNoPreferences =
    "Aborting program.\nUnable to locate the folder containing the Preferences files.";

// The preference-set chooser with every window locked around it; the chosen set becomes the one
// named in the start-up file. False when nothing was chosen.
bool ChoosePreferenceSet(int mode)
{
  EnableAllWindows(0);
  const EnvironmentChoice choice = RunEnvironmentChooser(mode);
  EnableAllWindows(1);
  if (choice.chosenName.empty()) return false;
  CopyName(g_settingsFileNames.preferenceSet, sizeof g_settingsFileNames.preferenceSet, choice.chosenName.c_str());
  if (mode == kChooseAtStartup) g_showNoEnvList = choice.dontShowAgain;
  return true;
}

int LoadChosenPreferenceFile()
{
  int32_t selected = 0;
  return LoadEnvironmentFile(g_bufferTable, g_scanSettings, g_settingsFileNames.preferenceSet, selected, 0, ".env", 1);
}

}  // namespace

void SetDefinitionChooser(DefinitionChooser chooser)
{
  Chooser() = std::move(chooser);
}

void RestoreStartupCursor()
{
  if (!std::exchange(g_startupWaitCursor, false)) return;
  QGuiApplication::restoreOverrideCursor();
}

int StartupDataAndController()
{
  // Before this stage only a start with a data file to open or print sets the view-only state.
  const bool dataFileStart = g_viewOnly != 0;

  TraceStartupStep("25.1 settings file names");
  SetDefaultSettingsFileNames();

  TraceStartupStep("25.2 data folder");
  SplitDataFolder(g_programFolder, g_dataFolder);

  TraceStartupStep("25.3 marker pixels");
  if (!AllocateMarkerPixels()) {
    ShowSevereProblem(MainFrameWindow(), "no space for markers");
    return 0;
  }
  TraceStartupStep("25.4 compositions");
  SetDefaultCompositions(g_windowCompositions);
  g_savedCompositions = g_windowCompositions;
  TraceStartupStep("25.5 temporary and FFT data");
  if (!AllocateTempImageData()) {
    ShowSevereProblem(MainFrameWindow(), "no space for temporary data");
    return 0;
  }
  if (!AllocateFftData()) {
    ShowSevereProblem(MainFrameWindow(), "no space for FFT data");
    return 0;
  }

  TraceStartupStep("25.6 scan control and servo frames");
  if (g_mainFrame) {
    g_mainFrame->CreateScanControlFrame();
    g_mainFrame->CreateServoFrame();
  }
  // The advanced page is built with its template caption for this box; the running program
  // gives it the one it shows.
  if (WindowHandle page = RegisteredWindow(WindowId::ServoAdvancedPage)) {
    WindowService& windows = CurrentWindowService();
    if (WindowHandle box = windows.Control(page, 1198)) windows.SetText(box, "Smooth Output Adjust");
  }

  TraceStartupStep("25.8 bitmap header");
  if (!AllocateDisplayBitmapInfo()) {
    ShowSevereProblem(MainFrameWindow(), "no space for bitmap");
    return 0;
  }
  // The grey default table stands until the preference set's colour file is loaded.
  InitDefaultColorTable();
  TraceStartupStep("25.9 fonts");
  CreateDisplayFont();
  // The wait cursor stays until the Buffer Assignment window is shown, before the preference start-up.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  g_startupWaitCursor = true;

  TraceStartupStep("25.10 startup file");
  if (LoadStartupFile(g_bufferTable, g_scanSettings, g_windowCompositions, "", g_programFolder, false) != 0) {
    ShowWarning(MainFrameWindow(), "Startup file damaged or not found. ABORTING program!");
    return 0;
  }

  TraceStartupStep("25.11 detecting controller");
  if (g_mainFrame) {
    g_mainFrame->SetStatusText(QStringLiteral("Detecting Controller"));
    g_mainFrame->SetStatusText(QString());
  }

  TraceStartupStep("25.12 controller definition");
  const bool definitionFailed =
      LoadControllerDefinition(g_bufferTable, g_scanSettings, g_settingsFileNames.controllerDefinition) != 0;

  TraceStartupStep("25.13 current controller");
  g_controller = &g_libController;
  g_controller->Initialize(MainFrameWindow());
  g_viewMode = 0;

  if (g_controllerAbsent.load()) {
    g_viewMode = 1;
    g_viewOnly = 1;
    CopyName(g_settingsFileNames.desktop, sizeof g_settingsFileNames.desktop, "default");
  } else if (definitionFailed) {
    ChooseControllerDefinition();
  }

  TraceStartupStep("25.15 connect");
  if (!g_viewMode.load()) g_controller->Connect();

  g_highVoltageOn = 0;
  control().HideMonitorChoices();
  g_currentBuffer = 0;

  // The live pages' default profiles by microscope mode; the preference file may name others.
  for (int slot = 0; slot < 2; ++slot) {
    if (g_spectroscopyPages[slot]) g_spectroscopyPages[slot]->profileName[0] = '\0';
    for (int m = 0; m < 3; ++m)
      CopyName(g_modeProfileNames[slot][m], kProfileNameSize, DefaultProfileName(slot, m == 0 ? 'S' : 'A').c_str());
  }

  TraceStartupStep("25.19 old preference files");
  ConvertOldPreferenceFiles();

  TraceStartupStep("25.20 preference set choice");
  if (!g_showNoEnvList && !g_automationStart && !dataFileStart && !ChoosePreferenceSet(kChooseAtStartup)) {
    ShowFrameworkMessage(kNoPreferences);
    return 0;
  }

  TraceStartupStep("25.22 stored points");
  for (StoredPoint& p : g_storedPoints) p = {-1, 0};
  ClearStoredPoints();
  for (int slot = 0; slot < 2; ++slot) {
    SpectroscopyPage* page = g_spectroscopyPages[slot];
    if (page && !page->profileName[0])
      CopyName(page->profileName, sizeof page->profileName,
               DefaultProfileName(slot, g_bufferTable[0]->op_mode).c_str());
  }

  if (g_viewMode == 0) SwitchCellOnAtStart();

  // Start-up keeps buffer 0 current, whatever the file selects.
  TraceStartupStep("25.25 preference file");
  const bool loaded = LoadChosenPreferenceFile() == 0;
  g_currentBuffer = 0;
  if (loaded) return 1;
  // The set's file cannot be read: the list is offered again, whatever the start-up file says.
  if (!ChoosePreferenceSet(kChooseMissingPreferences)) {
    ShowFrameworkMessage(kNoPreferences);
    return 0;
  }
  const bool reloaded = LoadChosenPreferenceFile() == 0;
  g_currentBuffer = 0;
  if (reloaded) return 1;
  ShowFrameworkMessage(kNoPreferences);
  return 0;
}

void StartupPreferences()
{
  // The template's bar is kept as "MainMaster.tb" before the set's own layout replaces it.
  if (g_mainFrame) {
    g_mainFrame->SaveMasterToolbarLayout();
    g_mainFrame->LoadToolbarLayout(g_settingsFileNames.preferenceSet);
  }
  TraceStartupStep("31.2 microscope definition");
  LoadMicroscopeFile(g_bufferTable, g_settingsFileNames.microscopeDefinition);
  // The sheet was built before the device was known: show the approach page of this microscope.
  control().UpdateApproachPages(1, static_cast<int>(g_approachParameters[0].values[0]));

  TraceStartupStep("31.3 scan areas");
  int mask = 0;
  if (ClampScanAreasToRange(mask)) {
    struct Part {
      int bit;
      const char* text;
    };
    static constexpr Part kParts[] = {{16, "X start < 0"},   {32, " Y start < 0"}, {64, " X end > max"},
                                      {128, " Y end > max"}, {2, " ServoRange"},   {4, " Z bias"}};
    std::string text;
    for (const Part& p : kParts)
      if (mask & p.bit) text += p.text;
    text += " adjusted at startup.\nPlease update your Preference File\nto avoid seeing this message again.";
    ShowWarning(MainFrameWindow(), text.c_str());
  }

  TraceStartupStep("31.4 derived fields");
  for (int bank : {1, 2, 3, 0}) {
    // Banks 1 to 3 follow their stored settings, the live bank the live ones.
    const ScanSettings& settings = bank == 0 ? g_scanSettings : g_modeSettings[bank - 1];
    const bool maxServo = settings.Start_maxservo != 0;
    for (int i = 0; i < MaxBuffers; ++i) {
      BufferRecord& r = *g_bufferTable[bank * MaxBuffers + i];
      r.z_bias = 0.5f * r.range_z;
      if (maxServo) r.servo_range = 0.5f * r.range_z;
      CopyName(r.Date, sizeof r.Date, "--.--.--");
      CopyName(r.time, sizeof r.time, "--:--:--");
      if (bank == 0 && g_scanSettings.Default_name[0])
        CopyName(r.buffername, sizeof r.buffername, g_scanSettings.Default_name);
    }
  }

  TraceStartupStep("31.5 sample memory");
  AllocateBufferMemory();
  if (RepairGroupLayout() == 0)  // 0: the layout had to be reset
    ShowWarning(MainFrameWindow(), "Group size adjusted.\nPlease update your Preference File ASAP.");

  TraceStartupStep("31.7 controller parameters");
  g_controller->DefineTest(0);
  ClearControllerEnabledFlags();
  g_controller->SendBufferParameters(g_currentBuffer);
  if (!g_viewMode.load()) {
    EnableGroupOnController(0);
    g_controller->DefineFloatParameter(0, 'A', 10000.0f);
    g_controller->DefineBoolParameter(3, g_scanSettings.SingleScan);
    SendBufferScanParameters(g_currentBuffer);
    g_controller->DefineDataSources();
    g_controller->DefineScan(0);
    g_controller->DefineApproach(g_approachDirection.load(), '0');
    g_controller->DefineApproach(g_approachDirection.load(), 'V');
    g_controller->DefineApproach(g_approachDirection.load(), 'R');
  }

  TraceStartupStep("31.8 curve buffers");
  // The live pages' curves and their counts start empty with the preference set.
  spectroscopy().ClearCurveBuffers();
  TraceStartupStep("31.9 cursor and filters");
  // The wait cursor put up before the start-up file was read gives way to the one it covered,
  // unless the main start-up has taken it down already.
  RestoreStartupCursor();
  ClearFFTFilterSlots(g_fftPage.slots);

  // The Data Buffers window's menu is built as its template lists it, with the old-format open,
  // the paste and the picture import; the running program offers none of them there.
  for (int command : {kMenuOpenOldData, kMenuPaste, kMenuImportImage}) display().DeleteMenuCommand(command);

  TraceStartupStep("31.12 buffer tabs");
  control().FlagScanValuesChanged();
  control().FillBufferTabs();
  control().UpdateSignalMonitor();

  TraceStartupStep("31.13 window compositions");
  const std::string setFolder = PreferenceSetFolder(g_settingsFileNames.preferenceSet);
  const std::string defaults = std::string(g_programFolder) + "Defaults/";
  if (!LoadLayoutFile(setFolder)) {
    ShowWarning(MainFrameWindow(), "No layout composition file found.\nTrying to load defaults.");
    if (LoadLayoutFile(defaults)) {
      SaveLayoutFile(setFolder);
    } else {
      ShowWarning(MainFrameWindow(), "No default layout composition file found.\nTrying to convert old style file.");
      if (LoadLayoutFile(g_programFolder) || LoadObsoleteLayoutFile(g_programFolder)) {
        SaveLayoutFile(setFolder);
        SaveLayoutFile(defaults);
      } else {
        ShowFrameworkMessage("No old-style layout composition file found.\n Please download from our website");
      }
    }
  }

  TraceStartupStep("31.14 default printer");
  // Every later print dialog belongs to the Data Buffers window and offers the system's default
  // printer first, with neither page numbers nor a selection to choose.
  g_printDlg.owner = RegisteredWindow(WindowId::DataBuffers);
  if (TakeDefaultPrinter(g_printDlg)) {
    g_printDlg.noPageNumbers = true;
    g_printDlg.noSelection = true;
  }

  TraceStartupStep("31.15 colour file");
  if (!LoadCurrentColorTable(0)) {
    ShowFrameworkMessage("Aborting program.\nUnable to locate any color definition file!");
    g_printAndExit = 1;  // the program ends through the deferred exit after start-up
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }

  TraceStartupStep("31.16 microscope mode");
  if (g_bufferTable[0]->op_mode == 'A') {
    for (int i = 0; i < MaxBuffers; ++i) g_bufferTable[i]->op_mode = 'A';
    g_stmMode = 0;
    EnableGroupOnController(g_currentBuffer);
  } else {
    g_stmMode = 1;
  }
  BuildChannelNameTable(*g_bufferTable[g_currentBuffer]);
  g_controller->CenterZ(2, 7, 0, 0, 0, 0, 0);
}

}  // namespace quorra
