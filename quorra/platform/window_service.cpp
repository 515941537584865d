/*
 * Routes window calls to the installed back-end or, with none installed, to a single
 * TestWindowService built on first use. That back-end works through two maps: handles_ gives each
 * pair of dialog and id a QObject of its own as handle, and controls_ keeps the recorded state
 * under that handle. Setters skip a handle without a record, so a test adds its controls before
 * the code it exercises touches them.
 */
#include "platform/window_service.h"

namespace quorra {
namespace {

WindowService* g_windowService = nullptr;

WindowService& BuiltInWindowService()
{
  static TestWindowService service;
  return service;
}

}  // namespace

TestControl& TestWindowService::AddControl(WindowHandle dialog, int id, QSize surfaceSize)
{
  // Adding the same pair again finds the same handle and record, so earlier state survives.
  auto& handle = handles_[{dialog, id}];
  if (!handle) handle = std::make_unique<QObject>();
  return AddWindow(handle.get(), surfaceSize);
}

TestControl& TestWindowService::AddWindow(WindowHandle window, QSize surfaceSize)
{
  TestControl& control = controls_[window];
  // The default QSize() is invalid and leaves the surface null, which Surface reports as nullptr.
  if (surfaceSize.isValid()) {
    control.surface = QImage(surfaceSize, QImage::Format_RGB32);
    control.surface.fill(Qt::white);
  }
  // The reference stays valid while more controls are added, since std::map does not move its
  // elements.
  return control;
}

TestControl* TestWindowService::Find(WindowHandle window)
{
  const auto it = controls_.find(window);
  return it == controls_.end() ? nullptr : &it->second;
}

WindowHandle TestWindowService::Control(WindowHandle dialog, int id)
{
  const auto it = handles_.find({dialog, id});
  return it == handles_.end() ? nullptr : it->second.get();
}

void TestWindowService::SetText(WindowHandle window, const std::string& text)
{
  if (TestControl* c = Find(window)) c->text = text;
}

void TestWindowService::Show(WindowHandle window, bool show)
{
  if (TestControl* c = Find(window)) c->shown = show;
}

bool TestWindowService::IsVisible(WindowHandle window)
{
  // A dialog the test did not record stands for one on screen.
  const TestControl* c = Find(window);
  return c ? c->shown : window != nullptr;
}

void TestWindowService::Enable(WindowHandle window, bool enable)
{
  if (TestControl* c = Find(window)) c->enabled = enable;
}

void TestWindowService::SetScrollRange(WindowHandle window, int minimum, int maximum)
{
  if (TestControl* c = Find(window)) {
    c->scrollMin = minimum;
    c->scrollMax = maximum;
  }
}

void TestWindowService::SetScrollPos(WindowHandle window, int position)
{
  if (TestControl* c = Find(window)) c->scrollPos = position;
}

QRect TestWindowService::Geometry(WindowHandle window)
{
  TestControl* c = Find(window);
  return c ? c->geometry : QRect();
}

QImage* TestWindowService::Surface(WindowHandle window)
{
  TestControl* c = Find(window);
  return c && !c->surface.isNull() ? &c->surface : nullptr;
}

void TestWindowService::SurfaceChanged(WindowHandle window)
{
  if (TestControl* c = Find(window)) ++c->repaints;
}

void InstallWindowService(WindowService* service)
{
  // Ownership stays with the caller, so the service must outlive its installation.
  g_windowService = service;
}

WindowService& CurrentWindowService()
{
  return g_windowService ? *g_windowService : BuiltInWindowService();
}

// Saves the earlier pointer, null included, before replacing it; nested scopes must therefore end
// in reverse order.
ScopedWindowService::ScopedWindowService(WindowService& service) : previous_(g_windowService)
{
  InstallWindowService(&service);
}

ScopedWindowService::~ScopedWindowService()
{
  InstallWindowService(previous_);
}

}  // namespace quorra
