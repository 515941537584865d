#pragma once
// The modeless progress bar. Callers create it once, set its caption and status text, and move
// the bar in pixels with SetPos, SetRange, SetStep and StepIt; then hide it. SetRange and SetPos do
// not redraw: only StepIt and a repaint fill the bar. Called from another thread, every change is
// posted to the UI thread and done there in order; Create does nothing there.
#include <cstdint>
#include <memory>

#include "platform/dialog_service.h"
#include "platform/window_handle.h"

namespace quorra {

class CProgressDlg {
 public:
  // Creates the window once (later calls do nothing) and starts at position 0, step 1 pixel.
  void Create(WindowHandle parent);
  bool IsCreated() const { return m_view != nullptr; }
  WindowHandle Window() const;

  void SetWindowText(const char* caption);
  void SetStatusText(const char* text);
  void ShowWindow(bool show);
  bool IsVisible() const;

  void SetPos(float pixels);
  void SetStep(float pixels);
  // upper - lower calls of StepIt fill the bar. Equal bounds leave the step as it is.
  void SetRange(int32_t lower, int32_t upper);
  // Fills the bar to position + step, advances the position and shows the percentage.
  void StepIt();
  // What a repaint does: fills the bar from its left edge to the current position.
  void Paint();

  float Position() const { return m_position; }
  float Step() const { return m_step; }
  int32_t BarHeight() const { return m_barHeight; }
  float PercentPerPixel() const { return m_percentPerPixel; }

 private:
  std::unique_ptr<ProgressView> m_view;
  float m_position = 0.0f;
  float m_step = 1.0f;
  int32_t m_barHeight = 0;
  float m_percentPerPixel = 0.0f;  // 100 / bar width
};

extern CProgressDlg g_progressDlg;

}  // namespace quorra
