#include "display/ui/display_services.h"

#include <QTabWidget>
#include <QWidget>

#include "app/file_list_menus.h"
#include "app/ui/image_printing.h"
#include "commands/open_commands.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/scan_settings.h"
#include "data/window_layout.h"
#include "display/bitmap_save.h"
#include "display/buffer_window_commands.h"
#include "display/color_editing.h"
#include "display/color_file.h"
#include "display/cross_section_views.h"
#include "display/display_window.h"
#include "display/frame_tools.h"
#include "display/image_copy.h"
#include "display/marker_lines.h"
#include "display/mouse_tool_state.h"
#include "display/picture_paste.h"
#include "display/point_markers.h"
#include "display/point_pick_tools.h"
#include "display/recent_files.h"
#include "display/services.h"
#include "display/surface_tile.h"
#include "display/tile_drawing.h"
#include "display/tool_mouse.h"
#include "display/ui/bitmap_view.h"
#include "display/ui/buffer_info_dlg.h"
#include "display/ui/buffer_window.h"
#include "display/ui/color_editor.h"
#include "display/ui/image_export.h"
#include "display/ui/layout_editor.h"
#include "display/ui/rendering_pages.h"
#include "display/ui/view3d_pages.h"
#include "platform/window_registry.h"

namespace quorra {

namespace {

// The picture a painter draws on, when it draws on one (the window's memory picture).
QImage* PaintedImage(QPainter& dc)
{
  QPaintDevice* device = dc.device();
  return device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
}

MarkerLine* LineCursorOf(int window)
{
  return window >= 0 && window < kLineCursorCount ? g_lineCursorList[window] : nullptr;
}

QTabWidget* RenderingSheet()
{
  auto* frame = qobject_cast<QWidget*>(RegisteredWindow(WindowId::RenderingFrame));
  return frame ? frame->findChild<QTabWidget*>() : nullptr;
}

class DisplayWindowServices : public DisplayServicesStandIn {
 public:
  void DrawAcquiredLines() override { quorra::DrawAcquiredLines(); }
  void ActivateRenderingPage(int index) override
  {
    if (QTabWidget* sheet = RenderingSheet(); sheet && index >= 0 && index < sheet->count())
      sheet->setCurrentIndex(index);
  }
  bool IsColorEditorVisible() override
  {
    QWidget* editor = ColorEditor();
    return editor && editor->isVisible();
  }
  void RedrawColorEditor() override
  {
    if (QWidget* editor = ColorEditor()) quorra::RedrawColorEditor(editor);
  }

  int OpenDataFile(const char* path) override
  {
    return OpenDataFileCommand(kOpenDataCommand, RegisteredWindow(WindowId::DataBuffers), path);
  }
  void PrintImage() override { PrintImageToDefaultPrinter(); }
  int CopyExportImage(int command) override { return quorra::CopyExportImage(command); }
  // A script's choice of layout shows the composition with its frames cropped, as the editor's
  // Crop Frame box does while it is ticked.
  void SelectComposition(int n) override
  {
    auto* editor = qobject_cast<CLayoutEditorDlg*>(RegisteredWindow(WindowId::LayoutEditor));
    if (!editor) return;
    auto* window = qobject_cast<CBufferWindowDlg*>(RegisteredWindow(WindowId::DataBuffers));
    if (window) window->m_cropFrame = 1;
    editor->SelectComposition(n);
    if (window) window->m_cropFrame = 0;
  }
  int SaveBitmapView(int format, int bits, const char* path) override
  {
    CBitmapViewDlg* view = BitmapView();
    if (!view) return -1;
    BitmapSaveSettings settings = g_bitmapSaveSettings;
    settings.format = format;
    settings.bits = bits;
    return SaveBitmapFile(view->Picture(), path, settings);
  }
  void OpenBitmapInView() override
  {
    if (CBitmapViewDlg* view = BitmapView()) view->RunCommand(32792);
  }
  void CopyBitmapView() override
  {
    if (CBitmapViewDlg* view = BitmapView()) view->RunCommand(32779);
  }
  // An empty view first takes the current buffer as shown, as the view's own open command does.
  void LoadBitmapIntoView(const char* path) override
  {
    CBitmapViewDlg* view = BitmapView();
    if (!view) return;
    if (view->Picture().isNull()) quorra::CopyExportImage(kPictureAsShown);
    const QImage loaded = ReadPictureFile(path);
    if (!loaded.isNull()) view->SetPicture(loaded);
  }
  static CBitmapViewDlg* BitmapView() { return qobject_cast<CBitmapViewDlg*>(RegisteredWindow(WindowId::BitmapView)); }
  void PrintBufferImages(int command) override { quorra::PrintBufferImages(command); }

  // After a mode switch or a settings load: the marking frames back at their places, the mouse
  // tool ended, the cursors erased and every stored cross section forgotten.
  void ResetImageWindow() override
  {
    InitIconRects();
    EndImageTools();
  }
  void EndImageTools() override
  {
    quorra::CancelMouseTool();
    EraseAllMarkers();
    ForgetIconPositions();
  }
  void RecalcLayoutAspect() override
  {
    if (auto* window = qobject_cast<CBufferWindowDlg*>(RegisteredWindow(WindowId::DataBuffers)))
      window->RecalcLayoutAspect();
  }

  // Scan-line cursors: a redrawn tile has replaced the pixels beneath its window's cursor, so
  // the cursor only forgets them; the acquisition worker restores one before it draws new lines.
  bool HasLineCursor(int window) override { return LineCursorOf(window) != nullptr; }
  void MarkLineCursorNotDrawn(int window) override
  {
    if (MarkerLine* cursor = LineCursorOf(window)) cursor->drawn = 0;
  }
  void RestoreMarkerLine(QPainter& dc, int window) override
  {
    if (QImage* image = PaintedImage(dc)) quorra::RestoreMarkerLine(*image, LineCursorOf(window));
  }
  void EraseAllMarkers() override
  {
    PaintScreenBitmap([](QPainter& dc) {
      if (QImage* image = PaintedImage(dc)) EraseCrossSectionMarkers(*image);
    });
  }

  // The cross sections the mouse tools picked, and the profile areas of the tiles.
  int CrossSectionKind(int buffer) override
  {
    return buffer >= 0 && buffer < kTileCrossSectionCount ? g_tileCrossSections[buffer].kind : -1;
  }
  void RedrawCrossSectionView(QPainter& dc, int buffer) override
  {
    quorra::RedrawCrossSectionView(dc, buffer, g_scanSettings.multiple_cs != 0);
  }
  void DrawTileCrossSection(QPainter& dc, int buffer) override { quorra::DrawTileCrossSection(dc, buffer); }
  void DrawLineProfileView(QPainter& dc, int buffer, int row) override
  {
    if (buffer >= 0 && buffer < MaxBuffers)
      quorra::DrawLineProfileView(dc, buffer, 0, row, g_bufferTable[buffer]->samples_x - 1, row, false);
  }

  // The window's menu, tool bar and mouse tools.
  void UpdateToolStates() override
  {
    if (CBufferWindowDlg* window = BufferWindow()) window->UpdateToolStates();
    // The layout editor marks the layout tools and previews what they changed.
    RedrawLayoutEditor();
  }
  void AddRecentFile(const char* path) override
  {
    quorra::AddRecentFile(path ? path : "");
    if (CBufferWindowDlg* window = BufferWindow()) window->ShowRecentFiles();
    // A file saved or opened makes the file commands available again, also when acquisition
    // had taken them away.
    EnableDataFileMenu(true);
  }
  void EnableToolBar(bool enable) override
  {
    if (CBufferWindowDlg* window = BufferWindow()) window->EnableToolBar(enable);
  }
  void EnableMenuCommand(const char* caption, bool enable) override
  {
    if (CBufferWindowDlg* window = BufferWindow()) window->EnableMenuCommand(caption, enable);
  }
  void EnableRecentFiles(bool enable) override
  {
    if (CBufferWindowDlg* window = BufferWindow()) window->EnableRecentFiles(enable);
  }
  void SaveToolbarLayout(const char* setName) override
  {
    if (CBufferWindowDlg* window = BufferWindow()) window->SaveToolbarLayout(FormatImagesToolbarLayoutPath(setName));
  }
  // A missing or unreadable file leaves the bar as the window built it; the tiles are then fitted
  // to the window again, whose bar may have changed its height.
  void LoadToolbarLayout(const char* setName) override
  {
    CBufferWindowDlg* window = BufferWindow();
    if (!window) return;
    window->LoadToolbarLayout(FormatImagesToolbarLayoutPath(setName));
    FitCompositionsToWindow();
  }
  void DeleteMenuCommand(int command) override
  {
    if (CBufferWindowDlg* window = BufferWindow()) window->DeleteMenuCommand(command);
  }
  void CancelMouseTool() override { quorra::CancelMouseTool(); }
  void SelectMouseTool(int tool, const char* prompt) override { quorra::SelectMouseTool(tool, prompt); }
  void RefreshLayoutEditor() override { RedrawLayoutEditor(); }
  void SelectGridPointTool() override { quorra::SelectMouseTool(1018, ""); }
  bool IsGridPointToolSelected() override { return g_mouseTool == 1018; }
  void SetPromptText(const char* text) override
  {
    g_promptText = text;
    UpdateToolStates();
  }
  // The point letters and the position icons.
  void DrawStoredPoints(QPainter& dc, int buffer) override { quorra::DrawStoredPoints(dc, buffer); }
  void DrawSpectroscopyPointLetters(QPainter& dc, int buffer) override
  {
    quorra::DrawSpectroscopyPointLetters(dc, buffer);
  }
  void ForgetIconPositions() override { quorra::ForgetIconPositions(); }
  void ShowSpectrumPositionIcon(int show, int x, int y) override { quorra::ShowSpectrumPositionIcon(show != 0, x, y); }
  void ShowXtPositionIcon(bool show, double imageId, int row) override
  {
    quorra::ShowXtPositionIcon(show, imageId, row);
  }
  void ShowXtPositionIconAlt(bool show, double imageId, int row) override
  {
    quorra::ShowXtPositionIconAlt(show, imageId, row);
  }
  void DrawToolOverlay(QPainter& dc, int plain) override { quorra::DrawToolOverlay(dc, plain != 0); }

  // The "Data Rendering" window's 2-D pages.
  void UpdateSignalLevelsPage() override { quorra::UpdateSignalLevelsPage(); }
  void UpdateOptimizingPage() override { quorra::UpdateOptimizingPage(); }
  void SetSignalLevelsHighLimit(int buffer, float value) override
  {
    if (buffer >= 0 && buffer < MaxBuffers) SetHighLimit(*g_bufferTable[buffer], value);
    quorra::UpdateSignalLevelsPage();
  }
  void DrawSignalHistogram(int buffer) override { quorra::DrawSignalHistogram(buffer); }
  bool AdjustAllOnScreen() override { return g_scanSettings.adjust_screen != 0; }
  bool AdjustAllInGroup() override { return g_scanSettings.adjust_group != 0; }
  void SetAdjustAllInGroup(bool checked) override
  {
    g_scanSettings.adjust_group = checked ? 1 : 0;
    quorra::UpdateOptimizingPage();
  }
  int CurrentMouseTool() override { return g_mouseTool < 0 ? 0 : g_mouseTool; }

  void RefreshBufferInfo() override { RefreshBufferInfoWindow(); }
  // A colour file is about to replace the table: the editor's changes are saved or dropped first.
  void SaveColors() override
  {
    if (g_colorTableChanged) SaveChangedColors();
    UpdatePalette();
  }
  // The 3-D pages come and go with the 3-D view; once added they show the current buffer.
  bool HasRenderingPage(const char* caption) override { return quorra::HasRenderingPage(caption); }
  void AddRenderingPage(const char* caption) override { quorra::AddRenderingPage(caption); }
  void RemoveRenderingPage(const char* caption) override { quorra::RemoveRenderingPage(caption); }
  void Clear3DViewCache() override { Update3DViewPages(); }
  // The 3-D view of a buffer in its tile, and the strip below it cleared when the view goes.
  void Render3DTile(QPainter& dc, int buffer) override { quorra::Render3DTile(dc, buffer, 1, false); }
  void ClearTileCaptionStrip() override
  {
    PaintScreenBitmap([](QPainter& dc) { quorra::ClearTileCaptionStrip(dc, BufferAt(g_currentBuffer).tile_index); });
  }

 private:
  static CBufferWindowDlg* BufferWindow()
  {
    return qobject_cast<CBufferWindowDlg*>(RegisteredWindow(WindowId::DataBuffers));
  }
  static QWidget* ColorEditor() { return qobject_cast<QWidget*>(RegisteredWindow(WindowId::ColorEditor)); }
};

DisplayWindowServices g_displayWindowServices;

}  // namespace

void InstallDisplayServices()
{
  RegisterDisplayServices(&g_displayWindowServices);
}

}  // namespace quorra
