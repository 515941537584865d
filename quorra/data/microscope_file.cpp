/*
 * Loads and saves a microscope's definition and moves approach parameters between the live set,
 * the setup copy and the stored sets. Row 0 of g_approachParameters is the live set, and row
 * device + 1 is the stored set of a device. Element 0 of the live set names the device in use, so
 * it must be right before any of these moves. Loading fills the stored rows from the file and ends
 * by pulling the live device's row into row 0; saving first refreshes that row from row 0.
 */
#include "data/microscope_file.h"

#include <cstring>
#include <string>

#include "control/lib_controller.h"
#include "data/buffer_banks.h"
#include "data/calibration_file.h"
#include "data/scan_settings.h"
#include "data/settings_io.h"
#include "data/settings_names.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "platform/window_registry.h"
#include "scripting/services.h"

namespace quorra {

float g_deflectionGain = 4.3f;
int32_t g_corvan2Electronics = 0;
float g_approachScriptArgs[6] = {};
ApproachParameters g_setupApproach = {};

namespace {

// Elements that move between the live set and a device's stored set.
constexpr int kMovingElements[] = {2, 3, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19};
// Live elements copied into the live device's row before the file is written.
constexpr int kSavedLiveElements[] = {0, 2, 3, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19};
// Element keys of a device block in writer order; device 2 also carries element 3.
constexpr int kDeviceBlockElements[] = {0, 2, 16, 19, 6, 8, 9, 10, 11, 13, 14, 15, 17, 18};
constexpr int kDevice2BlockElements[] = {0, 2, 3, 16, 19, 6, 8, 9, 10, 11, 13, 14, 15, 17, 18};
// The element keys this reader takes back; the others come from the preference file.
constexpr int kReadElements[] = {0, 2, 3, 10, 11, 16, 19};
// Elements of the live set an "Approach_par" block stores; the other lines are consumed.
constexpr bool IsApproachBlockElement(int e)
{
  // The reader tests each line of a block against this set. Element 0 is the device number and
  // element 5 the mask that LoadMicroscopeFile checks once the file is read.
  return e == 0 || e == 2 || e == 3 || e == 4 || e == 5 || e == 9 || e == 16 || e == 19;
}

float* Row(int row)
{
  return g_approachParameters[row].values;
}

int LiveDevice()
{
  return static_cast<int>(Row(0)[0]);
}

template <size_t N>
void WriteDeviceBlock(SettingsText& text, int device, const int (&elements)[N])
{
  // The tag has to come before the parameters, because the reader files each "appr_par_" line
  // under the last valid tag it saw.
  text.Int("Appr_dev_tag", device);
  for (int e : elements) text.Float(FormatC("appr_par_%i", e).c_str(), Row(device + 1)[e]);
}

void ReadApproachScriptName(const char* line)
{
  const char* value = TextValue(line);
  // The name becomes part of a path below "Scripts/": only a plain name is taken.
  if (!IsPlainName(value)) return;
  char* name = g_settingsFileNames.approachScript;
  // The limit is four bytes short of the field, which leaves room for the extension appended
  // below.
  CopyField(name, sizeof g_settingsFileNames.approachScript - 4, value);
  size_t length = std::strlen(name);
  // Only a dot fourth from the end counts as an extension: "lift.vbs" stays as it is, "lift"
  // becomes "lift.vbs". Testing the length first keeps length - 4 from wrapping round.
  if (length < 4 || name[length - 4] != '.') std::strcat(name, ".vbs");
  // The script is only marked here. LoadMicroscopeFile decides on running it after the last line,
  // when the device and the mask are known.
  g_libController.approachScriptPending.store(1);
}

}  // namespace

std::string MicroscopePath(const char* name)
{
  return ProgramFilePath("Hardware/", std::string(name) + ".mic");
}

void StoreApproachParameters()
{
  int device = LiveDevice();
  // Other device numbers have no stored row; the test keeps the row index within 2 to 7.
  if (device < 1 || device > 6) return;
  for (int e : kMovingElements) Row(device + 1)[e] = g_setupApproach.values[e];
}

void LoadApproachParameters()
{
  int device = LiveDevice();
  if (device < 1 || device > 6) return;
  Row(0)[6] = 0.0f;
  for (int e : kMovingElements) Row(0)[e] = Row(device + 1)[e];
}

int SaveMicroscopeFile(const BufferRecord&, const char* name)
{
  SettingsText text;
  text.Line("ZU RORA");
  text.Entry("software", "RA2002R 5.3");
  text.Entry("MicFileVers", "5.0");
  if (g_settingsFileNames.approachScript[0] != '\0') text.Entry("Appr_script", g_settingsFileNames.approachScript);
  text.Int("Micr_type", static_cast<int32_t>(Row(0)[7]));
  text.Int("Appr_device", static_cast<int32_t>(Row(0)[0]));
  text.Float("Deflect_gain", g_deflectionGain);
  // The file holds the live values of the device in use.
  int device = LiveDevice();
  // Only these three devices have a block in the file, so only their rows need refreshing.
  if (device == 6 || device == 3 || device == 2) {
    for (int e : kSavedLiveElements) Row(device + 1)[e] = Row(0)[e];
  }
  WriteDeviceBlock(text, 6, kDeviceBlockElements);
  WriteDeviceBlock(text, 3, kDeviceBlockElements);
  WriteDeviceBlock(text, 2, kDevice2BlockElements);
  text.KeyAlone("last_entry");
  if (!WriteSettingsFile(MicroscopePath(name), text)) return 1;
  // Cleared only after a successful write, so a failed save leaves the parameters marked as
  // changed.
  g_settingsChanged &= ~kApproachChanged;
  return 0;
}

int LoadMicroscopeFile(BufferRecord** table, const char* name)
{
  // These defaults are set before the file is opened. They stand for keys the file lacks, and they
  // also remain when the file cannot be opened.
  Row(0)[7] = 0.0f;
  g_deflectionGain = 4.3f;
  g_corvan2Electronics = 0;
  // Until a valid "Appr_dev_tag" line arrives, "appr_par_" lines are ignored. An invalid tag
  // leaves the one before it in force.
  int tag = 0;  // none
  SettingsLineReader reader(MicroscopePath(name));
  if (!reader.IsOpen()) return 1;
  BufferRecord& record = *table[0];
  for (;;) {
    // Lines already read keep their effect here, but the calibration copy, the script and
    // LoadApproachParameters are skipped.
    if (!reader.Next()) return 2;
    const char* line = reader.Line();
    if (IsEndMarker(line)) break;
    if (KeyIs(line, "z_ramp_ampl")) {
      record.calibration.values[13] = FloatValue(line);
    } else if (KeyIs(line, "z_ramp_step")) {
      record.calibration.values[14] = FloatValue(line);
    } else if (KeyIs(line, "Micr_type")) {
      int32_t type = IntValue(line);
      Row(0)[7] = static_cast<float>(type);
      g_corvan2Electronics = type == 1 ? 1 : 0;
    } else if (KeyIs(line, "Deflect_gain")) {
      g_deflectionGain = FloatValue(line);
    } else if (KeyIs(line, "Appr_device")) {
      int32_t device = IntValue(line);
      // Any other number leaves the live device unchanged.
      if (device == 2 || device == 3 || device == 6) Row(0)[0] = static_cast<float>(device);
    } else if (KeyIs(line, "Appr_dev_tag")) {
      int32_t value = IntValue(line);
      if (value >= 1 && value <= 6) tag = value;
    } else if (KeyIs(line, "Approach_par")) {
      if (!reader.Next()) return 2;
      const char* first = reader.Line();
      // The block is read only if its first line has a blank at index 12; otherwise that line is
      // dropped and the main loop goes on with the next.
      if (std::strlen(first) <= 12 || first[12] != ' ') continue;
      // Elements are numbered by the position of their line, so lines whose value is not stored
      // must still be read to keep the count.
      for (int e = 0; e < 20; ++e) {
        if (e > 0) {
          if (!reader.Next()) return 2;
          if (reader.Line()[0] != ' ') break;
        }
        if (IsApproachBlockElement(e)) Row(0)[e] = FloatValue(reader.Line());
      }
    } else if (KeyIs(line, "Appr_script")) {
      ReadApproachScriptName(line);
    } else {
      bool matched = false;
      for (int arg = 1; arg <= 6 && !matched; ++arg) {
        if (KeyIs(line, FormatC("Appr_arg%i", arg).c_str())) {
          g_approachScriptArgs[arg - 1] = FloatValue(line);
          matched = true;
        }
      }
      for (int e : kReadElements) {
        if (matched || tag == 0) break;
        if (KeyIs(line, FormatC("appr_par_%i", e).c_str())) {
          // With tag 3, the value of "appr_par_16" goes to element 16 of row 4.
          Row(tag + 1)[e] = FloatValue(line);
          matched = true;
        }
      }
    }
  }
  reader.Close();
  // The ramp values were read into the first buffer only; this carries its calibration to the
  // other live buffers.
  for (int i = 1; i < MaxBuffers; ++i) CopyBufferCalibration(record, *table[i]);

  int mask = static_cast<int>(Row(0)[5]);
  // An "Appr_device" line cannot set device 4; it comes from an "Approach_par" block or was
  // already live before the load.
  bool stickSlip = Row(0)[0] == 4.0f;
  // Without the script editor the script cannot run yet: it stays pending for when it can.
  if (RegisteredWindow(WindowId::ScriptEditor) && g_libController.approachScriptPending.load() != 0 &&
      g_settingsFileNames.approachScript[0] != '\0' && stickSlip && (mask & 12) == 12) {
    scripting().RunScript(g_settingsFileNames.approachScript, 0);
    // Clearing the mark keeps a later load from running the script again unless that file names
    // one.
    g_libController.approachScriptPending.store(0);
  } else if (stickSlip && (mask & 12) != 12) {
    ShowWarning(nullptr, "Stickslip devices need SCRIPT for approach.\n Please Select appropriate Device file");
    // 12 sets both bits tested above: a mask of 4 gives 4 & 12 = 4 and warns, while 12 passes.
    Row(0)[5] = 12.0f;
  }
  // This comes last because it needs the final device number and rows. For devices 1 to 6 the
  // stored values replace the moving elements that an "Approach_par" block put into the live set;
  // elements 4 and 5 stay.
  LoadApproachParameters();
  return 0;
}

}  // namespace quorra
