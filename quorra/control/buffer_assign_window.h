#pragma once
// What the buffer code needs of the Buffer Assignment window. The window registers itself in
// g_bufferAssignDlg when it is created; until then (and in tests without a window) it is null
// and every refresh is skipped.
namespace quorra {

class BufferAssignWindow {
 public:
  virtual ~BufferAssignWindow() = default;
  // Rebuilds the buffer tabs ("#%2i", one per buffer in use) and the group list.
  virtual void FillBufferTabs() = 0;
  // Selects the group entry and the buffer tab of g_currentBuffer.
  virtual void SelectBufferTab() = 0;
  // Refreshes the controls from the current buffer and the live settings.
  virtual void UpdateControls() = 0;
  // Refills the data-source list of the current microscope mode.
  virtual void FillDataSourceList() = 0;
  // Whether a control of the window (by its id, e.g. 1007) is enabled.
  virtual bool IsControlEnabled(int id) const = 0;
};

extern BufferAssignWindow* g_bufferAssignDlg;

}  // namespace quorra
