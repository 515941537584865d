#pragma once
// How the GUI-free code reaches windows and dialog controls: find a control by its id, set its
// text, show, enable and scroll it, and draw on the pixel map it shows. The program installs the
// Qt back-end; tests use a TestWindowService whose controls are plain records with a QImage each.
// Texts are Windows-1252. UI thread only.
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <QImage>
#include <QObject>

#include "platform/window_handle.h"

namespace quorra {

class WindowService {
 public:
  virtual ~WindowService() = default;
  // The control `id` of a dialog, or nullptr when the dialog has no such control.
  virtual WindowHandle Control(WindowHandle dialog, int id) = 0;
  virtual void SetText(WindowHandle window, const std::string& text) = 0;
  virtual void Show(WindowHandle window, bool show) = 0;
  // Whether the window is on screen (for the test back-end: not hidden by Show).
  virtual bool IsVisible(WindowHandle window) = 0;
  virtual void Enable(WindowHandle window, bool enable) = 0;
  virtual void SetScrollRange(WindowHandle window, int minimum, int maximum) = 0;
  virtual void SetScrollPos(WindowHandle window, int position) = 0;
  // The window's client rectangle in the client coordinates of its parent.
  virtual QRect Geometry(WindowHandle window) = 0;
  // The pixels of the window's client area, or nullptr when it shows none; drawing on them is
  // followed by SurfaceChanged, which has the window repainted.
  virtual QImage* Surface(WindowHandle window) = 0;
  virtual void SurfaceChanged(WindowHandle window) = 0;
};

// A recorded control of the test back-end.
struct TestControl {
  std::string text;
  bool shown = true;
  bool enabled = true;
  int scrollMin = 0;
  int scrollMax = 0;
  int scrollPos = 0;
  int repaints = 0;
  QRect geometry;  // in the dialog's client coordinates
  QImage surface;  // null for controls that show no pixels
};

class TestWindowService : public WindowService {
 public:
  // Adds control `id` to `dialog` (any QObject the test owns); with a size, it gets a white
  // pixel map of that client size.
  TestControl& AddControl(WindowHandle dialog, int id, QSize surfaceSize = QSize());
  // A window of its own (not a dialog control) with a pixel map.
  TestControl& AddWindow(WindowHandle window, QSize surfaceSize);
  TestControl* Find(WindowHandle window);
  TestControl* Find(WindowHandle dialog, int id) { return Find(Control(dialog, id)); }

  WindowHandle Control(WindowHandle dialog, int id) override;
  void SetText(WindowHandle window, const std::string& text) override;
  void Show(WindowHandle window, bool show) override;
  bool IsVisible(WindowHandle window) override;
  void Enable(WindowHandle window, bool enable) override;
  void SetScrollRange(WindowHandle window, int minimum, int maximum) override;
  void SetScrollPos(WindowHandle window, int position) override;
  QRect Geometry(WindowHandle window) override;
  QImage* Surface(WindowHandle window) override;
  void SurfaceChanged(WindowHandle window) override;

 private:
  std::map<std::pair<WindowHandle, int>, std::unique_ptr<QObject>> handles_;
  std::map<WindowHandle, TestControl> controls_;
};

// The installed service; nullptr restores the built-in back-end (a TestWindowService).
void InstallWindowService(WindowService* service);
WindowService& CurrentWindowService();

class ScopedWindowService {
 public:
  explicit ScopedWindowService(WindowService& service);
  ~ScopedWindowService();
  ScopedWindowService(const ScopedWindowService&) = delete;
  ScopedWindowService& operator=(const ScopedWindowService&) = delete;

 private:
  WindowService* previous_;
};

}  // namespace quorra
