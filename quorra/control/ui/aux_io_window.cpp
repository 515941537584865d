/*
 * Two output voltages can be changed here by slider, edit field or spin buttons, while twelve
 * numeric displays show readings handed in from outside. Each change of an output goes through
 * SetAuxOutput, which limits the value, stores it in g_auxOutputs, sends it to the controller and
 * brings the edit and the slider into line. The handlers work out their steps from g_auxOutputs
 * and not from where a control stands. The constructor already calls SetAuxOutput, so g_controller
 * must be usable before the window is made.
 */
#include "control/ui/aux_io_window.h"

#include <cstdio>
#include <optional>

#include <QGridLayout>
#include <QGroupBox>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "control/controller_base.h"
#include "control/monitor_logic.h"
#include "control/ui/page_controls.h"
#include "platform/ui/dialog_controls.h"
#include "platform/ui/value_field.h"
#include "platform/window_registry.h"

namespace quorra {

namespace {

constexpr int kSliderIds[2] = {1500, 1501};
constexpr int kEditIds[2] = {1091, 1092};
constexpr int kSpinIds[2] = {1090, 1093};

}  // namespace

CAuxIODlg::CAuxIODlg(QWidget* owner) : QDialog(owner, Qt::Tool)
{
  setObjectName(QStringLiteral("236"));
  setWindowTitle(QStringLiteral("Aux I/O channels"));
  auto* layout = new QGridLayout(this);

  auto* outputs = new QGroupBox(QStringLiteral("Corvan2 Auxiliary"), this);
  outputs->setObjectName(QStringLiteral("1775"));
  auto* outputGrid = new QGridLayout(outputs);
  for (int k = 0; k < 2; ++k) {
    const QString name = QStringLiteral("aux out #%1").arg(k + 1);
    outputGrid->addWidget(new QLabel(name, outputs), k * 2, 0);
    m_sliders[k] = new QSlider(Qt::Horizontal, outputs);
    // The object name is the control number as text, which is how code outside the window finds a
    // control by its number.
    m_sliders[k]->setObjectName(QString::number(kSliderIds[k]));
    m_sliders[k]->setAccessibleName(name);
    // Under the printed scale of -10 to 10 one position is 20 V / 1000 = 0.02 V, finer than the
    // 0.1 V of an arrow step.
    m_sliders[k]->setRange(0, 1000);
    m_sliders[k]->setPageStep(0);
    m_sliders[k]->setMinimumWidth(160);
    outputGrid->addWidget(m_sliders[k], k * 2, 1);
    outputGrid->addWidget(new QLabel(QStringLiteral("-10    -5    0     5     10"), outputs), k * 2 + 1, 1);
    const QByteArray tip = (name + QStringLiteral(" [V]")).toLatin1();
    m_edits[k] = MakePageEdit(outputs, kEditIds[k], tip.constData());
    SetFieldUnit(m_edits[k], " V");
    outputGrid->addWidget(m_edits[k], k * 2, 2);
    m_spins[k] = new PageSpin(outputs, kSpinIds[k], tip.constData(), false);
    outputGrid->addWidget(m_spins[k], k * 2, 3);
    connect(m_sliders[k], &QSlider::actionTriggered, this, [this, k](int action) { OnSliderAction(k, action); });
    connect(m_edits[k], &QLineEdit::editingFinished, this, [this, k] {
      // Taken before SetAuxOutput rewrites the field: for a typed 12 the field then reads 10.00,
      // but the message still gets the operator's own text.
      const QString typed = m_edits[k]->text();
      const std::optional<float> volts =
          TakeFieldNumber(m_edits[k], [this, k] { m_edits[k]->setText(PrintedNumber("%0.2f", g_auxOutputs[k])); });
      if (!volts) return;
      // With the output already at 10 V a typed 12 is limited to 10 again, so the comparison below
      // reports no change.
      const float old = g_auxOutputs[k];
      SetAuxOutput(k, *volts);
      SayFieldBounded(m_edits[k], typed, *volts, -10.0f, 10.0f, "an aux output", " V", g_auxOutputs[k] != old);
    });
    connect(m_spins[k], &PageSpin::Stepped, this,
            [this, k](int direction) { SetAuxOutput(k, g_auxOutputs[k] + 0.1f * direction); });
  }
  layout->addWidget(outputs, 0, 0, 1, 3);

  struct Board {
    int id;
    const char* caption;
  };
  static constexpr Board kBoards[3] = {
      {1766, "Corvan1/Corvan2 Main"}, {1767, "Corvan2 Interface"}, {1768, "Corvan2 Auxiliary"}};
  for (int b = 0; b < 3; ++b) {
    auto* box = new QGroupBox(QString::fromLatin1(kBoards[b].caption), this);
    box->setObjectName(QString::number(kBoards[b].id));
    auto* grid = new QGridLayout(box);
    for (int i = 0; i < 4; ++i) {
      // Boards hold four inputs each: input #3 of the second board (b = 1, i = 2) is n = 6,
      // control 1494.
      const int n = b * 4 + i;
      grid->addWidget(new QLabel(QStringLiteral("input #%1").arg(i + 1), box), i, 0);
      // Seven places hold -10.000, as QLCDNumber gives the decimal point a place of its own by
      // default.
      m_displays[n] = new QLCDNumber(7, box);
      m_displays[n]->setObjectName(QString::number(1488 + n));
      m_displays[n]->setAccessibleName(
          QStringLiteral("%1 input #%2").arg(QString::fromLatin1(kBoards[b].caption)).arg(i + 1));
      m_displays[n]->setSegmentStyle(QLCDNumber::Flat);
      m_displays[n]->setMinimumHeight(24);
      grid->addWidget(m_displays[n], i, 1);
    }
    layout->addWidget(box, 1, b);
  }
  auto* focus = MakePageButton(this, 1502, "", nullptr);
  focus->setAccessibleName(QStringLiteral("focus"));
  focus->setFixedSize(8, 8);
  layout->addWidget(focus, 2, 2, Qt::AlignRight | Qt::AlignBottom);
  connect(focus, &QPushButton::clicked, this, [this] { setFocus(); });

  // Creating the window drives both outputs to 0 V.
  SetAuxOutput(0, 0.0f);
  SetAuxOutput(1, 0.0f);
  // Registered last, so that a lookup by WindowId finds a window whose controls all exist.
  RegisterWindow(WindowId::AuxIo, this);
}

void CAuxIODlg::SetAuxOutput(int channel, float volts)
{
  if (channel < 0 || channel > 1) return;
  // Limited before anything else, so that the stored value, the edit, the DAC and the slider
  // agree.
  volts = ClampAuxVolts(volts);
  g_auxOutputs[channel] = volts;
  m_edits[channel]->setText(PrintedNumber("%0.2f", volts));
  g_controller->SetDac(10 + channel, AuxDacValue(volts));
  // While the flag is up OnSliderAction returns at once, so that placing the thumb cannot set the
  // output a second time.
  m_setting = true;
  m_sliders[channel]->setValue(AuxSliderPosition(volts));
  m_setting = false;
}

void CAuxIODlg::SetDisplay(int control, double volts)
{
  if (QLCDNumber* d = Display(control)) d->display(QString::number(volts, 'f', 3));
}

QLCDNumber* CAuxIODlg::Display(int control) const
{
  // Numbers outside the range give null, which SetDisplay ignores; 1499 is the last element, index
  // 11.
  return control >= 1488 && control <= 1499 ? m_displays[control - 1488] : nullptr;
}

void CAuxIODlg::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  ShowOutputs();
}

// Dragging the thumb sets the value it points at; the arrows step by 0.1 V; other actions leave
// the output as it is.
void CAuxIODlg::OnSliderAction(int channel, int action)
{
  if (m_setting) return;
  // Qt has already moved the slider position when actionTriggered arrives, so the position before
  // the action is worked out from the stored voltage.
  TakeSliderAction(
      m_sliders[channel], action, true, AuxSliderPosition(g_auxOutputs[channel]),
      [&] { SetAuxOutput(channel, g_auxOutputs[channel] - 0.1f); },
      [&] { SetAuxOutput(channel, g_auxOutputs[channel] + 0.1f); },
      [&](int position) { SetAuxOutput(channel, AuxVoltsOfSlider(position)); });
}

void CAuxIODlg::ShowOutputs()
{
  for (int k = 0; k < 2; ++k) m_edits[k]->setText(PrintedNumber("%0.2f", g_auxOutputs[k]));
}

CAuxIODlg* CreateAuxIoWindow(QWidget* owner)
{
  return new CAuxIODlg(owner);
}

}  // namespace quorra
