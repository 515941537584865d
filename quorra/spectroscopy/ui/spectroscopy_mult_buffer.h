#pragma once
// The page "Spectroscopy Buffers A to Y" of a viewer: the curves of buffers A to Y of the viewer's
// page as small plots, each with its overlay colour patch. A click in a plot makes that buffer
// current, a click on a patch switches its overlay, a double click chooses its overlay colour.
#include <QImage>
#include <QWidget>

class QPainter;

#include "spectroscopy/buffer_matrix.h"

namespace quorra {

class CSpectMultBuffer : public QWidget {
  Q_OBJECT

 public:
  // `slot` is the viewer slot (0 to 31) whose page is shown.
  explicit CSpectMultBuffer(int slot, QWidget* parent = nullptr);
  int Slot() const { return m_slot; }
  // The matrix as it is drawn now: cut from the plot frame of the viewer's "X vs. Y" page, or
  // from the full layout's frame while that page has none.
  void CurrentMatrix(BufferMatrix& matrix) const;
  // Asks for room for the rows of buffers A to Y and the hint under them; the small plots grow less
  // tall where the viewer is too low for them.
  void FollowPlotFrame();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // A click or a chosen colour handled by the page, then the page and this matrix redrawn.
  void Click(int x, int y, int setColour, unsigned colour);
  void FitToMatrix(const BufferMatrix& matrix);
  // The page's height for the matrix and the hint under its last row, where the hint starts, and
  // the height the page is shown in (0 when not in a scroll area).
  int NeededHeight(const BufferMatrix& matrix) const;
  static int HintTop(const BufferMatrix& matrix);
  int RoomHeight() const;
  // The matrix, the patches' colours read back as they are drawn.
  void PaintMatrix(QPainter& dc);
  void RenderShown();
  // The colour (0x00BBGGRR) last shown at a pixel, -1 outside the picture.
  int64_t ShownPixel(int x, int y) const;

  int m_slot;
  QImage m_shown;
};

// The colour legend left of the "X vs. Y" plots: a cell in its overlay colour for every buffer A
// to Z, labelled with the buffer's letter. The page shows it while previous buffers are overlaid.
class CBufferColorStrip : public QWidget {
 public:
  CBufferColorStrip(const int32_t (&colors)[kSpectroscopyLetters], QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const int32_t (&m_colors)[kSpectroscopyLetters];
};

// The colour dialog for a buffer's overlay colour: it opens on `start` (0x00BBGGRR; a negative
// value presets no colour), allows any colour and offers `custom`'s colours of buffers A to P as
// its custom colours. The chosen colour as 0x00BBGGRR, or -1 when cancelled.
int64_t AskOverlayColor(const int32_t (&custom)[kSpectroscopyLetters], int64_t start, QWidget* parent);

// The page of a viewer slot's multi-buffer page in a scroll area, as the sheet holds it.
QWidget* ScrolledMultBufferPage(CSpectMultBuffer* page, QWidget* parent);

// Redraws the multi-buffer page of the viewer slot while it is visible (after each stored point
// and each completed sweep).
void RedrawBufferMatrix(int slot);

}  // namespace quorra
