#include "display/color_editing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/services.h"
#include "data/color_table.h"
#include "data/settings_names.h"
#include "display/color_file.h"
#include "platform/file_dialog_service.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"

namespace quorra {

int32_t g_colorTableChanged = 0;

namespace {

constexpr int kFirstImageEntry = 2;
constexpr int kLastImageEntry = 242;

uint8_t ChannelValue(int value)
{
  return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

}  // namespace

void SetEntryChannel(int entry, int channel, int value)
{
  if (entry < 0 || entry > 255) return;
  ColorTableEntry& e = g_colorTable[entry];
  const uint8_t v = ChannelValue(value);
  if (channel == kDrawRed || channel == kDrawAll) e.red = v;
  if (channel == kDrawGreen || channel == kDrawAll) e.green = v;
  if (channel == kDrawBlue || channel == kDrawAll) e.blue = v;
}

void MakeGrayscaleTable(float gamma)
{
  const double e = 1.0 / gamma;
  for (int k = 0; k <= kLastImageEntry - kFirstImageEntry; ++k) {
    const int v = e != 1.0 ? static_cast<int>(255.0 * std::pow(k / 240.0, e)) : static_cast<int>(k * 1.0625);
    SetEntryChannel(kFirstImageEntry + k, kDrawAll, v);
  }
}

void MakeRainbowTable()
{
  for (int i = kFirstImageEntry; i <= kLastImageEntry; ++i) {
    int r, g, b;
    if (i <= 50)
      r = 255, g = 5 * i, b = 0;
    else if (i <= 101)
      r = 510 - 5 * i, g = 255, b = 0;
    else if (i <= 152)
      r = 0, g = 255, b = 5 * i - 510;
    else if (i <= 203)
      r = 0, g = 1020 - 5 * i, b = 255;
    else
      r = 5 * i - 1020, g = 0, b = 255;
    g_colorTable[i] = {ChannelValue(r), ChannelValue(g), ChannelValue(b)};
  }
}

void InvertImageColors()
{
  std::reverse(g_colorTable + kFirstImageEntry, g_colorTable + kLastImageEntry + 1);
}

void AddContourLines()
{
  for (int k = 0; k < 12; ++k) {
    SetEntryChannel(2 + 20 * k, kDrawAll, 255);
    SetEntryChannel(3 + 20 * k, kDrawAll, 255);
  }
}

void DrawColorRamp(int channel, int index0, int value0, int index1, int value1)
{
  index0 = std::clamp(index0, kFirstImageEntry, kLastImageEntry);
  index1 = std::clamp(index1, kFirstImageEntry, kLastImageEntry);
  if (index1 < index0) {
    std::swap(index0, index1);
    std::swap(value0, value1);
  }
  if (index0 == index1) {
    SetEntryChannel(index0, channel, value0);
    return;
  }
  const float step = static_cast<float>(value1 - value0) / static_cast<float>(index1 - index0);
  float value = static_cast<float>(value0);
  for (int i = index0; i <= index1; ++i, value += step) SetEntryChannel(i, channel, static_cast<int>(value));
}

float StepGamma(float gamma, int delta)
{
  const float next = gamma - delta * 0.1f;
  return next > 0.0f && next < 10.0f ? next : gamma;
}

int GraphEntryAt(int x, int width)
{
  return width > 0 ? static_cast<int>(241.0 * x / width + 2) : kFirstImageEntry;
}

int GraphValueAt(int y, int height)
{
  if (height <= 1) return 0;
  return std::clamp(static_cast<int>(255.0 * (height - y - 1) / (height - 1)), 0, 255);
}

std::string ColorGraphLabel(const char* zUnit)
{
  std::string unit = "  ";
  for (int k = 0; k < 2 && zUnit && zUnit[k]; ++k) unit[k] = zUnit[k];
  return "Height of surface features(Z-window)[" + unit + "]";
}

bool SaveColorTableAs(const char* name, const std::string& file)
{
  std::string failure;
  if (file.empty() || !WriteColorFile(file, &failure)) {
    const std::string written =
        file.empty() ? std::string(name ? name : "") + ".col" : file.substr(file.rfind('/') + 1);
    std::string text = "Unable to save the color table " + written;
    if (!failure.empty()) text += "\n" + failure;
    ShowWarning(nullptr, text.c_str());
    return false;
  }
  std::strncpy(g_settingsFileNames.colorTable, name, sizeof g_settingsFileNames.colorTable - 1);
  g_settingsFileNames.colorTable[sizeof g_settingsFileNames.colorTable - 1] = 0;
  g_colorTableChanged = 0;
  return true;
}

void RestoreColorTable()
{
  std::copy(std::begin(g_colorTableBackup), std::end(g_colorTableBackup), g_colorTable);
  g_colorTableChanged = 0;
}

namespace {

// The colour file a name chosen in the save dialog writes: in "Colors/" below the program folder
// whatever folder the dialog showed, since the Color menu lists and loads that folder only. Empty
// where the cut leaves no plain file name.
std::string ColorFileWrittenFor(const std::string& chosen)
{
  if (!IsPlainName(FileTitleOf(chosen).c_str())) return {};
  return FolderFileWrittenFor(ResolvePathCase(std::string(g_programFolder) + "Colors/"), chosen, "col");
}

// The save-file dialog in "Colors/". It asks before replacing the file the name writes, and that
// file is the one written. Cancel writes nothing, so the edits stay unsaved: the changed flag
// stays as it was.
void RunColorSaveDialog(const char* title)
{
  FileDialogRequest request;
  request.title = title;
  request.filters = {{"color files(*.col)", "*.col"}};
  request.defaultExtension = "col";
  request.initialFolder = std::string(g_programFolder) + "Colors/";
  request.initialName = g_settingsFileNames.colorTable;
  request.mustExist = false;
  request.saveDialog = true;
  request.writtenFile = ColorFileWrittenFor;
  const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(request);
  if (!result.accepted || result.paths.empty()) return;
  // The table's name is the file's as it stands, so that it names the file written.
  const std::string written = ColorFileWrittenFor(result.paths.front());
  SaveColorTableAs(FileTitleOf(written.empty() ? result.paths.front() : written).c_str(), written);
}

}  // namespace

void SaveChangedColors()
{
  if (!g_colorTableChanged) return;
  if (AskYesNo(nullptr, "Do you want to keep the changes you made ?") != 6) {
    RestoreColorTable();
    UpdatePalette();
    return;
  }
  RunColorSaveDialog("save color table");
  UpdatePalette();
}

void SaveColorsAs()
{
  RunColorSaveDialog("Save Color Table");
  // The main window's Color menu lists the colour files: a new one appears there at once.
  shell().BuildFolderMenus();
}

}  // namespace quorra
