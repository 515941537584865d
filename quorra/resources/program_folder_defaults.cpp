#include "resources/program_folder_defaults.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include "control/controller_base.h"
#include "data/buffer_banks.h"
#include "data/calibration_file.h"
#include "data/color_table.h"
#include "data/controller_definition.h"
#include "data/microscope_file.h"
#include "data/preference_file.h"
#include "data/scan_settings.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "data/startup_file.h"
#include "data/window_layout.h"
#include "display/color_file.h"
#include "platform/file_stream.h"
#include "scripting/member_reference.h"
#include "spectroscopy/page_files.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/spectroscopy_data_file.h"
#include "spectroscopy/spectroscopy_profile.h"

namespace quorra {

namespace {

constexpr const char* kControllerDefinition = "simulation";
constexpr int kFreshApproachDevice = 6;  // stepper motor

bool PathExists(const std::string& path)
{
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Composition c shows kWindowCounts[c] image windows of 256 x 256 pixels in a grid, each in a
// frame with room for its caption; the fit scales them to the Data Buffers window.
constexpr int kWindowCounts[kCompositionCount] = {1, 2, 4, 6, 8, 9, 12, 16, 20, 3};

void SetDefaultCompositions()
{
  WindowComposition& block = g_windowCompositions;
  block = WindowComposition{};
  constexpr float frameWidth = 300.0f, frameHeight = 330.0f, image = 256.0f;
  for (int c = 0; c < kCompositionCount; ++c) {
    const int n = kWindowCounts[c];
    int columns = 1;
    while (columns * columns < n) ++columns;
    const int rows = (n + columns - 1) / columns;
    block.rects[c] = {0, 0, static_cast<int32_t>(columns * frameWidth), static_cast<int32_t>(rows * frameHeight)};
    for (int w = 0; w < kWindowsPerComposition; ++w) {
      float* e = block.windows[c * kWindowsPerComposition + w];
      e[6] = -1.0f;
      e[16] = 46.0f;
      e[17] = -54.0f;
      e[18] = -74.0f;
      e[19] = -74.0f;
      if (w >= n) continue;
      const float left = (w % columns) * frameWidth;
      // The row of window w.
      // NOLINTNEXTLINE(bugprone-integer-division)
      const float bottom = (w / columns + 1) * frameHeight;  // counted downwards
      e[0] = 1.0f;
      e[2] = left;
      e[3] = bottom;
      e[4] = frameWidth;
      e[5] = frameHeight;
      e[7] = left + (frameWidth - image) / 2;
      e[8] = bottom - 22.0f;
      e[9] = image;
      e[10] = image;
      e[11] = 100.0f;
      e[12] = 100.0f;
      e[13] = 1.0f;
    }
  }
}

// Tool windows placed side by side on the smallest desktop the program is made for, 1366 x 768, so
// that on it and on every larger one none covers another, the main window's menu and tool rows (60
// pixels at the top) or reaches past the screen: the Data Buffers window on the left, the Scan and
// Approach Control window beside it and below that the Buffer Assignment window. The Servo Control
// window finds no room beside them on that desktop: it starts hidden (its tool opens it), placed
// where a 1920 pixels wide desktop has room for it. The Cross Section Analysis window, opened by its
// tool, finds no free room on these desktops: it lies between the image it profiles (with its colour
// bar) and the Scan page's START, over the Data Buffers window's empty room, the Scan page's direction
// options and the left of the Buffer Assignment window. Its slot is the bottom of a 1080 pixels high
// desktop; the rule that keeps windows on the screen lifts it on a lower one, where it also covers
// the right of the Data Buffers window's read-outs (1000 pixels high) and of its lower tool rows (768).
// Each slot has the size its window takes.
void SetDefaultDesktop()
{
  for (DesktopSlot& slot : g_desktopLayout) slot = {100, 100, 500, 400, 0};
  g_desktopLayout[kDataBuffersSlot] = {0, 60, 726, 768, kShownFlag};
  g_desktopLayout[1] = {726, 60, 1366, 598, kShownFlag};    // Scan and Approach Control
  g_desktopLayout[10] = {726, 598, 1066, 762, kShownFlag};  // Buffer Assignment
  g_desktopLayout[0] = {1366, 60, 1714, 536, 0};            // Servo Control
  g_desktopLayout[5] = {726, 100, 1126, 500, 0};            // Data Rendering
  g_desktopLayout[13] = {350, 453, 932, 1080, 0};           // Cross Section Analysis
}

// The desktop and preference files take the windows' places from the windows themselves, and a
// folder being made has none: while it is written every slot is stood in for by a window that
// lies where the slot says and is shown as the slot says.
class SlotWindow final : public LayoutWindow {
 public:
  int slot = 0;
  CompositionRect ScreenRect() const override
  {
    const DesktopSlot& s = g_desktopLayout[slot];
    return {s.left, s.top, s.right, s.bottom};
  }
  CompositionRect ClientRect() const override
  {
    const CompositionRect r = ScreenRect();
    return {0, 0, r.right - r.left, r.bottom - r.top};
  }
  bool IsVisible() const override { return g_desktopLayout[slot].shown == kShownFlag; }
  void MoveTo(int32_t, int32_t) override {}
  void ResizeTo(int32_t, int32_t) override {}
  void SetShown(bool) override {}
};

class DefaultDesktopWindows {
 public:
  DefaultDesktopWindows()
  {
    for (int slot = 0; slot < kDesktopSlotCount; ++slot) {
      m_windows[slot].slot = slot;
      g_layoutWindows[slot] = &m_windows[slot];
    }
  }
  ~DefaultDesktopWindows()
  {
    for (LayoutWindow*& window : g_layoutWindows) window = nullptr;
  }
  DefaultDesktopWindows(const DefaultDesktopWindows&) = delete;
  DefaultDesktopWindows& operator=(const DefaultDesktopWindows&) = delete;

 private:
  SlotWindow m_windows[kDesktopSlotCount];
};

// The frequency plot that the AC Mode Controls window opens on the point-spectroscopy page: the
// AC-mode controller's frequency (kHz) swept against the amplitude it reads.
SpectroscopyProfile FrequencyPlotProfile()
{
  SpectroscopyProfile p = DefaultIvProfile();
  const char* labels[5] = {"Time per point", "Frequency", "Frequency sweep", "Amplitude", "Frequency"};
  const char* units[5] = {"ms", "kHz", "", "V", "kHz"};
  for (int c = 0; c < 5; ++c) {
    std::strcpy(p.labels[c], labels[c]);
    std::strcpy(p.units[c], units[c]);
  }
  std::strcpy(p.codes[1], "M1");
  for (int c : {1, 4}) {
    p.minimum[c] = 1.0f;
    p.maximum[c] = 500.0f;
    p.maxOutput[c] = 500.0f;
  }
  std::strcpy(p.xSymbol, "f");
  std::strcpy(p.ySymbol, "A");
  return p;
}

// The script the default preference set names as the current script: the calibration guide. It
// shows the scanner calibration in use and, when asked, opens the calibration tabulator in X mode
// to measure it on an image of a calibration grid.
constexpr const char* kGuideScript = "calscript.vbs";
constexpr const char* kGuideScriptLines[] = {
    "' Calibration guide: shows the scanner calibration in use and, when asked, opens the",
    "' calibration tabulator to measure the X calibration on an image of a calibration grid.",
    "Set t = CreateObject(\"Tarvix\")",
    "nl = Chr(13) & Chr(10)",
    "text = \"Scanner calibration in use (Angstrom per volt):\" & nl & _",
    "    \"X: \" & t.calfactorX & \", second order \" & t.calfactorXsquared & nl & _",
    "    \"Y: \" & t.calfactorY & \", second order \" & t.calfactorYsquared & nl & _",
    "    \"Z: \" & t.CalfactorZ & nl & nl & _",
    "    \"Measure the X calibration on an image of a calibration grid now?\"",
    "If t.MsgBox(text, 4, \"Calibration Guide\") = 6 Then",
    "    t.ShowCalibrationWindow \"Place the points on the lines of the grid along X.\", 88, 1, 0",
    "End If",
};

// The pulse scripts of the electrochemistry page's "_||_" buttons: the button has set the height of
// the pulse to run; the script holds its output at that height for the pulse duration and then
// puts back the value the output had.
std::vector<std::string> PulseScriptLines(const std::string& output, const std::string& what)
{
  return {
      "' Electrochemistry pulse on " + what + ": the output goes to the pulse height for the",
      "' pulse duration and then back to the value it had.",
      "Set t = CreateObject(\"Tarvix\")",
      "before = t." + output,
      "t." + output + " = t.PulseHeightEC",
      "t.pause t.PulseDurationEC",
      "t." + output + " = before",
  };
}

// The scripts a program folder is delivered with, by name.
std::vector<std::pair<std::string, std::vector<std::string>>> DeliveredScripts()
{
  return {
      {kGuideScript, {std::begin(kGuideScriptLines), std::end(kGuideScriptLines)}},
      {"pulseECtip.vbs", PulseScriptLines("TipBiasEC", "the tip potential (output 1)")},
      {"pulseECaux.vbs", PulseScriptLines("VtipEC", "the aux output (output 2)")},
      {"pulseECaux2.vbs", PulseScriptLines("VsampleEC", "the second aux output (output 3)")},
  };
}

int WriteScript(const std::string& path, const std::vector<std::string>& lines)
{
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return WriteFileChecked(path, text, false) ? 0 : -1;
}

}  // namespace

bool WriteDefaultSpectroscopyFiles(const std::string& folder, bool keepExisting)
{
  bool written = true;
  auto write = [&](const std::string& relative, const std::function<int()>& writer, int success) {
    if (keepExisting && PathExists(folder + relative)) return;
    written = writer() == success && written;
  };
  // A page's settings file: the page of its kind with the profile of the same name. A frequency
  // plot sweeps 100 to 200 kHz, and its amplitude axis fits the controller's 0 to 1 V reading
  // at full drive.
  auto writeSettings = [&](const std::string& name, int kind, bool frequencyPlot) {
    const std::string settings = "Preferences/default/" + name + (kind == 1 ? ".ech" : ".ivs");
    write(
        settings,
        [&] {
          // A page as the live viewer of the kind starts, so that the file carries its defaults
          // (overlay colours, line drawing) rather than zeros. It is no viewer (slot -1) and only
          // describes a file, so loading its profile retitles no window and sends nothing.
          auto page = std::make_unique<SpectroscopyPage>();
          SetUpPageForKind(*page, kind, -1);
          page->viewOnly = 1;
          CopyField(page->profileName, name.c_str());
          if (LoadProfile(*page, name.c_str()) < 0) return -1;
          if (frequencyPlot) {
            page->output_low = page->out_dspl_low = 100.0f;
            page->output_high = page->out_dspl_high = 200.0f;
            page->input_low = 0.0f;
            page->input_high = 1.2f;
          }
          return SaveDataFile(*page, folder + settings, false, 0, false);
        },
        0);
  };
  for (const char* sub : {"Plots", "Preferences", "Preferences/default"}) mkdir((folder + sub).c_str(), 0755);
  for (char mode : {'S', 'A'}) {
    for (int kind : {0, 1}) {
      const std::string name = DefaultProfileName(kind, mode);
      const std::string profile = "Plots/" + name + (kind == 1 ? ".pec" : ".pro");
      write(
          profile, [&] { return SaveProfile(kind == 1 ? DefaultEcProfile() : DefaultIvProfile(), folder + profile); },
          0);
      writeSettings(name, kind, false);
    }
  }
  for (const char* name : {"STM Frequency Plot", "AFM Frequency Plot", "AFM ACmode Frequency Plot"}) {
    const std::string profile = std::string("Plots/") + name + ".pro";
    write(
        profile, [&] { return SaveProfile(FrequencyPlotProfile(), folder + profile); }, 0);
    writeSettings(name, 0, true);
  }
  return written;
}

bool WriteDefaultProgramFolder(const std::string& folder, bool keepExisting, const std::string& deliveredFiles)
{
  mkdir(folder.c_str(), 0755);
  for (const char* sub :
       {"Hardware", "Preferences", "Preferences/default", "Colors", "Firmware", "Defaults", "Scripts", "Undo", "Plots"})
    mkdir((folder + sub).c_str(), 0755);
  CopyField(g_programFolder, folder.c_str());

  g_scanSettings = ScanSettings{};
  InitBufferRecords();
  InitSettingsDefaults();
  InitIoCalibrationDefaults();
  SetDefaultSettingsFileNames();
  CopyField(g_settingsFileNames.controllerDefinition, kControllerDefinition);
  // The set names the script that is delivered with it, so that Execute on a first start runs it.
  CopyField(g_settingsFileNames.script, kGuideScript);
  ResetWindowLayout();
  SetDefaultCompositions();
  SetDefaultDesktop();
  const DefaultDesktopWindows placed;
  g_currentBuffer = 0;
  // The simulated controller drives a single stepper motor, so that is the approach device a fresh
  // machine is set up for; the controller definition enables it.
  g_approachParameters[0] = kDefaultApproachParameters;
  g_approachParameters[0].values[0] = kFreshApproachDevice;
  g_approachParameters[kFreshApproachDevice + 1] = g_approachParameters[0];
  g_scanSettings.Enable_Stmotor = 1;
  // Every buffer of every bank its own group, numbered within its bank as the preference file
  // expects.
  for (int i = 0; i < kBufferRecordCount; ++i) {
    g_bufferTable[i]->op_mode = 'S';
    g_bufferTable[i]->Group_id = i % MaxBuffers;
  }
  // A fresh machine runs the simulated controller.
  g_noController = 0;
  g_controllerModel = 305;
  g_interfaceType = 4;
  g_acqVersionId = 0x4205;

  bool written = true;
  auto write = [&](const std::string& relative, const std::function<int()>& writer, int success) {
    if (keepExisting && PathExists(folder + relative)) return;
    written = writer() == success && written;
  };
  BufferRecord& record = *g_bufferTable[0];
  write(
      "Hardware/default.stm", [&] { return SaveCalibrationFile(record, g_scanSettings, "default"); }, 0);
  BufferRecord afm = record;
  afm.op_mode = 'A';
  write(
      "Hardware/defaultAFM.afm", [&] { return SaveCalibrationFile(afm, g_scanSettings, "defaultAFM"); }, 0);
  write(
      "Hardware/defaultACAFM.afm", [&] { return SaveCalibrationFile(afm, g_scanSettings, "defaultACAFM"); }, 0);
  write(
      std::string("Hardware/") + kControllerDefinition + ".def",
      [&] { return SaveControllerDefinition(record, g_scanSettings, kControllerDefinition); }, 0);
  write(
      "Hardware/default.mic", [&] { return SaveMicroscopeFile(record, "default"); }, 0);
  write(
      "startup.sta",
      [&] { return SaveStartupFile(g_bufferTable, g_scanSettings, g_windowCompositions, "", g_programFolder); }, 0);
  for (const auto& script : DeliveredScripts()) {
    const std::string relative = "Scripts/" + script.first;
    write(
        relative, [&] { return WriteScript(folder + relative, script.second); }, 0);
  }
  write(
      "Preferences/default/Preferences.env",
      [&] { return SaveEnvironmentFile(g_bufferTable, g_scanSettings, "default", ".env", 0); }, 0);
  for (const char* layoutFolder : {"Preferences/default/", "Defaults/", ""}) {
    write(
        std::string(layoutFolder) + "COMP.STA", [&] { return SaveLayoutFile(folder + layoutFolder); }, 1);
  }
  write(
      "default.des", [&] { return SaveDesktopFile("", g_programFolder, "default"); }, 0);
  // The reference of the script members is the program's own: written whatever was there.
  written = automation::WriteMemberReference(folder + automation::kMemberReferenceFile) && written;
  // The colour file the default preferences name: the grey table of a first start, with white
  // texts and frames (entry 1) so that captions and axes show on the black tile background.
  const std::string colorFile = std::string("Colors/") + g_settingsFileNames.colorTable + ".col";
  write(
      colorFile,
      [&] {
        InitDefaultColorTable();
        g_colorTable[1] = {255, 255, 255};
        CopyField(g_colorTableName, g_settingsFileNames.colorTable);
        SaveColorTable(g_settingsFileNames.colorTable);
        return PathExists(folder + colorFile) ? 1 : 0;
      },
      1);
  write(
      "Plots/STM IV.pro", [&] { return SaveProfile(DefaultIvProfile(), folder + "Plots/STM IV.pro"); }, 0);
  write(
      "Plots/EC CV.pec", [&] { return SaveProfile(DefaultEcProfile(), folder + "Plots/EC CV.pec"); }, 0);
  // The profile the image window's grid-curve tool shows a grid curve with.
  write(
      "Plots/Generic SPS View.pro",
      [&] { return SaveProfile(DefaultIvProfile(), folder + "Plots/Generic SPS View.pro"); }, 0);
  written = WriteDefaultSpectroscopyFiles(folder, keepExisting) && written;
  // Settings the folder receives as they are, such as the update server's ("Update.ini"): they
  // come from files delivered beside the program, never from the program itself.
  const QDir delivered(QString::fromLocal8Bit(deliveredFiles.c_str()));
  if (deliveredFiles.empty() || !delivered.exists()) return false;
  for (QDirIterator it(delivered.path(), QDir::Files); it.hasNext();) {
    const QString source = it.next();
    const std::string relative = it.fileName().toLocal8Bit().toStdString();
    auto copy = [&] {
      const QString target = QString::fromLocal8Bit((folder + relative).c_str());
      QFile::remove(target);
      // The operator may change the copy, whatever the delivered file allows.
      return QFile::copy(source, target) && QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner |
                                                                              QFile::ReadGroup | QFile::ReadOther)
                 ? 0
                 : 1;
    };
    // A help page is the program's own, as the member reference is: written whatever was there.
    if (it.fileName().endsWith(QLatin1String(".htm"), Qt::CaseInsensitive))
      written = copy() == 0 && written;
    else
      write(relative, copy, 0);
  }
  return written;
}

}  // namespace quorra
