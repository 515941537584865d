/*
 * Hosts the AC-mode controller and its session in one tool window and gives the session the timer,
 * progress display and pauses a host must offer. A change reported by the controller starts a poll
 * timer, whose ticks run the controller and repaint the panel until nothing more is due. A second
 * timer, started and stopped through the host calls, passes its ticks to the session. The panel
 * reads controller and session afresh at each paint and keeps no copy. Closing only hides the
 * window, so controller, session and timers go on.
 */
#include "control/ui/ac_mode_window.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "app/progress_dlg.h"
#include "app/ui/main_frame.h"
#include "platform/app_windows.h"
#include "platform/cformat.h"
#include "platform/ui/edit_mark.h"
#include "platform/window_registry.h"

namespace quorra {

namespace {

// The controller's own panel: its settings as the controller holds them and the amplitude of the
// last sweep over frequency.
class AcModePanel : public QWidget {
 public:
  // Both arguments are kept as references, so the panel must not be painted once the controller or
  // the session is gone.
  AcModePanel(SimulatedAcModeController& controller, const AcModeSession& session, QWidget* parent)
      : QWidget(parent), m_controller(controller), m_session(session)
  {
    setObjectName(QStringLiteral("1614"));
    setAccessibleName(QStringLiteral("AC-mode controller"));
    setMinimumSize(420, 260);
  }

 protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.fillRect(rect(), QColor(236, 236, 236));
    // A property the controller refuses is shown as 0, so the two switches then read as off. The
    // error has to end here, since Qt does not carry exceptions out of an event handler.
    auto number = [this](int id) {
      try {
        return AcModeNumber(m_controller.GetProperty(id));
      } catch (const AcModeControlError&) {
        return 0.0;
      }
    };
    const QString lines[] = {
        QString::fromLatin1(m_session.Connected() ? "connected" : "not connected"),
        QString::fromLatin1(FormatC("frequency %.0f Hz", number(kAcFrequency)).c_str()),
        QString::fromLatin1(FormatC("drive %.3f", number(kAcDrive)).c_str()),
        QString::fromLatin1(
            FormatC("phase gain %.0f  offset %.2f", number(kAcPhaseGain), number(kAcPhaseOffset)).c_str()),
        QString::fromLatin1(FormatC("port %.0f", number(kAcPort)).c_str()),
        QString::fromLatin1(number(kAcMode) != 0 ? "AC mode on" : "AC mode off"),
        QString::fromLatin1(number(kAcDriveOn) != 0 ? "drive on" : "drive off"),
    };
    int y = 16;
    for (const QString& line : lines) {
      p.drawText(8, y, line);
      y += 16;
    }
    // The text column takes the left 160 pixels. At the minimum size of 420 by 260 the plot is 252
    // by 220, which leaves 32 pixels below it for the frequency labels.
    const QRect plot(160, 8, width() - 168, height() - 40);
    p.fillRect(plot, Qt::white);
    p.drawRect(plot);
    const auto& points = m_controller.LastSweep();
    if (points.size() < 2) {
      p.drawText(plot, Qt::AlignCenter, QStringLiteral("no sweep"));
      return;
    }
    // The first and last points are taken as the ends of the axis, so the sweep has to be in order
    // of frequency.
    const double f0 = points.front().frequency, f1 = points.back().frequency;
    double top = 0;
    for (const auto& point : points) top = std::max(top, point.amplitude);
    // Both numbers are divisors below: a sweep without any positive amplitude, or one that starts
    // and ends at the same frequency, has no curve to draw.
    if (top <= 0 || f1 == f0) return;
    QPainterPath path;
    for (size_t i = 0; i < points.size(); ++i) {
      // Frequency runs linearly across the width: in a sweep from 100 to 200 kHz, 150 kHz lies in
      // the middle. The highest amplitude ends 4 pixels short of the full height; in a plot 220
      // high, half of it stands 108 pixels above the bottom.
      const QPointF at(plot.left() + (points[i].frequency - f0) / (f1 - f0) * plot.width(),
                       plot.bottom() - points[i].amplitude / top * (plot.height() - 4));
      if (i == 0)
        path.moveTo(at);
      else
        path.lineTo(at);
    }
    p.setPen(QPen(QColor(0, 0, 200), 1.5));
    p.drawPath(path);
    p.setPen(Qt::black);
    p.drawText(plot.left(), plot.bottom() + 14, QString::fromLatin1(FormatC("%.1f kHz", f0 / 1000).c_str()));
    p.drawText(QRect(plot.left(), plot.bottom() + 2, plot.width(), 16), Qt::AlignRight,
               QString::fromLatin1(FormatC("%.1f kHz", f1 / 1000).c_str()));
    p.drawText(plot.left() + 4, plot.top() + 14, QString::fromLatin1(FormatC("peak %.3f V", top).c_str()));
  }

 private:
  SimulatedAcModeController& m_controller;
  const AcModeSession& m_session;
};

}  // namespace

CACModeDlg::CACModeDlg(QWidget* owner) : QDialog(owner, Qt::Tool)
{
  setObjectName(QStringLiteral("258"));
  setWindowTitle(QStringLiteral("AC Mode Controls"));
  // The session is built on the controller and on this window as its host, and the panel below
  // needs both. The timers do not exist yet, so nothing may call StartTimer or KillTimer from
  // within the session's constructor.
  m_session = std::make_unique<AcModeSession>(m_controller, *this);
  auto* layout = new QVBoxLayout(this);
  m_panel = new AcModePanel(m_controller, *m_session, this);
  layout->addWidget(m_panel, 1);
  auto* buttons = new QHBoxLayout();
  auto* plot = new QPushButton(QStringLiteral("Frequency Plot"), this);
  plot->setObjectName(QStringLiteral("plot"));
  connect(plot, &QPushButton::clicked, this, [this] { m_controller.RequestPlot(); });
  buttons->addWidget(plot);
  buttons->addStretch(1);
  auto* own = new QPushButton(QStringLiteral("connect"), this);
  own->setObjectName(QStringLiteral("1114"));
  connect(own, &QPushButton::clicked, this, [this] {
    // A refused connection is dropped here, because an exception must not travel through Qt's
    // signal delivery.
    try {
      m_controller.Invoke(kAcOwnConnect, 0);
    } catch (const AcModeControlError&) {
    }
  });
  buttons->addWidget(own);
  layout->addLayout(buttons);

  m_timer = new QTimer(this);
  connect(m_timer, &QTimer::timeout, this, [this] { m_session->OnTimer(); });
  // The controller is polled at 50 Hz only while it has something due or has changed, shown or
  // hidden: a sweep runs on while the window is hidden, and an idle controller costs nothing.
  m_poll = new QTimer(this);
  m_poll->setObjectName(QStringLiteral("poll"));
  m_poll->setInterval(20);
  connect(m_poll, &QTimer::timeout, this, &CACModeDlg::PollController);
  // A running timer is left alone: starting it again would restart its 20 ms, and changes that
  // came faster than that would keep putting off the tick.
  m_controller.SetOnChange([this] {
    if (!m_poll->isActive()) m_poll->start();
  });
  WatchOperatorEdits(this);
  RegisterWindow(WindowId::AcMode, this);
}

CACModeDlg::~CACModeDlg() = default;

// Repaints after the controller has run and only then asks whether more is due, so the last tick
// still shows the final state. An error in one poll is dropped and does not by itself stop the
// polling.
void CACModeDlg::PollController()
{
  try {
    m_controller.Poll();
  } catch (const AcModeControlError&) {
  }
  if (isVisible()) m_panel->update();
  if (!m_controller.HasDueEvents()) m_poll->stop();
}

// The timer repeats until KillTimer; a call while it runs starts it over with the new interval.
void CACModeDlg::StartTimer(int milliseconds)
{
  m_timer->start(milliseconds);
}

void CACModeDlg::KillTimer()
{
  m_timer->stop();
}

// Creates the shared progress window on first use. When that fails m_progressShown is not set, and
// the steps, the failure flash and the hiding then leave the window alone.
void CACModeDlg::ShowProgress(int steps, const char* text)
{
  if (!g_progressDlg.IsCreated()) g_progressDlg.Create(MainFrameWindow());
  if (!g_progressDlg.IsCreated()) return;
  g_progressDlg.SetWindowText("Tarvix");
  g_progressDlg.SetRange(0, steps);
  g_progressDlg.SetPos(0);
  g_progressDlg.SetStatusText(text);
  g_progressDlg.ShowWindow(true);
  m_progressShown = true;
}

void CACModeDlg::StepProgress()
{
  if (m_progressShown) g_progressDlg.StepIt();
}

// Blinks the message ten times, 200 ms apart: even passes hide the window and odd ones show it, so
// the caller is held for at least two seconds. The shown flag stays set; HideProgress clears it.
void CACModeDlg::FlashProgressFailure()
{
  if (!m_progressShown) return;
  g_progressDlg.SetStatusText("Unable to connect AC-mode controller !");
  for (int k = 0; k < 10; ++k) {
    g_progressDlg.ShowWindow(k % 2 == 1);
    Pause(200);
  }
  g_progressDlg.SetStatusText("");
  g_progressDlg.ShowWindow(false);
}

void CACModeDlg::HideProgress()
{
  if (m_progressShown) g_progressDlg.ShowWindow(false);
  m_progressShown = false;
}

// The sleep blocks the window thread, and waiting events are handled only afterwards. Clicks and
// keys stay queued, but timer ticks do get through, so the session's OnTimer and PollController
// can run inside a caller's pause.
void CACModeDlg::Pause(int milliseconds)
{
  QThread::msleep(static_cast<unsigned long>(milliseconds));
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CACModeDlg::MakeNotTopmost()
{
  if (!(windowFlags() & Qt::WindowStaysOnTopHint)) return;
  // A change of the window's flags hides it: a shown window is shown again.
  const bool shown = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, false);
  if (shown) show();
}

void CACModeDlg::changeEvent(QEvent* event)
{
  QDialog::changeEvent(event);
  // Active, the window brings the main window up behind it without taking the focus.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) CMainFrameDlg::ShowBehind(this);
}

// The base handler is not called and the event is refused, so Qt does not count the window as
// closed.
void CACModeDlg::closeEvent(QCloseEvent* event)
{
  hide();
  event->ignore();
}

// A given owner deletes the window as its Qt child; without an owner that is left to the caller.
CACModeDlg* CreateAcModeWindow(QWidget* owner)
{
  return new CACModeDlg(owner);
}

}  // namespace quorra
