#pragma once
// Window work that the acquisition side asks of the windows that own it (scan, servo and approach
// pages, the Data Buffers window, the signal monitor, the main tool bar, the settings code). Each
// window installs its entry when it is created; an empty entry means the window does not exist,
// and the work is skipped as the program skips work for a window that is not there. Entries are
// called on the user-interface thread only: the pump queues its calls there.
#include <cstdint>
#include <functional>
#include <utility>

namespace quorra {

struct ControlWindowHooks {
  // 500 ms timer.
  std::function<void()> fitCompositionsToWindow;
  std::function<void(int buffer, int a, int b)> redrawBufferWindow;
  std::function<void()> removeIcons;
  std::function<void(int buffer, float dx, float dy)> moveScanArea;
  std::function<void()> advanceScanFrame;
  std::function<void(int tick)> processDeferredAction;
  std::function<bool(int buffer)> hasGridSpectroscopy;
  std::function<void(int buffer)> drawStoredPoints;
  std::function<void(int buffer)> drawSignalHistogram;
  std::function<void(bool blink)> scriptWatch;
  std::function<bool()> takeEditedFlags;  // true when any page was edited; clears the flags
  std::function<void()> refreshBufferInfo;
  std::function<bool()> servoOn;
  std::function<bool()> changedBufferDiffers;  // a changed buffer's scan parameters differ
  std::function<void()> updateStatusBar;
  std::function<void()> updateEnableTool;
  std::function<void()> redrawScanArea;
  std::function<bool()> printPendingWindow;  // true when a window was waiting and was printed
  std::function<void(int32_t line, int32_t tipX, int32_t tipY, int32_t liveLine)> drawIcons;
  std::function<void(bool blink)> crossSectionPoints;
  std::function<bool()> auxIoVisible;
  std::function<void(int control, double value)> setAuxIoDisplay;

  // Approach and servo events.
  std::function<void()> esdReapply;
  std::function<void()> showScanPage;
  std::function<void()> motorPageClearMove;
  std::function<void(int mode)> startScan;
  std::function<void()> motorPageHighVoltageOff;
  std::function<void()> approachPagesShowState;
  std::function<void()> servoPageRefresh;
};

ControlWindowHooks& ControlHooks();

// Calls an entry when it is installed; gives `fallback` otherwise.
template <typename R, typename... A, typename... Args>
R CallHook(const std::function<R(A...)>& hook, R fallback, Args&&... args) {
  return hook ? hook(std::forward<Args>(args)...) : fallback;
}
template <typename... A, typename... Args>
void CallHook(const std::function<void(A...)>& hook, Args&&... args) {
  if (hook) hook(std::forward<Args>(args)...);
}

}  // namespace quorra
