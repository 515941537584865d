/*
 * Shows the stored comment text in a plain-text box and writes each edit straight back, converting
 * between the box's form and the stored form in both directions. A change made elsewhere comes in
 * through OnCommentsChanged, while m_storing marks the window's own writes. Printing is a free
 * function that works on the text box it is given and paginates a scratch document.
 * ShowCommentsWindow finds the window through the registry, so CreateCommentsWindow has to run
 * first.
 */
#include "data/ui/comments_window.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include "data/comments.h"
#include "data/comments_text.h"
#include "platform/ansi_text.h"
#include "platform/app_windows.h"
#include "platform/framework_calls.h"
#include "platform/message_boxes.h"
#include "platform/print_service.h"
#include "platform/ui/bounded_text_box.h"
#include "platform/ui/dialog_units.h"
#include "platform/window_registry.h"

namespace quorra {

CCommentsDlg::CCommentsDlg(QWidget* parent)
    : QWidget(parent, Qt::Tool), m_menu(new QMenuBar(this)), m_box(new QTextEdit(this))
{
  setWindowTitle("Comments (Saved with data file)");
  QMenu* edit = m_menu->addMenu("Edit");
  edit->addAction("Print...", this, &CCommentsDlg::OnPrint);
  edit->addAction("Copy", this, &CCommentsDlg::OnCopy);
  m_box->setObjectName("ctl1027");
  m_box->setAcceptRichText(false);
  m_box->setTabChangesFocus(false);
  m_box->installEventFilter(this);
  resize(DialogUnits(186, 95) + QSize(0, m_menu->sizeHint().height()));
  m_menu->setGeometry(0, 0, width(), m_menu->sizeHint().height());
  m_box->setGeometry(0, m_menu->sizeHint().height(), DialogUnitsX(185), DialogUnitsY(94));
  ShowStoredText();
  BoundTextBox(m_box, kMaxCommentLength);
  connect(m_box, &QTextEdit::textChanged, this, [this] {
    // While this is set, OnCommentsChanged leaves the box alone. Refilling it in the middle of
    // typing would reset the cursor and the undo history.
    m_storing = true;
    SetCommentsText(CommentTextFromBox(QStringToAnsi(m_box->toPlainText())));
    SetCommentsTypedSinceFile(true);
    m_storing = false;
  });
}

void CCommentsDlg::OnCommentsChanged()
{
  // Its own edits are already in the box.
  if (!m_storing) ShowStoredText();
}

void CCommentsDlg::ShowStoredText()
{
  // Without the blocker, filling the box would fire textChanged, store the text again and mark it
  // as typed by the operator.
  const QSignalBlocker blocker(m_box);
  m_box->setPlainText(AnsiToQString(CommentTextForBox(CommentsText())));
}

bool CCommentsDlg::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == m_box && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter and Tab belong to the text, never to the window (closing it, moving the focus).
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      m_box->textCursor().insertText("\n");
      // True ends the key's handling here; otherwise the box would insert a second line break of
      // its own.
      return true;
    }
    if (key->key() == Qt::Key_Tab) {
      m_box->textCursor().insertText("\t");
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CCommentsDlg::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  const int menuHeight = m_menu->sizeHint().height();
  m_menu->setGeometry(0, 0, width(), menuHeight);
  // Only the size changes, since the box already sits below the menu: a window 300 high with a
  // menu of 20 gives it 280.
  if (CommentBoxFollowsSize(isVisible(), width(), height())) m_box->resize(width(), height() - menuHeight);
}

void CCommentsDlg::OnCopy()
{
  // Takes the whole stored text, whatever is selected in the box.
  CopyTextToClipboard(CommentsText().c_str(), MainFrameWindow());
}

void CCommentsDlg::OnPrint()
{
  PrintTextBox(this, m_box);
}

void PrintTextBox(QWidget* owner, QTextEdit* box)
{
  PrintDialogRecord record;
  record.owner = owner;
  if (!CurrentPrintService().RunPrintDialog(record) || !record.device) return;
  PrintDevice& device = *record.device;
  if (!device.StartDocument("script")) {
    ShowStopMessage(owner, PrintStartFailureText("Unable to start print job", &device).c_str());
    return;
  }
  const QTextCursor cursor = box->textCursor();
  // A separate document keeps the page size and the printer's metrics away from the box's own
  // layout.
  QTextDocument document;
  document.setDefaultFont(box->font());
  document.setPlainText(cursor.hasSelection() ? cursor.selection().toPlainText() : box->toPlainText());
  const QSizeF page(device.Width(), device.Height());
  for (int p = 0; device.StartPage(); ++p) {
    QPainter* painter = device.Painter();
    // The layout needs the printer's font metrics, and the painter is taken only once a page has
    // started, so pagination is set up on the first page.
    if (p == 0) {
      document.documentLayout()->setPaintDevice(painter->device());
      document.setPageSize(page);
    }
    painter->save();
    // Brings page p's strip of the document to the top of the sheet: with a page height of 1000
    // and p = 2, the strip from 2000 to 3000 is drawn at 0 to 1000.
    painter->translate(0, -p * page.height());
    document.drawContents(painter, QRectF(0, p * page.height(), page.width(), page.height()));
    painter->restore();
    device.EndPage();
    // Tested after the page is drawn, so an empty text still prints one page, and three pages end
    // after p = 2.
    if (p + 1 >= document.pageCount()) break;
  }
  device.EndDocument();
}

CCommentsDlg* CreateCommentsWindow(QWidget* parent)
{
  auto* window = new CCommentsDlg(parent);
  RegisterWindow(WindowId::Comments, window);
  return window;
}

void ShowCommentsWindow()
{
  auto* window = qobject_cast<QWidget*>(RegisteredWindow(WindowId::Comments));
  if (!window) return;
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace quorra
