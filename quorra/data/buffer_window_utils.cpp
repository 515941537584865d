/*
 * Connects buffer records with the windows that show them. Tile geometry comes from the current
 * window composition and the record's tile index, while labels and z figures come from the
 * record's data type and calibration. Window, menu and page changes go out through the dialog,
 * control and display services. Most functions work on shared state, namely the buffer table, the
 * current buffer index and the scan settings, so those must be set up before a call.
 */
#include "data/buffer_window_utils.h"

#include <cmath>
#include <cstring>

#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/servo_reading.h"
#include "data/view_only_state.h"
#include "data/window_layout.h"
#include "display/sample_values.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "platform/app_windows.h"
#include "platform/dialog_service.h"
#include "platform/window_registry.h"

namespace quorra {

namespace {

constexpr const char* k3DRotationPage = "3D Rotation";
constexpr const char* k3DScalePage = "3D Scale";

// An out-of-range composition or window falls back to 0, so the returned pointer stays inside the
// table. It points into the shared composition, not at a copy.
const float* CompositionEntry(int window)
{
  int comp = g_scanSettings.comp_entry;
  if (comp < 0 || comp >= kCompositionCount) comp = 0;
  if (window < 0 || window >= kWindowsPerComposition) window = 0;
  return g_windowCompositions.windows[comp * kWindowsPerComposition + window];
}

}  // namespace

int CountVisibleTiles()
{
  int n = 0;
  for (int w = 0; w < kWindowsPerComposition; ++w) {
    if (CompositionEntry(w)[0] == 1.0f) ++n;
  }
  return n;
}

void GetBufferTileRect(int buffer, int& left, int& bottom, int& right, int& top, int& width, int& height)
{
  const BufferRecord& r = *g_bufferTable[buffer];
  const float* w = CompositionEntry(r.tile_index);
  const int x = static_cast<int>(w[2] + w[16]);
  const int y = static_cast<int>(w[3] + w[17]);
  width = static_cast<int>(w[4] + w[18]);
  height = static_cast<int>(w[5] + w[19]);
  // A tile not forced square is shrunk along its shorter scan side: 400 by 400 pixels with lengths
  // 200 and 100 becomes 400 by 200. Zero lengths skip this, which avoids the division.
  if (r.length_x != 0.0f && r.length_y != 0.0f && r.square_scan == 0) {
    if (r.length_x > r.length_y)
      height = static_cast<int>(height * r.length_y / r.length_x);
    else if (r.length_x < r.length_y)
      width = static_cast<int>(width * r.length_x / r.length_y);
  }
  left = x;
  bottom = y;
  right = x + width;
  // Taken after the shrinking, so a reduced image keeps its lower left corner.
  top = y - height;
}

void RedrawCurrentBuffer()
{
  RedrawBufferTile(g_currentBuffer, 0);
}

void UpdateScanControlWindow()
{
  control().UpdateBufferAssignControls();
  control().RefreshScanControlPages();
}

void EnableToolWindows(bool enable)
{
  DialogService& service = CurrentDialogService();
  // The tool frames belong to the main window and are touched only while it exists.
  const WindowHandle main = RegisteredWindow(WindowId::MainFrame);
  if (main) service.EnableWindow(main, enable);
  ForEachRegisteredWindow(kRoleToolWindow, [&](const WindowInfo& info, WindowHandle window) {
    // Without a main window, only tool windows that lack the tool-frame role are switched.
    if (main || !(info.roles & kRoleToolFrame)) service.EnableWindow(window, enable);
  });
  // The toolbar and menu commands below belong to the Data Buffers window, so there is nothing to
  // switch without it.
  if (!RegisteredWindow(WindowId::DataBuffers)) return;
  display().EnableToolBar(enable);
  for (const char* command : {"2 D", "3 D", "Save Data As...", "Print Selected Image (No Labels)",
                              "Print Selected Image As Displayed", "Print Entire Window", "Print Cutout (As Is)"})
    display().EnableMenuCommand(command, enable);
  if (g_viewOnly) EnableDataFileMenu(enable);
}

void EnableDataFileMenu(bool enable)
{
  display().EnableMenuCommand("Open Data...", enable);
  display().EnableMenuCommand("Import Raw Data...", enable);
  display().EnableRecentFiles(enable);
}

void Remove3DViewPages()
{
  DisplayServices& d = display();
  bool removed = false;
  for (const char* page : {k3DRotationPage, k3DScalePage}) {
    if (d.HasRenderingPage(page)) {
      d.RemoveRenderingPage(page);
      removed = true;
    }
  }
  // Pages are reactivated only after a real removal, so a repeated call leaves the user's page
  // alone.
  if (removed) {
    d.ClearTileCaptionStrip();
    d.ActivateRenderingPage(1);
    d.ActivateRenderingPage(0);
  }
}

void Add3DViewPages()
{
  DisplayServices& d = display();
  if (!d.HasRenderingPage(k3DRotationPage)) d.AddRenderingPage(k3DRotationPage);
  if (!d.HasRenderingPage(k3DScalePage)) {
    d.AddRenderingPage(k3DScalePage);
    // Only a newly added scale page is brought forward; the view cache below is cleared on every
    // call.
    d.ActivateRenderingPage(2);
  }
  d.Clear3DViewCache();
}

void RefreshSignalPages()
{
  display().UpdateSignalLevelsPage();
  display().UpdateOptimizingPage();
}

// Script data return their stored flag as it is, so callers should test for nonzero rather than
// for 1.
int IsBipolarData(int buffer)
{
  const BufferRecord& r = *g_bufferTable[buffer];
  if (r.fft_flag == 1) return 0;
  if (IsHeightType(r.source_mode)) return 0;
  if (r.source_mode == kScriptDataType) return r.ExSourceZBiP;
  return 1;
}

void GetBufferUnitLabel(int buffer, char* label, int& bipolar)
{
  const BufferRecord& r = *g_bufferTable[buffer];
  if (r.fft_flag == 1) {
    std::strcpy(label, "[%]");
    bipolar = 0;
    return;
  }
  char unit[16] = {};
  if (IsHeightType(r.source_mode)) {
    std::memcpy(unit, r.z_unit, sizeof r.z_unit);
    unit[sizeof r.z_unit - 1] = 0;
  } else {
    float factor = 1.0f;
    GetBufferUnitsByIndex(buffer, factor, unit);
    unit[sizeof unit - 1] = 0;
  }
  unit[13] = 0;  // "[" + unit + "]" fits the caller's 16 bytes
  const size_t n = std::strlen(unit);
  label[0] = '[';
  std::memcpy(label + 1, unit, n);
  label[n + 1] = ']';
  label[n + 2] = 0;
  // Draw mode 3 shows heights around zero, so it counts as bipolar even though IsBipolarData says
  // 0 for height types.
  bipolar = (r.drawmode == 3 || IsBipolarData(buffer) != 0) ? -1 : 0;
}

// The call matters for the z limits it renews in the record before the pages read them; maximum
// and unit are discarded.
void RefreshZRangeViews()
{
  float maximum = 0.0f;
  char unit[8];
  ComputeZRangeOfBuffer(*g_bufferTable[g_currentBuffer], maximum, unit);
  RefreshSignalPages();
}

// With the default record and a servo reading of 5 this is 105 - 210 * 100 * 0.01 + 21 * 1 * 5 *
// 0.1 = -94.5.
float GetZbias()
{
  const BufferRecord& r = *g_bufferTable[g_currentBuffer];
  const float* p = r.calibration.values;
  return r.z_bias - p[kCalMaxZVolt] * p[kCalScanPercent] * 0.01f +
         r.servo_range * p[kCalServoSense] * g_servoReading * 0.1f;
}

void RoundToDecade(float& result, float value, float range)
{
  result = static_cast<float>(static_cast<int>(std::log10(value / (range * 10.0f)) + 0.95));
}

}  // namespace quorra
