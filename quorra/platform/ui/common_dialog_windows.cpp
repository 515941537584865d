/*
 * Builds the program's common dialogs in code, sized in dialog units, with texts converted between
 * 8-bit strings and QString at the edges. The input, message and skip windows answer through the
 * result code given to done(), while edits and check box changes reach the caller at once through
 * callbacks. The text window with a lone OK is only hidden and refilled, and the progress window
 * is driven from outside through its accessors and read through abortRequested. Child widgets
 * belong to their Qt parent, so nothing is deleted here.
 */
#include "platform/ui/common_dialog_windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

#include "platform/ansi_text.h"
#include "platform/ui/dialog_units.h"

namespace quorra {

namespace {

// Result of InputRequestWindow::reject, in place of the 0 that QDialog would give.
constexpr int kInputRequestCancel = 27;
// Result of the Skip button, apart from 1 for OK and 2 for Cancel.
constexpr int kSkipResult = 1114;

QPlainTextEdit* ReadOnlyText(QWidget* parent, const char* name, const std::string& text)
{
  auto* box = new QPlainTextEdit(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setReadOnly(true);
  box->setPlainText(AnsiToQString(text));
  return box;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption)
{
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  // Push buttons in a QDialog are auto-default, so the focused one would take Enter. With that
  // off, Enter goes to the button that the window makes its default.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// The result is 1 for OK and kInputRequestCancel otherwise. An empty answerChanged is allowed.
InputRequestWindow::InputRequestWindow(QWidget* parent, const std::string& title, const std::string& prompt,
                                       const std::string& answer, std::function<void(const std::string&)> answerChanged)
    : QDialog(parent), m_answerChanged(std::move(answerChanged))
{
  setWindowTitle(AnsiToQString(title));
  setFixedSize(DialogUnits(236, 73));

  QPlainTextEdit* promptBox = ReadOnlyText(this, "prompt", prompt);
  promptBox->setFixedSize(DialogUnits(172, 55));
  m_answer = new QLineEdit(AnsiToQString(answer), this);
  m_answer->setObjectName(QStringLiteral("answer"));
  // Cuts a longer starting answer to 254 characters. The edit callback is not connected yet, so
  // the caller learns of the cut only with the next edit or OK.
  m_answer->setMaxLength(254);
  QPushButton* ok = Button(this, "ok", QStringLiteral("OK"));
  ok->setDefault(true);
  QPushButton* cancel = Button(this, "cancel", QStringLiteral("CANCEL"));

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(promptBox);
  top->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(m_answer);

  // accept and reject are virtual, so these connections reach the overrides below although they
  // name QDialog's slots.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The caller's answer follows every edit, not only OK.
  connect(m_answer, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (m_answerChanged) m_answerChanged(QStringToAnsi(text));
  });
  // The prompt box was created first and would otherwise come first in the tab order; typing has
  // to land in the answer.
  m_answer->setFocus();
}

// Hands the answer over once more, so that one accepted without an edit is reported too.
void InputRequestWindow::accept()
{
  if (m_answerChanged) m_answerChanged(QStringToAnsi(m_answer->text()));
  done(1);
}

// The Cancel button, Escape and closing the window all end here. Edits already reported are not
// taken back: a caller that wants the old answer must keep its own copy.
void InputRequestWindow::reject()
{
  done(kInputRequestCancel);
}

// Ends with 1 for OK, 2 for Cancel, Escape or closing, and 0 when the countdown runs out. The
// check box reports each toggle at once, whichever way the window ends.
MessageWindow::MessageWindow(QWidget* parent, const MessageDialogContent& content,
                             std::function<void(bool)> checkChanged)
    : QDialog(parent)
{
  setWindowTitle(AnsiToQString(content.caption));
  setFixedSize(DialogUnits(239, 63));

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("icon"));
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  icon->setVisible(content.iconShown);
  QPlainTextEdit* message = ReadOnlyText(this, "message", content.text);
  QPushButton* ok = Button(this, "ok", QStringLiteral("OK"));
  ok->setDefault(true);
  QPushButton* cancel = Button(this, "cancel", QStringLiteral("Cancel"));
  auto* dontShow = new QCheckBox(QStringLiteral("don't show this message again"), this);
  dontShow->setObjectName(QStringLiteral("dontShowAgain"));
  // The three controls show or hide together; without them the window can still end by Escape, its
  // close button or the countdown.
  for (QWidget* control : {static_cast<QWidget*>(ok), static_cast<QWidget*>(cancel), static_cast<QWidget*>(dontShow)})
    control->setVisible(content.controlsShown);

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addWidget(message, 1);
  top->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(dontShow);

  connect(ok, &QPushButton::clicked, this, [this] { done(1); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
  connect(dontShow, &QCheckBox::toggled, this, [checkChanged](bool checked) {
    if (checkChanged) checkChanged(checked);
  });

  // Below one second there is no countdown and the timer never starts. The normal palette is saved
  // before the first tick can invert it.
  if (content.flashSeconds >= 1) {
    m_normalPalette = palette();
    m_countdown.emplace(content.flashSeconds);
    connect(&m_timer, &QTimer::timeout, this, &MessageWindow::OnTick);
    m_timer.start(kFlashTickMs);
  }
}

// Runs only from m_timer, which starts after m_countdown is filled, so the optional needs no check
// here.
void MessageWindow::OnTick()
{
  const FlashCountdown::Tick tick = m_countdown->Step();
  if (tick.close) {
    // Stopped before done(), so that no further tick steps a countdown that has ended.
    m_timer.stop();
    done(0);
    return;
  }
  // A window cannot invert its title bar here; it inverts its own colours instead and asks the
  // desktop to draw attention to it.
  m_inverted = tick.captionInverted;
  // Each tick starts again from the saved palette, not the current one, so swapped colours are
  // never swapped twice and an uninverted tick restores the window exactly.
  QPalette colours = m_normalPalette;
  if (m_inverted) {
    colours.setColor(QPalette::Window, m_normalPalette.color(QPalette::WindowText));
    colours.setColor(QPalette::WindowText, m_normalPalette.color(QPalette::Window));
    QApplication::alert(this);
  }
  setPalette(colours);
}

// OK is always offered; Cancel and Skip depend on the flags. Escape and closing still give 2 when
// Cancel is hidden.
RichTextSkipWindow::RichTextSkipWindow(QWidget* parent, const std::string& title, const std::string& text,
                                       RichTextSkipButtons shown)
    : QDialog(parent)
{
  setWindowTitle(AnsiToQString(title));
  setFixedSize(DialogUnits(310, 103));

  auto* box = new QTextEdit(this);
  box->setObjectName(QStringLiteral("message"));
  box->setReadOnly(true);
  box->setPlainText(AnsiToQString(text));
  QPushButton* ok = Button(this, "ok", QStringLiteral("OK"));
  ok->setDefault(true);
  QPushButton* cancel = Button(this, "cancel", QStringLiteral("Cancel"));
  QPushButton* skip = Button(this, "skip", QStringLiteral("Skip"));
  cancel->setVisible(shown.cancelShown);
  // Disabled as well as hidden, so a button that is not offered cannot be clicked from code
  // either.
  cancel->setEnabled(shown.cancelShown);
  skip->setVisible(shown.skipShown);
  skip->setEnabled(shown.skipShown);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(skip);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(box, 1);
  layout->addLayout(buttons);

  connect(ok, &QPushButton::clicked, this, [this] { done(1); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
  connect(skip, &QPushButton::clicked, this, [this] { done(kSkipResult); });
}

// Built empty; SetContent fills it before each showing. Unlike the fixed windows above, this one
// can be resized by the operator.
RichTextOkWindow::RichTextOkWindow(QWidget* parent) : QDialog(parent)
{
  resize(DialogUnits(310, 103));
  auto* box = new QTextEdit(this);
  box->setObjectName(QStringLiteral("message"));
  box->setReadOnly(true);
  QPushButton* ok = Button(this, "ok", QStringLiteral("OK"));
  ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(box, 1);
  layout->addLayout(buttons);
  // Closing only hides: the window lives for the rest of the run.
  connect(ok, &QPushButton::clicked, this, &QWidget::hide);
}

void RichTextOkWindow::SetContent(const std::string& title, const std::string& text)
{
  setWindowTitle(AnsiToQString(title));
  // Finds the box by the object name set in the constructor. The two names must stay the same,
  // since the result is used without a null check.
  findChild<QTextEdit*>(QStringLiteral("message"))->setPlainText(AnsiToQString(text));
}

ProgressBarWidget::ProgressBarWidget(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("bar"));
  setFixedSize(DialogUnits(190, 10));
}

// The argument is a pixel position from the left edge, not a percentage. The bar is 190 * 6 / 4 =
// 285 pixels wide, so 285 fills it and 142 about half.
void ProgressBarWidget::Fill(int right)
{
  // A step often moves the bar by less than a pixel; the same fill again repaints nothing.
  if (right == m_filled) return;
  m_filled = right;
  repaint();  // at once: the bar moves while the UI thread is busy with the work it shows
}

void ProgressBarWidget::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  painter.fillRect(rect(), QColor(192, 192, 192));
  // Grey is painted over the whole bar first, so a smaller fill than before leaves no green
  // behind.
  if (m_filled > 0) painter.fillRect(QRect(0, 0, m_filled, height()), QColor(0, 255, 0));
}

// The labels start empty and the Abort button hidden; the code that runs the work sets and shows
// them through the accessors.
ProgressWindow::ProgressWindow(QWidget* parent) : QDialog(parent)
{
  setFixedSize(DialogUnits(210, 60));
  m_percent = new QLabel(this);
  m_percent->setObjectName(QStringLiteral("percent"));
  m_percent->setAlignment(Qt::AlignCenter);
  m_bar = new ProgressBarWidget(this);
  m_status = new QLabel(this);
  m_status->setObjectName(QStringLiteral("status"));
  m_status->setAlignment(Qt::AlignCenter);
  QPushButton* abort = Button(this, "abort", QStringLiteral("Abort"));
  abort->hide();
  m_abort = abort;
  // Only raises the flag: the window stays open, and the work must look at abortRequested to stop.
  // Nothing in this class lowers it again.
  connect(abort, &QPushButton::clicked, this, [this] { abortRequested = true; });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_percent);
  layout->addWidget(m_bar, 0, Qt::AlignHCenter);
  layout->addWidget(m_status);
  layout->addWidget(abort, 0, Qt::AlignHCenter);
}

// Escape and closing the window count as an abort too. The flag is set before the window closes,
// so code reacting to the close already sees it.
void ProgressWindow::reject()
{
  abortRequested = true;
  QDialog::reject();
}

}  // namespace quorra
