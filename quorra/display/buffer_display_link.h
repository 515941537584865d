#pragma once
// What the buffer code needs of the Data Buffers window and the Data Rendering frame. The image
// display registers itself in g_bufferDisplay when its windows exist; null means no display (and
// every refresh is skipped).
namespace quorra {

class BufferDisplayLink {
 public:
  virtual ~BufferDisplayLink() = default;
  // Redraws the current buffer's tile without background and without the other tiles.
  virtual void RedrawCurrentBuffer() = 0;
  // Fills the caption strip above the current buffer's tile with the background colour.
  virtual void ClearCurrentCaptionStrip() = 0;
  // Forgets the 3-D view's cached drawing state.
  virtual void Clear3DViewCache() = 0;
  // Refreshes the "Signal Levels" and "Optimizing" pages when they are visible.
  virtual void RefreshSignalPages() = 0;
  // Pages of the Data Rendering frame's sheet, by caption; false/ignored while the frame is missing.
  virtual bool HasRenderingPage(const char* caption) const = 0;
  virtual void AddRenderingPage(const char* caption) = 0;
  virtual void RemoveRenderingPage(const char* caption) = 0;
  virtual void ActivateRenderingPage(int index) = 0;
  // Levels a buffer's samples in place line by line with a polynomial of the given order (the
  // open commands' levelling of buffers rendered with line fits).
  virtual void LevelLines(int buffer, int order) = 0;
  // Puts a data-file path first among the Data Buffers window's four recent files.
  virtual void AddRecentFile(const char* path) = 0;
  // The Data Buffers window's tool bar, a command of its menu by caption (grayed when disabled)
  // and its four recent-file entries.
  virtual void EnableToolBar(bool enable) = 0;
  virtual void EnableMenuCommand(const char* caption, bool enable) = 0;
  virtual void EnableRecentFiles(bool enable) = 0;
  // Unit text of a buffer's input channel (for data other than height data).
  virtual void GetBufferUnitsByIndex(int buffer, float& factor, char* unit) = 0;
};

extern BufferDisplayLink* g_bufferDisplay;

}  // namespace quorra
