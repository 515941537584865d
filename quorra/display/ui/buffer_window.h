#pragma once
// The "Data Buffers" window: the image window that shows the live buffers as the tiles of the
// current window composition. It paints the 1280 x 1024 memory picture that every tile is drawn
// into, keeps its size fitted to the composition's aspect, and is created once at start-up and
// only hidden until the program ends.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include <QWidget>

#include "data/window_layout.h"

class QAction;
class QLabel;
class QMenuBar;

namespace quorra {
class WrappingBand;
}

class CBufferWindowDlg : public QWidget, public quorra::LayoutWindow {
  Q_OBJECT
 public:
  explicit CBufferWindowDlg(QWidget* owner);
  ~CBufferWindowDlg() override;

  // The size check and full repaint: a window whose size does not fit the composition gets its
  // rectangle accepted and a re-fit requested instead of being drawn.
  void RedrawAll(bool updateTools);
  // The paint handler's work (RedrawAll without the tool update).
  void OnPaint();
  // Stores the aspect of the current composition's rectangle and requests a re-fit.
  void RecalcLayoutAspect();

  // On while the Layout Editor's "Crop Frame" is ticked: the size checks are skipped.
  int32_t m_cropFrame = 0;

  // Check marks and enables of the menu and the tool bar's enabled, ticked, visible and text
  // states, from the current buffer, the mouse tool and the scan state.
  void UpdateToolStates();
  // The recent-file items take the four newest paths.
  void ShowRecentFiles();
  void EnableToolBar(bool enable);
  void EnableMenuCommand(const char* caption, bool enable);
  void EnableRecentFiles(bool enable);
  // Removes the command's item from its menu.
  void DeleteMenuCommand(int command);
  // Runs a menu command or a tool click as the user's click does.
  void RunMenuCommand(int command);
  void ClickTool(int tool);
  // The bar's customisation: a dialog with a box per band that shows or hides it.
  void CustomizeBar();
  // The bar's layout file (which bands are shown). The save reports whether the file was written;
  // a missing or unreadable file leaves the bar as it is and gives false.
  bool SaveToolbarLayout(const std::string& path) const;
  bool LoadToolbarLayout(const std::string& path);
  // The picture's widget: window pixels of the memory picture are its pixels.
  QWidget* Canvas() const { return m_canvas; }
  // The Text of a tool of the bar (the prompt 15, the read-outs 10 to 32).
  QString ToolText(int tool) const;

  // quorra::LayoutWindow
  quorra::CompositionRect ScreenRect() const override;
  quorra::CompositionRect ClientRect() const override;
  bool IsVisible() const override;
  void MoveTo(int32_t left, int32_t top) override;
  void ResizeTo(int32_t width, int32_t height) override;
  void SetShown(bool shown) override;
  void BringToTop() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The outer size (limited to 1280 x 1024), the accepted size, the frame's share and the
  // composition aspect, as both size checks compare them.
  struct SizeCheck {
    int w, h, ws, hs, nw, nh;
    float a;
  };
  SizeCheck Sizes() const;
  void AcceptWindowRect();
  void RequestRefit();
  // The size handler's check after a resize.
  void OnSize();
  // The picture's own resize: a new share of the bars above it asks for a re-fit.
  void OnCanvasResize();

  void BuildMenu();
  void BuildToolBar();
  quorra::WrappingBand* AddBand(const char* name, const char* title);
  void AddTool(quorra::WrappingBand* band, int tool, const char* caption, bool checkable);
  void AddReadout(quorra::WrappingBand* band, int tool, const char* name, int width);
  void ShowReadouts();
  void ShowStateLine();

  friend class BufferCanvas;
  // The canvas's paint and mouse handlers.
  void PaintCanvas(QPaintEvent* event);
  void CanvasMouse(int kind, int x, int y, bool leftDown);
  // The canvas's cursor for the current mouse tool at (x, y).
  void ShowMouseCursor(int x, int y);

  // Set by the picture's repaint requests: the next paint only shows the picture.
  std::atomic<bool> m_pictureChanged{false};
  bool m_inRedraw = false;
  // The picture's size: the window less its menu and tool bar.
  QSize CanvasSize() const;
  // The window's size less the picture's at the picture's last resize; invalid until the first.
  QSize m_barShare;

  QMenuBar* m_menuBar = nullptr;
  QWidget* m_barArea = nullptr;
  QLabel* m_stateLine = nullptr;  // the current buffer and the view-only state
  QWidget* m_canvas = nullptr;
  std::map<int, QAction*> m_commands;  // menu items by command id
  std::map<int, QAction*> m_tools;     // tools by id
  std::map<int, QLabel*> m_readouts;   // status read-outs and the prompt by tool id
  std::map<std::string, quorra::WrappingBand*> m_bands;
};

namespace quorra {

// Creates the window (hidden) owned by `owner` and registers it in the window registry, with the
// layout code and the memory picture; null when it cannot be made. The window unregisters itself when destroyed.
CBufferWindowDlg* CreateBufferWindow(QWidget* owner);

}  // namespace quorra
