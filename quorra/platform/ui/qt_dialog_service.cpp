/*
 * Puts the program's dialog interface on Qt widgets. The Run methods build a window on the stack,
 * owned by the dialog owner, and block in exec() until it closes. The Create methods instead
 * return a view object that holds a modeless window through a QPointer, and destroying the view
 * deletes that window if it still exists. Since the window can vanish before its view, the view
 * methods test the pointer before using it.
 */
#include "platform/ui/qt_dialog_service.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "data/ui/environment_chooser_dlg.h"
#include "platform/ansi_text.h"
#include "platform/ui/common_dialog_windows.h"

namespace quorra {

namespace {

// Null for a null handle as well as for an object that is no widget, so callers that use the
// result must test it.
QWidget* WidgetOf(WindowHandle window)
{
  return qobject_cast<QWidget*>(window);
}

// Deletes a modeless window that is still alive when its owner lets go of it; a window whose
// parent went first, or one outliving the application at exit, is left alone.
template <typename Window>
void DeleteIfAlive(QPointer<Window>& window)
{
  // The QPointer turns null when the window is destroyed elsewhere, which is what prevents a
  // second delete here.
  if (window && QCoreApplication::instance()) delete window.data();
}

// Once the window is gone, Window() returns null, the setters do nothing and IsVisible() is false,
// so the view may outlive its window.
class QtRichTextView : public RichTextView {
 public:
  explicit QtRichTextView(QWidget* parent) : m_window(new RichTextOkWindow(parent)) {}
  ~QtRichTextView() override { DeleteIfAlive(m_window); }

  WindowHandle Window() const override { return m_window.data(); }
  void SetContent(const std::string& title, const std::string& text) override
  {
    if (m_window) m_window->SetContent(title, text);
  }
  void Show(bool show) override
  {
    if (m_window) m_window->setVisible(show);
  }
  bool IsVisible() const override { return m_window && m_window->isVisible(); }

 private:
  QPointer<RichTextOkWindow> m_window;
};

class QtProgressView : public ProgressView {
 public:
  explicit QtProgressView(QWidget* parent) : m_window(new ProgressWindow(parent)) {}
  ~QtProgressView() override { DeleteIfAlive(m_window); }

  WindowHandle Window() const override { return m_window.data(); }
  // A width or height of 0 means the window is gone or the bar has no extent; a caller that scales
  // by it must allow for that.
  int BarWidth() const override { return m_window ? m_window->Bar()->width() : 0; }
  int BarHeight() const override { return m_window ? m_window->Bar()->height() : 0; }
  void SetCaption(const std::string& caption) override
  {
    if (m_window) m_window->setWindowTitle(AnsiToQString(caption));
  }
  void SetStatusText(const std::string& text) override
  {
    if (m_window) m_window->Status()->setText(AnsiToQString(text));
  }
  void SetPercentText(const std::string& text) override
  {
    // Many steps leave the percent as it was: the same text again repaints nothing.
    const QString shown = AnsiToQString(text);
    // Compared after conversion, against what the label holds now, so no separate copy of the last
    // text has to be kept in step.
    if (!m_window || m_window->Percent()->text() == shown) return;
    m_window->Percent()->setText(shown);
    // repaint() draws at once, where setText alone would wait for the event loop that a busy
    // caller may not be running.
    m_window->Percent()->repaint();
  }
  void FillBar(int right) override
  {
    if (m_window) m_window->Bar()->Fill(right);
  }
  void Show(bool show) override
  {
    if (m_window) m_window->setVisible(show);
  }
  bool IsVisible() const override { return m_window && m_window->isVisible(); }
  void ShowAbort(bool show) override
  {
    if (!m_window) return;
    // Cleared on hiding as well as on showing, so read AbortRequested() before calling this, or a
    // pending request is lost.
    m_window->abortRequested = false;
    m_window->Abort()->setVisible(show);
  }
  // A destroyed window counts as an abort, so a loop that polls this stops instead of working on
  // with no way left to cancel it.
  bool AbortRequested() const override { return !m_window || m_window->abortRequested; }

 private:
  QPointer<ProgressWindow> m_window;
};

}  // namespace

int QtDialogService::RunInputRequest(const std::string& title, const std::string& prompt, const std::string& answer,
                                     const std::function<void(const std::string&)>& answerChanged)
{
  InputRequestWindow window(m_owner, title, prompt, answer, answerChanged);
  return window.exec();
}

int QtDialogService::RunMessageDialog(const MessageDialogContent& content,
                                      const std::function<void(bool)>& checkChanged)
{
  MessageWindow window(m_owner, content, checkChanged);
  return window.exec();
}

int QtDialogService::RunRichTextSkip(const std::string& title, const std::string& text, RichTextSkipButtons buttons)
{
  RichTextSkipWindow window(m_owner, title, text, buttons);
  return window.exec();
}

// The result of exec() is dropped, so the caller can learn the outcome only through `chooser`,
// which must outlive the call.
void QtDialogService::RunListChooser(ListChooser& chooser)
{
  CEnvironmentChooserDlg window(chooser, m_owner);
  window.exec();
}

// The caller owns the view and has to keep it for as long as the window should stay up.
std::unique_ptr<RichTextView> QtDialogService::CreateRichTextOk(WindowHandle parent)
{
  return std::make_unique<QtRichTextView>(WidgetOf(parent));
}

std::unique_ptr<ProgressView> QtDialogService::CreateProgress(WindowHandle parent)
{
  return std::make_unique<QtProgressView>(WidgetOf(parent));
}

void QtDialogService::Beep()
{
  QApplication::beep();
}

// Qt disables a widget's children along with it; on enabling, children that were disabled
// explicitly stay so.
void QtDialogService::EnableWindow(WindowHandle window, bool enable)
{
  if (QWidget* widget = WidgetOf(window)) widget->setEnabled(enable);
}

bool QtDialogService::IsWindowVisible(WindowHandle window) const
{
  QWidget* widget = WidgetOf(window);
  // Qt reports a shown widget as not visible while an ancestor is hidden, yet as visible when
  // other windows merely cover it.
  return widget && widget->isVisible();
}

}  // namespace quorra
