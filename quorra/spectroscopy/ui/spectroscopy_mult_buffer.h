#pragma once
// The page "Spectroscopy Buffers A to Y" of a viewer: the curves of buffers A to Y of the viewer's
// page as small plots, each with its overlay colour patch. A click in a plot makes that buffer
// current, a click on a patch switches its overlay, a double click chooses its overlay colour.
#include <QWidget>

namespace quorra {

class CSpectMultBuffer : public QWidget {
  Q_OBJECT

 public:
  // `slot` is the viewer slot (0 to 31) whose page is shown.
  explicit CSpectMultBuffer(int slot, QWidget* parent = nullptr);
  int Slot() const { return m_slot; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // A click or a chosen colour handled by the page, then the page and this matrix redrawn.
  void Click(int x, int y, int setColour, unsigned colour);

  int m_slot;
};

// Redraws the multi-buffer page of the viewer slot while it is visible (after each stored point
// and each completed sweep).
void RedrawBufferMatrix(int slot);

}  // namespace quorra
