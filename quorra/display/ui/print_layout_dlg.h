#pragma once
// The modal "PRINTED PAGE LAYOUT" dialog: a scaled preview of the printed page with the image in
// it, which the mouse drags into place, and a bar with the image width, the top and left margins
// in inches, the page size and the commands Center, Maximize, Print... and Print Setup....
#include <cstdint>
#include <map>

#include <QDialog>
#include <QPoint>
#include <QRect>

#include "platform/print_service.h"

class QLineEdit;
class QToolBar;
class QAction;

namespace quorra {

// Tool ids of the dialog's bar.
inline constexpr int kLayoutImageWidthTool = 100;
inline constexpr int kLayoutTopMarginTool = 101;
inline constexpr int kLayoutLeftMarginTool = 102;
inline constexpr int kLayoutPageInfoTool = 103;
inline constexpr int kLayoutCenterTool = 104;
inline constexpr int kLayoutMaximizeTool = 105;
inline constexpr int kLayoutPrintTool = 20008;
inline constexpr int kLayoutPrintSetupTool = 20009;

// The print command that means the entire image window.
inline constexpr int32_t kPrintEntireWindow = 32787;

class PrintLayoutPreview;

}  // namespace quorra

class CPrintLayoutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CPrintLayoutDlg(QWidget* parent = nullptr);
  ~CPrintLayoutDlg() override;

  int32_t m_command = quorra::kPrintEntireWindow;
  QToolBar* m_toolBar = nullptr;
  float m_imageWidth = 6.5f;
  float m_topMargin = 1.0f;
  float m_leftMargin = 1.0f;
  float m_pageHeight = 10.0f;
  float m_pageWidth = 8.0f;
  uint8_t* m_bitmapInfo = nullptr;
  // The shell's print structure that Print... and Print Setup... work on.
  quorra::PrintDialogRecord* m_printDlg = nullptr;

  // Sizes the preview to the page, shows the values and redraws.
  void Preview();
  // The image's rectangle in the preview, from the margins and the width.
  QRect PreviewRect() const;
  // The preview's client size.
  QSize PreviewSize() const;
  QString ToolText(int id) const;

  // The bar's events.
  void OnToolClick(int id);
  void OnTextChange(int id, const QString& text);
  // A field left or finished with Enter: text the field did not take is refused or said, and the
  // field shows the value kept.
  void OnTextFinished(int id);
  // The preview's mouse events, in preview pixels.
  void OnMouseMove(QPoint point, Qt::MouseButtons buttons);
  void OnLButtonUp(QPoint point);

  // Draws the page with the image (and the outline being dragged).
  void PaintPreview(QPainter& dc);

 private:
  void UpdateTexts();
  void SetToolText(int id, const QString& text);
  float* ToolValue(int id);  // the value a text tool edits, or null

  quorra::PrintLayoutPreview* m_preview = nullptr;
  std::map<int, QLineEdit*> m_fields;
  QAction* m_pageInfo = nullptr;
  int m_typingTool = 0;                 // the field being typed in keeps its text as typed
  std::map<int, float> m_beforeTyping;  // each field's value before its typing began
};

namespace quorra {

// The one page-layout dialog of the run, made on first use (owned by the main window when it
// exists).
CPrintLayoutDlg& PrintLayoutDialog();
extern CPrintLayoutDlg* g_printLayoutDlg;

}  // namespace quorra
