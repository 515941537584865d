#include "display/buffer_window_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analysis/filter_commands.h"
#include "analysis/filter_engine.h"
#include "analysis/services.h"
#include "app/services.h"
#include "commands/acquired_data_saving.h"
#include "commands/open_commands.h"
#include "control/controller_state.h"
#include "control/current_buffer.h"
#include "control/scan_area.h"
#include "control/scan_page_logic.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/data_folder.h"
#include "data/deferred_action.h"
#include "data/preference_file.h"
#include "data/scan_settings.h"
#include "data/services.h"
#include "data/setup_sheet.h"
#include "data/view_only_state.h"
#include "display/cross_section_views.h"
#include "display/frame_tools.h"
#include "display/linearity_correction.h"
#include "display/marker_lines.h"
#include "display/mouse_tool_state.h"
#include "display/rendering.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "display/tool_mouse.h"
#include "display/undo_files.h"
#include "display/zoom_area.h"
#include "platform/file_dialog_service.h"
#include "platform/message_boxes.h"
#include "platform/window_registry.h"
#include "spectroscopy/grid_maps.h"

namespace quorra {

namespace {

BufferRecord& Current()
{
  return *g_bufferTable[g_currentBuffer];
}

// Marker lines 31 down to 4 belong to the mouse tools.
void EraseToolMarkers()
{
  PaintScreenBitmap([](QPainter& dc) {
    auto* image = dynamic_cast<QImage*>(dc.device());
    for (int n = kMarkerLineCount - 1; image && n >= 4; --n) EraseMarker(*image, n);
  });
}

bool RefuseFourierSave()
{
  if (!Current().fft_flag) return false;
  ShowWarning(nullptr, "Unable to save data as FFT, please undo FFT.");
  return true;
}

void Invert(int32_t& flag)
{
  flag = flag ? 0 : 1;
}

void RedrawAllGroups()
{
  RedrawBufferWindow(g_currentBuffer, 1, 1);
}

// Toggle: the active tool's own button ends it; any other replaces the active tool.
void ToggleTool(int tool, const char* prompt, bool eraseCursors = false)
{
  if (g_mouseTool == tool) {
    CancelMouseTool();
    if (eraseCursors) display().EraseAllMarkers();
    return;
  }
  g_liveProfile = 0;
  SelectMouseTool(tool, prompt);
}

// Tool 27: the newest scan line shown as a profile while the scan runs, in place of the line
// cursor of the current buffer's tile (of every tile with cross sections on all buffers).
void ToggleRealtimeProfile()
{
  const bool on = g_mouseTool == 104;
  CancelMouseTool();
  if (on) return;
  const int count = std::min(LoadBufferCount(), MaxBuffers);
  PaintScreenBitmap([&](QPainter& dc) {
    auto* image = dynamic_cast<QImage*>(dc.device());
    if (!image) return;
    for (int b = 0; b < count; ++b)
      if (b == g_currentBuffer || g_scanSettings.multiple_cs) RemoveLineCursor(*image, b);
  });
  g_mouseTool = 104;
  g_mouseToolStep = 0;
  g_liveProfile = 1;
  display().UpdateToolStates();
}

// Tool 33: its own button ends the angle tool; the figures go with it, and a scan redraws.
void ToggleAngleTool()
{
  const bool on = g_mouseTool == 118;
  CancelMouseTool();
  display().EraseAllMarkers();
  if (on) {
    if (LoadScanning()) PostDeferredAction(1, 8);
    return;
  }
  SelectMouseTool(118, "Click left button & hold down to draw first vector");
  g_statusDescriptions[31] = "angle[\xB0]";
}

void FrameCutout()
{
  g_cutoutRect.left = g_cutoutRect.right = -1;
  g_mouseTool = 44;
  g_mouseToolStep = 0;
  g_promptText = "Pick corner of area, to frame hold left button down";
  display().UpdateToolStates();
}

// Tool 4: the scan area of the current group grows to twice its lengths, from the same centre, or
// with the origin at the lower left from an origin moved down by half the old lengths.
void Unzoom()
{
  if (g_viewOnly) return;
  CancelMouseTool();
  const int b = g_currentBuffer;
  BackupForUndo(b, 2);
  const BufferRecord& r = Current();
  if (g_scanSettings.Origin_lowleft) {
    const double x0 = ScanXToUnit(r.start_x, b), y0 = ScanYToUnit(r.start_y, b);
    const double halfX = ScanXToUnit(r.length_x * 5.0f, b), halfY = ScanYToUnit(r.length_y * 5.0f, b);
    MoveScanArea(b, static_cast<float>(-std::min(halfX, x0)), static_cast<float>(-std::min(halfY, y0)), 1, 0, 0);
  }
  if (RegisteredWindow(WindowId::ScanPage)) {
    const float lengthX = r.length_x, lengthY = r.length_y;
    SetScanLength(b, 2.0f * lengthX);
    if (!r.square_scan) SetScanLengthY(b, 2.0f * lengthY);
  }
  control().DrawScanArea();
  g_liveProfile = 0;
}

// A buffer rendered in another mode than raw: a logarithmic power spectrum is shown raw, and
// other data that no levelling has touched yet is offered a line-by-line levelling first.
void PrepareFor3dView(WindowHandle window)
{
  BufferRecord& r = Current();
  if (r.drawmode == 0) return;
  if (r.fft_flag && r.drawmode == 5) {
    r.drawmode = 0;
    AutoAdjustDisplayWindow(r);
    return;
  }
  const uint8_t* history = r.filter_history;
  const bool levelled = std::any_of(history, history + 8, [](uint8_t c) { return c == 'G' || c == '@' || c == 'B'; });
  if (levelled || !r.samples) return;
  if (AskYesNo(window,
               "In most cases raw data should be\nleveled before rendering them 3d.\nDo you want to do that "
               "now?\n(Data will be changed but\nyou can use UNDO to restore them later)") != 6)
    return;
  shell().SetWaitCursor(true);
  analysis().LevelFlatten(g_currentBuffer, 1, kLineLevelOptions);
  shell().SetWaitCursor(false);
}

// The copied picture never shows the tip icon; the setting is put back afterwards.
void CopyExportWithoutTipIcon(int command)
{
  const int32_t shown = g_showTipIcon;
  g_showTipIcon = 0;
  display().CopyExportImage(command);
  g_showTipIcon = shown;
}

// The filters the window's tools arm for "Execute Filter" (104), as (application tool, code).
struct ArmedFilter {
  int tool, applicationTool, code;
};
constexpr ArmedFilter kArmedFilters[] = {
    {73, kLevelTool, kLevelSurfaceMode},
    {94, kMedianTool, kMedianXCode},
    {95, kSmoothTool, kSmoothXCode},
    {100, kMedianTool, kMedianYCode},
    {101, kMedianTool, kMedian3x3Code},
    {102, kSmoothTool, kSmoothYCode},
    {103, kSmoothTool, kSmoothXYCode},
    {106, kHighPassTool, kHighPassXCode},
    {107, kHighPassTool, kHighPassYCode},
    {108, kHighPassTool, kHighPassXYCode},
    {109, kArithmeticTool, kArithmeticTool},
    {114, kMatrixTool, kMatrixTool},
    // The window carries no band "BF" state, which reads as 0: statistics and the line-by-line
    // flatten are armed, never run at once.
    {35, kStatisticsTool, 0},
    {237, kLevelTool, kFlattenLinesMode},
};
// The filters the window's tools run at once.
constexpr ArmedFilter kImmediateFilters[] = {
    {90, kRotateTool, kRotateCode},
    {91, kMirrorTool, kMirrorCode},
    {93, kInvertTool, kInvertCode},
    {105, kSharpenTool, kSharpenCode},
};

bool RunFilterTool(int tool)
{
  for (const ArmedFilter& f : kArmedFilters) {
    if (f.tool != tool) continue;
    ClearImageSelection();
    g_filterSettings.pendingTool = f.applicationTool;
    g_filterSettings.pendingCode = f.code;
    return true;
  }
  for (const ArmedFilter& f : kImmediateFilters) {
    if (f.tool != tool) continue;
    g_filterSettings.pendingTool = f.applicationTool;
    g_filterSettings.pendingCode = f.code;
    ApplyAreaFilter(f.applicationTool, f.code);
    return true;
  }
  if (tool != 104) return false;
  // The window carries no band "BF" state: it reads as 0, which keeps the pending filter. Its
  // levelling works on the scope and option chosen on its own bar.
  ExecutePendingFilter(LevelChoice{g_levelScope, g_levelOption});
  return true;
}

const char* FftPickPrompt(int tool)
{
  return tool == 1002 ? "Pick position for FFT vertically across image"
                      : "Pick position for FFT horizontally across image";
}

}  // namespace

int g_fftPickTool = 1001;

bool IsPendingFilterTool(int tool)
{
  for (const ArmedFilter& f : kArmedFilters)
    if (f.tool == tool)
      return g_filterSettings.pendingTool == f.applicationTool && g_filterSettings.pendingCode == f.code;
  return false;
}

void SelectMouseTool(int tool, const char* prompt)
{
  CancelMouseTool();
  g_mouseTool = tool;
  g_mouseToolStep = 0;
  g_promptText = prompt;
  display().UpdateToolStates();
}

void CancelMouseTool()
{
  const int ended = g_mouseTool;
  ResetMouseToolState();
  EraseToolMarkers();
  analysis().ForgetCrossSectionCursorMarks();
  if (ended == 1018) data().GridPointToolEnded();
  // Ending tool 104 from anywhere must also stop the live profile, or it keeps drawing unticked.
  g_liveProfile = 0;
  display().UpdateToolStates();
}

std::string BufferWindowStateLine()
{
  const std::string current = "Current buffer: " + std::to_string(g_currentBuffer + 1) + ", Open Data loads into it";
  if (!g_viewOnly) return current;
  return "View only: images from disk, acquisition is off (File > Live returns to the microscope).  " + current;
}

void SelectDataFolder()
{
  EnableToolWindows(false);
  FileDialogRequest request;
  // The main window owns the browser: the Data Buffers window is disabled with the others.
  request.owner = RegisteredWindow(WindowId::MainFrame);
  request.title = "Select Folder for Data Save and Open";
  request.folderOnly = true;
  request.initialFolder = std::string(g_dataFolder.drive) + g_dataFolder.directory;
  const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(request);
  EnableToolWindows(true);
  if (!result.accepted || result.paths.empty() || result.paths.front().size() < 2) return;
  // The whole path is the directory: a path has no drive letter to split off here.
  std::string directory = result.paths.front();
  if (directory.back() != '/' && directory.back() != '\\') directory += '/';
  if (directory.size() >= sizeof g_dataFolder.directory) return;
  g_dataFolder.drive[0] = '\0';
  std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s", directory.c_str());
}

void RunBufferMenuCommand(int command, WindowHandle window, const std::string& recentPath)
{
  ScanSettings& s = g_scanSettings;
  switch (command) {
    case kMenuOpenData:
      OpenDataFileCommand(kOpenDataCommand, window, nullptr);
      break;
    case kMenuImportRaw:
      OpenDataFileCommand(kImportRawDataCommand, window, nullptr);
      break;
    case kMenuImportImage:
      OpenDataFileCommand(kImportImageCommand, window, nullptr);
      break;
    case kMenuSaveData:
      if (RefuseFourierSave()) break;
      SaveDataCommand(235, window);  // which asks for a name when the buffer has none
      break;
    case kMenuSaveDataAs:
      if (!RefuseFourierSave()) SaveDataCommand(236, window);
      break;
    case kMenuSelectFolder:
      SelectDataFolder();
      break;
    case kMenuView2D:
      // The buffer is 2-D before the pages go: taking them away shows "Optimizing" again, which
      // enables its Mode and Order only for a buffer shown in 2-D.
      if (Current().view3d_draw_mode > 0) Current().view3d_draw_mode = -Current().view3d_draw_mode;
      Remove3DViewPages();
      CancelMouseTool();
      RedrawBufferTile(g_currentBuffer, 0);
      break;
    case kMenuView3D:
      PrepareFor3dView(window);
      Add3DViewPages();
      if (Current().view3d_draw_mode != 1 && Current().view3d_draw_mode != 2) Current().view3d_draw_mode = 1;
      CancelMouseTool();
      RedrawBufferTile(g_currentBuffer, 0);
      display().UpdateToolStates();
      break;
    case kMenuHideCoordinates:
      Invert(s.showno_scales);
      display().UpdateToolStates();
      RedrawAllGroups();
      break;
    case kMenuHideTipIcon:
      Invert(g_showTipIcon);
      display().UpdateToolStates();
      break;
    case kMenuShowImageId:
      Invert(s.show_imageid);
      display().UpdateToolStates();
      RedrawAllGroups();
      break;
    case kMenuShowTimeStamp:
      Invert(s.show_time);
      display().UpdateToolStates();
      RedrawAllGroups();
      break;
    case kMenuFrameCutout:
      FrameCutout();
      break;
    case kMenuCrossSectionsAll:
      Invert(s.multiple_cs);
      display().UpdateToolStates();
      break;
    case kMenuSquareZoom: {
      Invert(s.zoom_square);
      display().UpdateToolStates();
      if (g_mouseTool != 6 && g_mouseTool != 7) break;
      // The frame drawn so far becomes square, whichever way the option went.
      ToolFrame& f = g_zoomFrame;
      const int dx = std::abs(f.left - f.right), dy = std::abs(f.top - f.bottom);
      if (dx == dy) break;
      if (dx < dy)
        f.right = f.left + dy;
      else
        f.bottom = f.top + dx;
      PaintScreenBitmap([&](QPainter& dc) {
        auto* image = dynamic_cast<QImage*>(dc.device());
        if (!image) return;
        EraseMarkerFrame(*image, 4);
        DrawMarkerFrame(*image, 4, 253, f.left, f.top, f.right, f.bottom);
      });
      break;
    }
    case kMenuCrosshair:
      Invert(s.crosshair_crs);
      display().UpdateToolStates();
      break;
    case kMenuCopyWindow:
    case kMenuCopyShown:
    case kMenuCopyNoLabels:
    case kMenuCopyOneToOne:
    case kMenuCopyCutout:
      CopyExportWithoutTipIcon(command);
      break;
    case kMenuPrintWindow:
      display().PrintBufferImages(kMenuCopyWindow);
      break;
    case kMenuPrintShown:
      display().PrintBufferImages(kMenuCopyShown);
      break;
    case kMenuPrintNoLabels:
      display().PrintBufferImages(kMenuCopyNoLabels);
      break;
    case kMenuPrintCutout:
      display().PrintBufferImages(kMenuCopyCutout);
      break;
    default:
      if (command >= kMenuRecent1 && command <= kMenuRecent4 && !recentPath.empty())
        OpenDataFileCommand(kOpenDataCommand, window, recentPath.c_str());
      break;
  }
}

static void RunToolClick(int tool, WindowHandle window);

void OnToolClick(int tool, WindowHandle window)
{
  // The setup sheet changes what the tools work on: no tool acts while it is open.
  if (g_setupOpen) return;
  RunToolClick(tool, window);
  // The cross-section window offers its image markers unless the live profile replaces them.
  analysis().ShowCrossSectionMarkersBox(g_liveProfile == 0);
}

static void RunToolClick(int tool, WindowHandle window)
{
  switch (tool) {
    case 1:
      CorrectScannerLinearity();
      break;
    case 4:
      Unzoom();
      break;
    case 5:
      ToggleTool(5, "Click on new scan center");
      break;
    case 6:
    case 7:
      ToggleTool(tool, tool == 6 ? "Pick center of zoom area" : "Pick corner of zoom area", true);
      g_zoomHitKind = -1;
      g_statusDescriptions[16] = "dimensions of framed area";
      break;
    case 8:
      ZoomToArea(-1);
      break;
    case 18:
      RunBufferMenuCommand(kMenuSquareZoom, window);
      g_statusDescriptions[16] = "dimensions of zoomed area";
      break;
    case 23:
      ToggleTool(101, "Pick point for horiz. cross section", true);
      break;
    case 24:
      ToggleTool(102, "Pick point for vertical cross section", true);
      break;
    case 25:
      ToggleTool(103, "Pick start & end points for cross section", true);
      g_statusDescriptions[31] = "vector length";
      g_statusDescriptions[16] = "distance from start point";
      break;
    case 26:
      // The vertical prompt of this tool has always been spelled so.
      ToggleTool(g_fftPickTool,
                 g_fftPickTool == 1002 ? "Pick position for FFT vertially across image" : FftPickPrompt(1001), true);
      break;
    case 1001:
    case 1002:
      ToggleTool(tool, FftPickPrompt(tool), true);
      g_fftPickTool = tool;
      break;
    case 27:
      ToggleRealtimeProfile();
      break;
    case 33:
      ToggleAngleTool();
      break;
    case 34:
      CancelMouseTool();
      display().EraseAllMarkers();
      g_frameModes = FrameModes{};
      g_liveProfile = 0;
      break;
    case 51:
      // Only a save the user asked for is dropped; automatic saving stays as set up.
      if (!g_scanSettings.file_auto_sav && g_autoSave.scheduled) g_autoSave.scheduled = 0;
      display().UpdateToolStates();
      break;
    case 36:
      ToggleTool(116, "Click on Buffer to Select, Click & Drag to Copy");
      break;
    case 37:
      ToggleTool(108, "Click on position tip should move to");
      break;
    case 52:
      ToggleTool(52, "Click on position tip should move to");
      break;
    case 38:
      ToggleTool(115, "Pick tip-symbol(click red tip!) & hold button to drag");
      break;
    case 39:
      RunBufferMenuCommand(kMenuCrossSectionsAll, window);
      break;
    case 40:
      ToggleTool(401, "Click on Image, Rim, Corner to Move or Modify");
      break;
    case 44:
      if (g_mouseTool == 44) {
        CancelMouseTool();
      } else {
        CancelMouseTool();
        FrameCutout();
      }
      break;
    case 41:
      if (g_mouseTool == 41)
        CancelMouseTool();
      else
        ShowCutoutTool();
      break;
    case 42:
      CopyExportWithoutTipIcon(kMenuCopyCutout);
      break;
    case 43:
      display().PrintBufferImages(kMenuCopyCutout);
      break;
    case 46:
      ToggleTool(46, "Click on new scan origin");
      break;
    case 47:
      ToggleTool(47, "Click scan line to show assoc.red cursor in EC XT");
      break;
    case 48:
      ToggleTool(48, "Click scan line to show assoc.red cursor in EC XY");
      break;
    case 49:
      ToggleTool(49, "Click scan line to show assoc.red cursor in SPS XT");
      break;
    case 53:
      // Always (re)selected: a second click keeps the tool.
      ClearImageSelection();
      SelectMouseTool(53, "Click on image to extract SPS curve");
      break;
    case 160:
      CancelMouseTool();
      Invert(g_scanSettings.show_points);
      RedrawBufferTile(g_currentBuffer, 0);
      break;
    case 76:
    case 77:
    case 243:
      ToggleFrameMode(tool);
      display().UpdateToolStates();
      break;
    case 80:
    case 81:
    case 82:
    case 84:
      g_levelScope = static_cast<uint8_t>(tool == 84 ? 1 : tool - 78);
      break;
    case 83:
      g_levelOption = g_levelOption ? 0 : 1;
      break;
    case 239:
    case 240:
    case 241:
    case 242:
      g_filterSettings.fitOrder = tool - 238;
      break;
    case 150:
      // The bar carries no atom-tracking band (its layout drops it), so the defaults are sent.
      Invert(g_scanSettings.atomtrack_on);
      SendAtomTrackingValues(nullptr, nullptr, nullptr);
      RedrawBufferTile(g_currentBuffer, 0);
      break;
    case 245:
      ComputeSpectroscopyMap();
      break;
    case 246:
    case 247:
    case 248:
    case 249:
    case 250:
    case 253:
    case 254:
    case 255:
      g_spsMapKind = SpsMapKindOfTool(tool);
      break;
    case 251:
    case 252:
      SetCurrentBuffer(g_currentBuffer + (tool == 251 ? 1 : -1), false);
      break;
    case 20001:
      RunBufferMenuCommand(kMenuOpenData, window);
      break;
    case 20002:
      RunBufferMenuCommand(kMenuSaveData, window);
      break;
    case 20003:
      RunBufferMenuCommand(kMenuSaveDataAs, window);
      break;
    case 20012:
      OnUndo();
      break;
    default:
      RunFilterTool(tool);
      break;
  }
}

}  // namespace quorra
