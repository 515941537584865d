/*
 * Drives an ESD voltage from a field, a scroll bar and ramp buttons, and follows what the
 * controller reports while a ramp runs. Typed numbers are checked against the limits in g_esd and
 * then passed to the functions of control/esd_approach.h. The voltage controls are afterwards
 * rewritten from EsdVoltage(), so they show the kept value and not the request. m_refreshing is
 * set while the page writes to its own controls, and the field and scroll handlers return early
 * when they see it. The limits are taken on the first showing, before the scale is drawn from
 * them.
 */
#include "control/ui/esd_page.h"

#include <cstdio>
#include <functional>
#include <string>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/gdi_primitives.h"
#include "app/value_scale.h"
#include "control/controller_state.h"
#include "control/esd_approach.h"
#include "control/servo_settings.h"
#include "control/ui/page_controls.h"
#include "data/header_values.h"
#include "data/scan_settings.h"
#include "data/settings_names.h"
#include "data/view_only_state.h"
#include "platform/cformat.h"
#include "platform/number_text.h"
#include "platform/ui/dialog_controls.h"
#include "platform/ui/value_field.h"
#include "platform/ui/window_service_qt.h"
#include "platform/window_registry.h"

namespace quorra {

namespace {

// The ESD voltage's value box, scroll bar, scale picture and caption.
constexpr ControlGroup kEsdGroup{105, -1, 104, -1, 101, 102};

// The parent owns the label. Word wrap lets the long notes at the bottom of the page break instead
// of widening it.
QLabel* EsdLabel(QWidget* parent, const char* text)
{
  auto* l = new QLabel(QString::fromLatin1(text), parent);
  l->setWordWrap(true);
  return l;
}

// A voltage beyond the ESD limits is not taken: the field shows the kept one and says why.
bool OutsideEsdLimits(QLineEdit* field, float volts, const char* what, const std::function<void()>& showKept)
{
  // Both limits are themselves allowed. A NaN fails both comparisons and is refused too. The
  // result true means refused, so callers stop there.
  if (volts >= g_esd.minimum && volts <= g_esd.maximum) return false;
  const std::string reason = FormatC("%s is %s to %s V", what, MessageNumberText(g_esd.minimum).c_str(),
                                     MessageNumberText(g_esd.maximum).c_str());
  RefuseFieldNumber(field, reason.c_str(), showKept);
  return true;
}

}  // namespace

// Only builds and connects; the values are filled in by showEvent. The button handlers use
// m_drift, which is created further down, and this works because they first run on a click.
CScanCntrlPageCustomZ::CScanCntrlPageCustomZ(QWidget* parent) : QWidget(parent)
{
  auto* grid = new QGridLayout(this);
  m_definition = MakePageEdit(this, 1092, "approach definition", 200);
  m_definition->setReadOnly(true);
  grid->addWidget(EsdLabel(this, "Device:"), 0, 0);
  grid->addWidget(m_definition, 0, 1, 1, 3);

  PixelMapWidget* caption = nullptr;
  QVBoxLayout* scale = MakeRangeBarPictures(this, kEsdGroup.caption, kEsdGroup.scale, &caption);
  caption->setAccessibleName(QStringLiteral("ESD voltage [V]"));
  m_scroll = new QScrollBar(Qt::Horizontal, this);
  DescribeControl(m_scroll, 104, "slide to desired value [V]");
  // The bar has a fixed 0 to 1000 positions whatever the voltage limits are; EsdScrollPosition and
  // EsdVoltageFromScroll convert between the two.
  m_scroll->setRange(0, 1000);
  m_voltage = MakePageEdit(this, 105, "enter value in [V]");
  m_indicator = MakePageButton(this, 1580, "", nullptr);
  m_indicator->setAccessibleName(QStringLiteral("ESD voltage changing"));
  m_indicator->setFlat(true);
  grid->addLayout(scale, 1, 0, 1, 3);
  grid->addWidget(m_scroll, 2, 0, 1, 3);
  grid->addWidget(m_voltage, 2, 3);
  grid->addWidget(m_indicator, 2, 4);
  grid->addWidget(EsdLabel(this, "1 step=0.1 Volts"), 3, 0, 1, 2);
  // actionTriggered comes from slider actions and not from setValue, so writing the bar in
  // ShowEsdPosition does not come back as a new voltage.
  connect(m_scroll, &QScrollBar::actionTriggered, this, &CScanCntrlPageCustomZ::OnScroll);
  connect(m_voltage, &QLineEdit::editingFinished, this, [this] {
    if (g_viewOnly || m_refreshing) return;
    const std::optional<float> v = TakeFieldNumber(m_voltage, [this] { ShowEsdPosition(); });
    if (!v) return;
    if (!OutsideEsdLimits(m_voltage, *v, "the ESD voltage", [this] { ShowEsdPosition(); })) SetVoltage(*v);
  });

  auto* check = MakePageButton(this, 1042, "Check for Tunneling", "extend ESD and stop if tunnel current detected");
  auto* retract = MakePageButton(this, 1043, "Retract", "retract ESD to 0");
  auto* autoCheck = MakePageButton(this, 1044, "Auto Check and Retract",
                                   "extend ESD, stop if tunnel current detected and retract if not");
  auto* stop = MakePageButton(this, 1121, "STOP", "stop extention of ESD and hold current position");
  m_reverse = MakePageCheck(this, 1007, "Reverse Sense", "reverse directions of buttons below");
  grid->addWidget(m_reverse, 4, 0, 1, 2);
  grid->addWidget(check, 5, 0, 1, 2);
  grid->addWidget(retract, 5, 2);
  grid->addWidget(autoCheck, 6, 0, 1, 2);
  grid->addWidget(stop, 6, 2);
  connect(check, &QPushButton::clicked, this, [this] {
    if (g_viewOnly) return;
    // The three buttons that start a ramp clear drift correction first; STOP leaves it as it is.
    // The argument of EsdCheckForTunneling is what separates the plain check from the one that
    // retracts.
    m_drift->setChecked(false);
    EsdCheckForTunneling(false);
  });
  connect(autoCheck, &QPushButton::clicked, this, [this] {
    if (g_viewOnly) return;
    m_drift->setChecked(false);
    EsdCheckForTunneling(true);
  });
  connect(retract, &QPushButton::clicked, this, [this] {
    if (g_viewOnly) return;
    m_drift->setChecked(false);
    EsdRetract();
  });
  connect(stop, &QPushButton::clicked, this, [] {
    if (!g_viewOnly) EsdStop();
  });
  // The flag is the inverse of the box: checked stores 0, cleared stores 1.
  connect(m_reverse, &QCheckBox::toggled, this, [](bool on) { g_esd.senseFlag = on ? 0 : 1; });

  m_from = MakePageEdit(this, 106, "ramp from[V]");
  m_to = MakePageEdit(this, 107, "ramp to[V]");
  grid->addWidget(EsdLabel(this, "ramp from"), 7, 0);
  grid->addWidget(m_from, 7, 1);
  grid->addWidget(EsdLabel(this, "V   to"), 7, 2);
  grid->addWidget(m_to, 7, 3);
  grid->addWidget(EsdLabel(this, "V"), 7, 4);
  // Both ramp ends share one handler. The setter passed along decides which end is written and
  // reports whether it took the value.
  connect(m_from, &QLineEdit::editingFinished, this, [this] { OnRampField(m_from, SetEsdRampStart); });
  connect(m_to, &QLineEdit::editingFinished, this, [this] { OnRampField(m_to, SetEsdRampEnd); });

  m_drift = MakePageCheck(this, 1142, "Automatic Drift Correction ", "drift correction by ESD");
  m_driftThreshold = MakePageEdit(this, 1153, "drift threshold");
  auto* unused = MakePageButton(this, 118, "", nullptr);
  unused->setAccessibleName(QStringLiteral("drift correction"));
  grid->addWidget(m_drift, 8, 0, 1, 2);
  grid->addWidget(m_driftThreshold, 8, 2);
  grid->addWidget(unused, 8, 3);
  // Auto-optimize and drift correction by the ESD exclude each other.
  connect(m_drift, &QCheckBox::toggled, this, [this](bool on) {
    // Clearing the box inside its own toggled handler calls the handler again with on false, which
    // fails this test, so it goes one level deep and ends.
    if (on && g_scanSettings.auto_optimize) m_drift->setChecked(false);
  });

  grid->addWidget(EsdLabel(this,
                           "Before each ESD step, Z is extended under servo control to probe for tunneling. "
                           "Z is retracted if no tunneling is detected."),
                  9, 0, 1, 5);
  grid->addWidget(EsdLabel(this,
                           "Speed of ESD advance is determined by \"I GAIN\" and \"SERVO RANGE\" in "
                           "\"SCAN CONTROL\" window."),
                  10, 0, 1, 5);
  grid->addWidget(EsdLabel(this,
                           "Operate only if Servo Range > 50 nm. Press this button once tunneling is "
                           "reached. Does not work with \"auto optimize\" selected."),
                  11, 0, 1, 5);
  grid->setRowStretch(12, 1);
  // Registered last, so a lookup by id finds a page whose controls all exist.
  RegisterWindow(WindowId::EsdApproachPage, this);
}

void CScanCntrlPageCustomZ::showEvent(QShowEvent* event)
{
  QWidget::showEvent(event);
  // The limits come from the calibration in force when the page first opens, which start-up
  // loads after the sheet is built.
  if (!m_limitsTaken) TakeEsdLimits();
  m_limitsTaken = true;
  // Must follow the limits, because the scale is drawn between g_esd.minimum and g_esd.maximum. It
  // runs on each showing, so changes made while the page was hidden appear.
  ShowEsdVoltage();
}

// Field, scroll bar and reapply all end here. It makes no limit check of its own; the field
// handler has done that before calling.
void CScanCntrlPageCustomZ::SetVoltage(float volts)
{
  SetEsdVoltage(volts);
  ShowEsdPosition();
}

void CScanCntrlPageCustomZ::ReapplyEsdVoltage()
{
  SetVoltage(EsdVoltage());
}

void CScanCntrlPageCustomZ::OnScroll(int action)
{
  if (m_refreshing) return;
  // The callbacks are one step down, one step up and a jump to a position. The steps start from
  // the kept voltage and not from the bar's position, so 12.34 V goes to 12.44 V without being
  // rounded to a bar position first. View-only mode is passed on as a refusal, together with the
  // position that belongs to the kept voltage.
  TakeSliderAction(
      m_scroll, action, !g_viewOnly, EsdScrollPosition(EsdVoltage()), [this] { SetVoltage(EsdVoltage() - 0.1f); },
      [this] { SetVoltage(EsdVoltage() + 0.1f); },
      [this](int position) { SetVoltage(EsdVoltageFromScroll(position)); });
}

// A value can fail in three ways: it is no number, it lies outside the ESD limits, or the setter
// refuses it. Each way puts the kept ramp values back. With limits of 0 to 150 V, a typed 200
// stops at the limit check and never reaches take.
void CScanCntrlPageCustomZ::OnRampField(QLineEdit* field, bool (*take)(float))
{
  if (g_viewOnly || m_refreshing) return;
  const std::optional<float> v = TakeFieldNumber(field, [this] { ShowRampValues(); });
  if (!v) return;
  if (OutsideEsdLimits(field, *v, "a ramp end", [this] { ShowRampValues(); })) return;
  if (take(*v)) return;
  // A refused start or end leaves the kept one, and the field shows it again.
  ShowRampValues();
}

void CScanCntrlPageCustomZ::ShowRampValues()
{
  // The previous flag is restored, not cleared, because ShowEsdVoltage calls this in the middle of
  // its own refresh and still needs the guard afterwards.
  const bool refreshing = m_refreshing;
  m_refreshing = true;
  // The format shows whole volts, so a kept 12.6 appears as 13.
  m_from->setText(PrintedNumber("%4.0f", g_esdRamp[0]));
  m_to->setText(PrintedNumber("%4.0f", g_esdRamp[1]));
  m_refreshing = refreshing;
}

void CScanCntrlPageCustomZ::ShowStatus()
{
  // The exchange reads and clears the flag in one step before the meter is read, so a report
  // arriving meanwhile sets it again for the next tick. A disabled page returns before the
  // exchange and leaves the change pending.
  if (!isEnabled() || g_acAmplitudeChanged.exchange(0) == 0) return;
  // While the controller ramps the ESD voltage it reports where the ramp stands.
  const float reported = ReadMeterState().acAmplitude;
  // A report outside the limits is ignored and the stored voltage stands.
  if (reported >= g_esd.minimum && reported <= g_esd.maximum) g_dacOutputVolts[6] = reported;
  ShowEsdPosition();
  const int state = g_approachState.load();
  // The picture flips once per reported change while the state is 1 or 2; any other state forces
  // it off.
  m_blink = (state == 1 || state == 2) && !m_blink;
  ShowApproachPicture(m_indicator, m_blink ? kApproachCustomOn : kApproachCustomOff);
}

void CScanCntrlPageCustomZ::ShowEsdPosition()
{
  // This flag is cleared outright at the end, so a caller in the middle of a refresh would lose
  // its guard. ShowEsdVoltage therefore calls this only after ending its own.
  m_refreshing = true;
  m_voltage->setText(GeneralNumberText(EsdVoltage()));
  m_scroll->setValue(EsdScrollPosition(EsdVoltage()));
  m_refreshing = false;
}

void CScanCntrlPageCustomZ::ShowEsdVoltage()
{
  m_refreshing = true;
  ShowRampValues();
  DrawValueScale(this, g_displayFont, kEsdGroup, g_esd.minimum, g_esd.maximum, EsdVoltage(), 0.0f, "ESD voltage [V]",
                 0);
  m_driftThreshold->setText(PrintedNumber("%4.0f", 3.0));
  m_blink = false;
  ShowApproachPicture(m_indicator, kApproachCustomOff);
  m_definition->setText(QString::fromLatin1(g_settingsFileNames.microscopeDefinition));
  m_refreshing = false;
  ShowEsdPosition();
}

}  // namespace quorra
