#include "app/ui/desktop_windows.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "display/services.h"
#include "platform/window_registry.h"
#include "scripting/services.h"
#include "scripting/ui/script_editor_dlg.h"

namespace quorra {

CompositionRect ScreenRectOf(const QWidget* window)
{
  const QRect r = window->frameGeometry();
  return CompositionRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void ResizeFrameTo(QWidget* window, int32_t width, int32_t height)
{
  // A window never shown reports no frame around it; its native window, made now if need be,
  // knows the frame the platform gives it, so that once shown it is as large as asked.
  QMargins frame(0, 0, 0, 0);
  if (window->isWindow()) {
    if (!window->testAttribute(Qt::WA_WState_Created)) window->winId();
    if (const QWindow* handle = window->windowHandle()) frame = handle->frameMargins();
  }
  const int frameWidth = std::max(frame.left() + frame.right(), window->frameGeometry().width() - window->width());
  const int frameHeight = std::max(frame.top() + frame.bottom(), window->frameGeometry().height() - window->height());
  window->resize(std::max(1, width - frameWidth), std::max(1, height - frameHeight));
}

namespace {

// The registered window of a slot, looked up at each use, so that a window made again is found.
class PlacedWindow : public LayoutWindow {
 public:
  PlacedWindow(int slot, WindowId id) : slot_(slot), id_(id) {}
  QWidget* Window() const { return qobject_cast<QWidget*>(RegisteredWindow(id_)); }

  CompositionRect ScreenRect() const override
  {
    const QWidget* w = Window();
    return w ? ScreenRectOf(w) : CompositionRect{};
  }
  CompositionRect ClientRect() const override
  {
    const QWidget* w = Window();
    return w ? CompositionRect{0, 0, w->width(), w->height()} : CompositionRect{};
  }
  bool IsVisible() const override
  {
    const QWidget* w = Window();
    return w && w->isVisible();
  }
  void MoveTo(int32_t left, int32_t top) override
  {
    if (QWidget* w = Window()) w->move(left, top);
  }
  void ResizeTo(int32_t width, int32_t height) override
  {
    QWidget* w = Window();
    if (!w) return;
    ResizeFrameTo(w, width, height);
    // A hidden editor's text fills the window it was given before it is ever shown.
    if (auto* editor = qobject_cast<CScriptEditorDlg*>(w);
        editor && !editor->isVisible() && editor->width() > 80 && editor->height() > 80)
      editor->FitTextToWindow();
  }
  void SetShown(bool shown) override
  {
    if (QWidget* w = Window()) w->setVisible(shown);
  }
  void BringToTop() override
  {
    if (QWidget* w = Window()) w->raise();
  }
  // The script editor shown from a slot shows its current script; Buffer Info shows the buffers.
  void AfterRestore(int32_t shownFlag) override
  {
    if (slot_ == kScriptEditorSlot && shownFlag == kShownFlag)
      scripting().LoadScript();
    else if (slot_ == kBufferInfoSlot && IsShownFlag(shownFlag))
      display().RefreshBufferInfo();
  }

 private:
  int slot_;
  WindowId id_;
};

CompositionRect AvailableRectOf(const QScreen* screen)
{
  const QRect r = screen ? screen->availableGeometry() : QRect();
  return CompositionRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The room for the other windows on a screen: its available area below the main window's menu and
// tool rows when the main window stands at its top, so that the status field, Enable and the window
// tools stay in view above them.
CompositionRect RoomBelowMainRows(const QScreen* screen)
{
  CompositionRect room = AvailableRectOf(screen);
  const auto* main = qobject_cast<QMainWindow*>(RegisteredWindow(WindowId::MainFrame));
  if (main && main->isVisible() && !main->isMinimized() && main->centralWidget()) {
    const QRect frame = main->frameGeometry();
    const int barsBottom = main->centralWidget()->mapToGlobal(QPoint(0, 0)).y();
    if (frame.top() <= room.top + 1 && frame.left() < room.right && frame.right() >= room.left &&
        barsBottom > room.top && barsBottom < room.bottom)
      room.top = barsBottom;
  }
  return room;
}

// One window as the desktop layout sees it, for the time of one fit.
class ShownWindow : public LayoutWindow {
 public:
  explicit ShownWindow(QWidget* window) : w_(window) {}
  CompositionRect ScreenRect() const override { return ScreenRectOf(w_); }
  CompositionRect ClientRect() const override { return CompositionRect{0, 0, w_->width(), w_->height()}; }
  bool IsVisible() const override { return w_->isVisible(); }
  void MoveTo(int32_t left, int32_t top) override { w_->move(left, top); }
  void ResizeTo(int32_t width, int32_t height) override { ResizeFrameTo(w_, width, height); }
  void SetShown(bool shown) override { w_->setVisible(shown); }

 private:
  QWidget* w_;
};

// Fits every window that is shown, on the screen that holds its centre, and again whenever a shown
// window changes its size: a window often grows after it is shown, when what it shows first is
// filled in (the spectroscopy page lays out its profile's fields on its first show).
class ShownWindowFitter;
ShownWindowFitter* g_shownWindowFitter = nullptr;

class ShownWindowFitter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    const bool shown = event->type() == QEvent::Show;
    if ((shown || event->type() == QEvent::Resize) && watched->isWidgetType() && !fitting_) {
      auto* window = static_cast<QWidget*>(watched);
      if (shown && window->isWindow() && qobject_cast<QDialog*>(window) && !window->testAttribute(Qt::WA_Moved)) {
        // A dialog not placed yet centres itself after this filter has seen it shown: moving
        // it now would keep it at the corner it starts in. It is fitted once it has.
        QTimer::singleShot(0, window, [window] {
          if (g_shownWindowFitter && window->isVisible()) KeepWindowOnScreen(window);
        });
        return false;
      }
      if (window->isWindow() && (shown || window->isVisible())) {
        // The fit's own resizing and moving must not start another fit.
        fitting_ = true;
        KeepWindowOnScreen(window);
        fitting_ = false;
      }
    }
    return false;
  }

 private:
  bool fitting_ = false;
};

class ScreenDesktop : public LayoutDesktop {
 public:
  // The available screen below the main window's menu and tool rows: the status field, Enable and
  // the window tools stay in view above the tool windows.
  CompositionRect DesktopRect() const override { return RoomBelowMainRows(QGuiApplication::primaryScreen()); }
  bool MainWindowMinimised() const override
  {
    const auto* main = qobject_cast<QWidget*>(RegisteredWindow(WindowId::MainFrame));
    return main && main->isMinimized();
  }
};

}  // namespace

bool KeepWindowOnScreen(QWidget* window)
{
  if (!window || !window->isWindow() || window->isMaximized() || window->isFullScreen()) return false;
  switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
      return false;
    default:
      break;
  }
  const QScreen* screen = QGuiApplication::screenAt(window->frameGeometry().center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return false;
  ShownWindow shown(window);
  const bool main = window == RegisteredWindow(WindowId::MainFrame);
  return FitWindowOnDesktop(main ? AvailableRectOf(screen) : RoomBelowMainRows(screen), &shown) != 0;
}

void KeepShownWindowsOnScreen(bool keep)
{
  if (keep && !g_shownWindowFitter) {
    g_shownWindowFitter = new ShownWindowFitter;
    qApp->installEventFilter(g_shownWindowFitter);
  } else if (!keep && g_shownWindowFitter) {
    qApp->removeEventFilter(g_shownWindowFitter);
    delete std::exchange(g_shownWindowFitter, nullptr);
  }
}

QSize DesktopSize()
{
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size() : QSize(1280, 1024);
}

void JoinDesktopLayout()
{
  static const std::pair<int, WindowId> kSlots[] = {
      {0, WindowId::ServoControlFrame},
      {1, WindowId::ScanControlFrame},
      {3, WindowId::SignalMonitor},
      {4, WindowId::DataBuffers},
      {5, WindowId::RenderingFrame},
      {7, WindowId::FilterToolbox},
      {8, WindowId::ColorEditor},
      {9, WindowId::LayoutEditor},
      {10, WindowId::BufferAssignment},
      {11, WindowId::BufferInfo},
      {12, WindowId::BitmapView},
      {13, WindowId::CrossSection},
      {14, WindowId::Comments},
      {15, WindowId::PointSpectroscopyViewer},
      {19, WindowId::AuxIo},
      {20, WindowId::EcViewer},
      {23, WindowId::AcMode},
      {24, WindowId::ScriptEditor},
  };
  static PlacedWindow* placed[kDesktopSlotCount] = {};
  for (const auto& [slot, id] : kSlots) {
    if (g_layoutWindows[slot] || !qobject_cast<QWidget*>(RegisteredWindow(id))) continue;
    if (!placed[slot]) placed[slot] = new PlacedWindow(slot, id);
    g_layoutWindows[slot] = placed[slot];
  }
  static ScreenDesktop desktop;
  g_layoutDesktop = &desktop;
}

}  // namespace quorra
