/*
 * Builds the motor approach page and turns its buttons, sliders and fields into calls on m_motor
 * and the shared approach and scan settings. Operator input is handed to a setter, and what the
 * setter returns or stores is written back, so a limited value shows as limited. UpdateControls
 * copies the stored state into the widgets; m_refreshing is true meanwhile, so the slider and
 * check box handlers ignore changes made by code. A manual move may run for a time measured by
 * m_moveTimer. The free functions at the end bring the page that fits the device into the tab
 * sheet and repaint the approach pages there.
 */
#include "control/ui/motor_approach_page.h"

#include <string>
#include <utility>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>

#include "app/main_frame_logic.h"
#include "control/controller_state.h"
#include "control/servo_settings.h"
#include "control/ui/page_controls.h"
#include "control/ui/scan_control_sheet.h"
#include "data/buffer_banks.h"
#include "data/scan_settings.h"
#include "data/view_only_state.h"
#include "platform/ui/dialog_controls.h"
#include "platform/ui/edit_mark.h"
#include "platform/ui/value_field.h"
#include "platform/window_registry.h"

namespace quorra {

namespace {

// The travel fields are at least this wide, wider where their longest travel needs it.
constexpr int kTravelFieldWidth = 64;

// The format must take exactly one double, as nothing checks it against the value.
QString ApproachText(const char* format, double value)
{
  return QString::asprintf(format, value);
}

// A frame around a movement button: red while that movement runs, yellow for the button just
// pressed, none otherwise.
void FrameButton(QPushButton* button, const char* colour)
{
  // A null colour clears the button's own style sheet, which takes the frame and its padding away
  // together.
  button->setStyleSheet(
      colour ? QStringLiteral("QPushButton { border: 2px solid %1; padding: 3px; }").arg(QLatin1String(colour))
             : QString());
}

// The range is whole percent, so a slider position can be passed on as a speed without scaling.
QSlider* MakeSpeedSlider(QWidget* parent, int id, const char* tip)
{
  auto* s = new QSlider(Qt::Horizontal, parent);
  DescribeControl(s, id, tip);
  s->setRange(0, 100);
  // With a page step of zero, the page keys and page-step clicks leave the speed alone; a large
  // jump has to be dragged or typed.
  s->setPageStep(0);
  s->setTickInterval(10);
  s->setTickPosition(QSlider::TicksBelow);
  return s;
}

// An id of 0 marks a plain caption that needs no object name. The text is read as UTF-8 because
// some labels contain the micro sign.
QLabel* MakeApproachLabel(QWidget* parent, int id, const char* text)
{
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  if (id) l->setObjectName(QString::number(id));
  return l;
}

// Climbs the parents because a QTabWidget keeps its pages inside an inner stacked widget, so the
// sheet is not the page's direct parent. Gives null for a null page or one outside any tab sheet.
QTabWidget* ApproachSheetOf(QWidget* page)
{
  for (QWidget* w = page ? page->parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* sheet = qobject_cast<QTabWidget*>(w)) return sheet;
  return nullptr;
}

}  // namespace

CScanCntrlPage1::CScanCntrlPage1(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("289"));
  // The timer is a child of the page and is deleted with it, so it cannot fire into a destroyed
  // page.
  m_moveTimer = new QTimer(this);
  m_moveTimer->setSingleShot(true);
  // A coarse timer may end the move up to 5 % early, short of the travel the operator typed.
  m_moveTimer->setTimerType(Qt::PreciseTimer);
  connect(m_moveTimer, &QTimer::timeout, this, [this] { OnMoveTimer(); });
  BuildControls();
  // Comes after BuildControls, when the edit fields exist, and is given the flag that tells
  // changes made by code from those of the operator.
  WatchOperatorEdits(this, m_refreshing);
  // Registration is how ShowApproachPageOfDevice and RepaintApproachPages find this page; they
  // hold no pointer to it.
  RegisterWindow(WindowId::ApproachPage, this);
}

// Widgets get their number as object name, and two places read it back: the option boxes here and
// the red frame in UpdateControls. Changing an id therefore changes behaviour, not just a label.
void CScanCntrlPage1::BuildControls()
{
  auto* grid = new QGridLayout(this);

  // Movements.
  auto* moves = new QGroupBox(QStringLiteral("Motor"), this);
  auto* mg = new QGridLayout(moves);
  m_approach = MakePageButton(moves, 187, "Approach", "approach sample and start feedback");
  m_withdraw = MakePageButton(moves, 188, "Withdraw", "move away, stop and disable feedback");
  m_stop = MakePageButton(moves, 122, "Stop", "stop motor");
  m_close = MakePageButton(moves, 1043, "Close", "small movement to close gap");
  m_open = MakePageButton(moves, 1044, "Open", "small movement to open gap");
  // This button only displays a picture: it has no click handler, takes no keyboard focus and is
  // drawn flat. The accessible name stands in for its empty caption.
  m_indicator = MakePageButton(moves, 1580, "", nullptr);
  m_indicator->setAccessibleName(QStringLiteral("movement indicator"));
  m_indicator->setFocusPolicy(Qt::NoFocus);
  m_indicator->setFlat(true);
  mg->addWidget(m_approach, 0, 0);
  mg->addWidget(m_withdraw, 0, 1);
  mg->addWidget(m_close, 1, 0);
  mg->addWidget(m_open, 1, 1);
  mg->addWidget(m_stop, 2, 0);
  mg->addWidget(m_indicator, 2, 1);
  m_lockedReason = new QLabel(moves);
  m_lockedReason->setWordWrap(true);
  // Stays hidden until UpdateControls finds the controller disabled and fills in the reason.
  m_lockedReason->hide();
  mg->addWidget(m_lockedReason, 3, 0, 1, 2);
  connect(m_approach, &QPushButton::clicked, this, [this] { OnApproach(); });
  connect(m_withdraw, &QPushButton::clicked, this, [this] { OnWithdraw(); });
  connect(m_close, &QPushButton::clicked, this, [this] { OnManualMove(true); });
  connect(m_open, &QPushButton::clicked, this, [this] { OnManualMove(false); });
  connect(m_stop, &QPushButton::clicked, this, [this] { OnStop(); });
  grid->addWidget(moves, 0, 0);

  // Stop-at setpoint, travel and the coarse position.
  auto* values = new QGroupBox(QStringLiteral("Settings"), this);
  auto* vg = new QGridLayout(values);
  vg->addWidget(MakeApproachLabel(values, 0, "Stop At:"), 0, 0);
  m_stopAt = MakePageEdit(values, 1014, "auto stop at THIS current/deflection");
  vg->addWidget(m_stopAt, 0, 1);
  m_stopAtUnit = MakeApproachLabel(values, 127, "nA");
  vg->addWidget(m_stopAtUnit, 0, 2);
  connect(m_stopAt, &QLineEdit::editingFinished, this, [this] { OnStopAtEdited(); });
  m_travelCaption = MakeApproachLabel(values, 1314, "Travel[µm]");
  vg->addWidget(m_travelCaption, 1, 0, 1, 3);
  vg->addWidget(MakeApproachLabel(values, 0, "Automatic"), 2, 0);
  m_autoTravel = MakePageEdit(values, 1611, "automatic travel", kTravelFieldWidth);
  vg->addWidget(m_autoTravel, 2, 1);
  m_autoUnit = MakeApproachLabel(values, 1308, "µm");
  vg->addWidget(m_autoUnit, 2, 2);
  vg->addWidget(MakeApproachLabel(values, 0, "Manual"), 3, 0);
  m_manualTravel = MakePageEdit(values, 1015, "Travel in microns", kTravelFieldWidth);
  vg->addWidget(m_manualTravel, 3, 1);
  m_manualUnit = MakeApproachLabel(values, 1309, "[µm]");
  vg->addWidget(m_manualUnit, 3, 2);
  // The number is the index of the approach parameter: 9 holds the automatic travel and 8 the
  // manual one. UpdateControls uses the same pairs to fill the fields.
  connect(m_autoTravel, &QLineEdit::editingFinished, this, [this] { OnTravelEdited(9, m_autoTravel); });
  connect(m_manualTravel, &QLineEdit::editingFinished, this, [this] { OnTravelEdited(8, m_manualTravel); });
  m_coarseZ = MakeApproachLabel(values, 1578, "");
  m_coarseZ->setAccessibleName(QStringLiteral("coarse Z position"));
  vg->addWidget(m_coarseZ, 4, 0, 1, 2);
  auto* zero = MakePageButton(values, 1579, "0", "reset the coarse Z position");
  zero->setAccessibleName(QStringLiteral("reset the coarse Z position"));
  vg->addWidget(zero, 4, 2);
  // Writes zero to the label at once after the reset, so the operator need not wait for the next
  // status tick to see it.
  connect(zero, &QPushButton::clicked, this, [this] {
    ResetCoarsePosition();
    ShowCoarseZ(m_coarseZ, FormatCoarseZ(0.0f, true));
  });
  grid->addWidget(values, 0, 1);

  // Speeds in percent and the motor of the stepper device.
  m_speedGroup = new QGroupBox(QStringLiteral("Motor Speed (Automatic)"), this);
  m_speedGroup->setObjectName(QStringLiteral("1605"));
  auto* sg = new QGridLayout(m_speedGroup);
  // In these tables and in the member arrays index 0 is approach and 1 is withdraw; ShowSpeed and
  // OnSpeedEdited rely on that order.
  static constexpr int kSliderIds[2] = {1552, 1555}, kEditIds[2] = {1553, 1554}, kSpinIds[2] = {1090, 1092};
  static constexpr const char* kSliderTips[2] = {"adjust motor speed for approach", "adjust motor speed for withdraw"};
  static constexpr const char* kEditTips[2] = {"enter motor speed for approach", "enter motor speed for withdraw"};
  static constexpr const char* kSpinTips[2] = {"increment/decrement\nmotor speed for approach",
                                               "increment/decrement\nmotor speed for withdraw"};
  static constexpr const char* kCaptions[2] = {"Approach", "Withdraw"};
  for (int i = 0; i < 2; ++i) {
    const bool approach = i == 0;
    sg->addWidget(MakeApproachLabel(m_speedGroup, 0, kCaptions[i]), i, 0);
    m_speedSlider[i] = MakeSpeedSlider(m_speedGroup, kSliderIds[i], kSliderTips[i]);
    sg->addWidget(m_speedSlider[i], i, 1);
    m_speedEdit[i] = MakePageEdit(m_speedGroup, kEditIds[i], kEditTips[i], 40);
    sg->addWidget(m_speedEdit[i], i, 2);
    sg->addWidget(MakeApproachLabel(m_speedGroup, 0, "%"), i, 3);
    QSlider* slider = m_speedSlider[i];
    auto* speedSpin = new PageSpin(m_speedGroup, kSpinIds[i], kSpinTips[i], false);
    // Stepping moves the slider, whose valueChanged then stores the speed, so arrows and slider
    // share one path. At 100 a step up is clamped by the slider's range and no change is
    // signalled.
    connect(speedSpin, &PageSpin::Stepped, this, [slider](int d) { slider->setValue(slider->value() + d); });
    sg->addWidget(speedSpin, i, 4);
    connect(slider, &QSlider::valueChanged, this, [this, approach](int p) { OnSpeedSlider(approach, p); });
    connect(m_speedEdit[i], &QLineEdit::editingFinished, this, [this, approach] { OnSpeedEdited(approach); });
  }
  auto* motors = new QHBoxLayout;
  static constexpr const char* kMotorCaptions[4] = {"1", "2", "3", "all 3"};
  for (int m = 0; m < 4; ++m) {
    // The boxes get the ids 1685 to 1688; index 3 stands for all three motors.
    m_motorBox[m] = MakePageCheck(m_speedGroup, 1685 + m, kMotorCaptions[m], nullptr);
    m_motorBox[m]->setAccessibleName(m < 3 ? QStringLiteral("motor %1").arg(m + 1) : QStringLiteral("all 3 motors"));
    motors->addWidget(m_motorBox[m]);
    connect(m_motorBox[m], &QCheckBox::toggled, this, [this, m] { OnMotorSelected(m); });
  }
  sg->addLayout(motors, 2, 0, 1, 5);
  grid->addWidget(m_speedGroup, 1, 0, 1, 2);

  // Options.
  auto* options = new QHBoxLayout;
  m_autoStart = MakePageCheck(this, 1007, "Auto Scan Start", "begin scanning when tunneling is reached");
  m_center = MakePageCheck(this, 1008, "Center Approach", "center tip in scan area before starting approach");
  m_openScanTab = MakePageCheck(this, 1009, "Open Scan Tab", "switch to scan dialog\nwhen auto approach is finished");
  for (QCheckBox* box : {m_autoStart, m_center, m_openScanTab}) {
    options->addWidget(box);
    // The id is read back from the object name so that one handler can serve the three boxes;
    // OnOption branches on it.
    const int id = box->objectName().toInt();
    connect(box, &QCheckBox::toggled, this, [this, id] { OnOption(id); });
  }
  grid->addLayout(options, 2, 0, 1, 2);
  grid->setRowStretch(3, 1);

  // The approach gain and range fields, their labels and "Incremental" belong to the page's
  // template but are never used with a motor; the small button has no command.
  QWidget* unused[] = {
      MakePageEdit(this, 1091, "use THIS servo gain during approach"),
      MakePageEdit(this, 1310, "use THIS servo range during approach"),
      MakeControl<QLabel>(this, 1311),
      MakeControl<QLabel>(this, 1312),
      MakeControl<QLabel>(this, 1313),
      MakePageCheck(this, 1393, "Incremental", "Probe for tunnel current\nbefore making the next step"),
      MakeControl<QLabel>(this, 1556),
      MakePageButton(this, 1557, "", nullptr)};
  // Disabled as well as hidden, so they take no input even if something shows them again.
  for (QWidget* w : unused) {
    w->hide();
    w->setEnabled(false);
  }
  // Index 7 is the button at the end of the list; inserting or reordering entries above means
  // changing this index.
  unused[7]->setAccessibleName(QStringLiteral("spare"));
}

// Settings may have changed while the page was hidden, so the controls are reloaded each time it
// is shown.
void CScanCntrlPage1::showEvent(QShowEvent* event)
{
  QWidget::showEvent(event);
  UpdateControls();
}

void CScanCntrlPage1::Highlight(QPushButton* button)
{
  FrameButton(button, "yellow");
}

void CScanCntrlPage1::OnApproach()
{
  RunAutomaticMove(m_approach, &MotorApproach::Approach);
}

void CScanCntrlPage1::OnWithdraw()
{
  RunAutomaticMove(m_withdraw, &MotorApproach::Withdraw);
}

// Shared by approach and withdraw, which differ only in the button and the member function passed
// in. The yellow frame is set before the call, so the press is marked while the call is still
// deciding whether to move.
void CScanCntrlPage1::RunAutomaticMove(QPushButton* button, bool (MotorApproach::*move)())
{
  Highlight(button);
  if (!(m_motor.*move)()) {
    FrameButton(button, nullptr);  // the operator kept the scan: nothing moves
    return;
  }
  // Replaces the yellow frame by red on whichever button the motor now reports as running.
  UpdateControls();
}

void CScanCntrlPage1::OnManualMove(bool close)
{
  Highlight(close ? m_close : m_open);
  // A returned duration means this page has to end the move by timer; without one no timer is
  // started. Starting a timer that is already running restarts it, so a second press counts from
  // that press.
  if (const auto ms = m_motor.ManualMove(close)) m_moveTimer->start(*ms);
  OnApproachStateChanged();
}

// The motor is told first and the controls redrawn after, so the frames show the state once the
// move has ended.
void CScanCntrlPage1::OnMoveTimer()
{
  m_moveTimer->stop();
  m_motor.MoveTimeElapsed();
  UpdateControls();
}

void CScanCntrlPage1::OnStop()
{
  m_motor.Stop();
  // Cancels a pending timeout, which would otherwise call MoveTimeElapsed later for a move that
  // was already stopped, perhaps during the next one.
  m_moveTimer->stop();
  UpdateControls();
}

// Resets only the recorded movement and redraws; unlike OnStop it neither calls the motor's Stop
// nor touches the timer.
void CScanCntrlPage1::ClearMove()
{
  m_motor.movement = kMotorMoveNone;
  UpdateControls();
}

void CScanCntrlPage1::ShowSpeed(bool approach, float percent)
{
  // Saves the former flag rather than clearing it at the end. When UpdateControls is the caller
  // the flag is already true and must remain so until that function finishes. For 42.6 percent the
  // slider goes to 43 and the field reads 43.
  const bool was = std::exchange(m_refreshing, true);
  // The percent is clamped to 0 .. 100: adding a half rounds it.
  // NOLINTNEXTLINE(bugprone-incorrect-roundings)
  m_speedSlider[approach ? 0 : 1]->setValue(static_cast<int>(percent + 0.5f));
  m_speedEdit[approach ? 0 : 1]->setText(ApproachText("%0.0f", percent));
  m_refreshing = was;
}

void CScanCntrlPage1::OnSpeedSlider(bool approach, int position)
{
  // setValue in ShowSpeed signals valueChanged too; without this test showing a speed would set it
  // again, rounded to whole percent.
  if (m_refreshing) return;
  ShowSpeed(approach, approach ? m_motor.SetApproachSpeedPercent(static_cast<float>(position))
                               : m_motor.SetWithdrawSpeedPercent(static_cast<float>(position)));
}

void CScanCntrlPage1::OnSpeedEdited(bool approach)
{
  QLineEdit* edit = m_speedEdit[approach ? 0 : 1];
  // Kept before ShowSpeed overwrites the field, so the message can still quote what was typed.
  const QString text = edit->text();
  const std::optional<float> typed = TakeFieldNumber(edit, [this] { ShowStoredSpeeds(); });
  if (!typed) return;
  // The stored speed (parameter 17 to approach, 18 to withdraw), read without passing it on.
  const float& stored = g_approachParameters[0].values[approach ? 17 : 18];
  // The reference above follows the parameter while this is a copy, so comparing them after the
  // setter tells whether the stored speed really changed. Typing 130 when 100 percent is already
  // stored shows 100 again, and the message can say that nothing new was set.
  const float old = stored;
  ShowSpeed(approach, approach ? m_motor.SetApproachSpeedPercent(*typed) : m_motor.SetWithdrawSpeedPercent(*typed));
  SayFieldBounded(edit, text, *typed, 0.0f, 100.0f, "a motor speed", " %", stored != old);
}

// Also serves as the way back after unreadable input, which is why it reads the stored parameters
// and sets nothing.
void CScanCntrlPage1::ShowStoredSpeeds()
{
  for (bool approach : {true, false}) {
    const auto p = approach ? MotorApproach::ApproachSpeedPercent() : MotorApproach::WithdrawSpeedPercent();
    if (p)
      ShowSpeed(approach, *p);
    else
      m_speedEdit[approach ? 0 : 1]->clear();  // no maximum speed known: nothing to show
  }
}

namespace {

// A travel as its field shows it: micrometres of a stepper with their decimal, else the number.
QString ShownTravelText(int parameter)
{
  // Parameters are stored as floats, so the device number is converted before it is compared.
  const int device = static_cast<int>(g_approachParameters[0].values[0]);
  return device == 2 || device == 6 ? QString::fromLatin1(TravelText(ShownTravel(parameter)))
                                    : GeneralNumberText(ShownTravel(parameter));
}

}  // namespace

// Unreadable text puts the stored travel back and ends here. A number goes to SetTravel, which
// decides whether the field must be rewritten and whether a limit applied.
void CScanCntrlPage1::OnTravelEdited(int parameter, QLineEdit* edit)
{
  const QString text = edit->text();
  const std::optional<float> typed =
      TakeFieldNumber(edit, [edit, parameter] { edit->setText(ShownTravelText(parameter)); });
  if (!typed) return;
  // Read before SetTravel so that the message can tell a changed travel from one that was limited
  // back to the value it already had.
  const float old = ShownTravel(parameter);
  const TravelShown t = SetTravel(parameter, *typed);
  // The field is corrected before the message below, which quotes its text as the value now set.
  if (t.showBack) edit->setText(QString::fromLatin1(TravelText(t.shown)));
  if (!t.limited.empty())
    SayFieldLimited(edit, text, t.limited, SetWords(ShownTravel(parameter) != old, "a travel", edit->text(), t.unit),
                    t.unit);
}

void CScanCntrlPage1::OnStopAtEdited()
{
  const QString text = m_stopAt->text();
  const std::optional<float> typed =
      TakeFieldNumber(m_stopAt, [this] { m_stopAt->setText(GeneralNumberText(g_scanSettings.pzd_stop_na)); });
  if (!typed) return;
  const float old = g_scanSettings.pzd_stop_na;
  const StopAtResult r = SetStopAt(*typed);
  // An accepted value stays in the field as typed; only a limited one is rewritten and explained
  // with its bounds.
  if (!r.limited) return;
  m_stopAt->setText(GeneralNumberText(r.value));
  // The unit comes from the label that UpdateControls sets for the current mode, so the message
  // matches the page. Where the label is empty no stray space is added.
  const QString unit = m_stopAtUnit->text();
  SayFieldBounded(m_stopAt, text, *typed, r.low, r.high, "the stop-at value",
                  unit.isEmpty() ? "" : (" " + unit.toStdString()).c_str(), g_scanSettings.pzd_stop_na != old);
}

// The boxes behave like one choice: any click, even one that clears a tick, selects that motor,
// and the refresh then sets all four boxes from the stored number. Clicking the motor already
// chosen just ticks it again.
void CScanCntrlPage1::OnMotorSelected(int motor)
{
  if (m_refreshing) return;
  SelectMotor(motor);
  UpdateControls();
}

// Flips the stored flag instead of reading the box, which is right only while both agree. The
// guard keeps them so: a setChecked during a refresh would otherwise flip the flag back.
void CScanCntrlPage1::OnOption(int id)
{
  if (m_refreshing) return;
  if (id == 1007) {
    g_scanSettings.apr_autostart = !g_scanSettings.apr_autostart;
    // Automatic start brings the scan tab option with it, and UpdateControls greys that box
    // meanwhile. From both off, ticking Auto Scan Start sets both; unticking it clears only its
    // own flag and frees the other box, still ticked.
    if (g_scanSettings.apr_autostart) g_scanSettings.apr_switch_d = 1;
  } else if (id == 1008) {
    g_scanSettings.apr_center = !g_scanSettings.apr_center;
  } else {
    g_scanSettings.apr_switch_d = !g_scanSettings.apr_switch_d;
  }
  UpdateControls();
}

// Brings the whole page in line with the stored settings, the current record and the motor. It
// sends no settings on, so it may be called after any change.
void CScanCntrlPage1::UpdateControls()
{
  // Setting ticks and slider positions signals like an operator's click; the flag holds back those
  // handlers until it is restored at the end.
  const bool was = std::exchange(m_refreshing, true);
  const BufferRecord& b = CurrentRecord();
  const int device = static_cast<int>(g_approachParameters[0].values[0]);
  const bool dc = device == 3;

  for (QPushButton* button : {m_stop, m_close, m_open, m_approach, m_withdraw})
    button->setEnabled(b.controller_enabled != 0);
  // Greyed buttons alone left the operator guessing; the view-only state greys the whole page.
  m_lockedReason->setText(g_viewOnly ? QStringLiteral("View only: File > Live to approach")
                                     : QStringLiteral("Controller Locked: press Enable"));
  m_lockedReason->setVisible(b.controller_enabled == 0);

  m_autoStart->setChecked(g_scanSettings.apr_autostart != 0);
  m_center->setChecked(g_scanSettings.apr_center != 0);
  m_openScanTab->setChecked(g_scanSettings.apr_switch_d != 0);
  m_openScanTab->setEnabled(g_scanSettings.apr_autostart == 0);

  const char* travelTip = dc                             ? "Travel in seconds"
                          : (device == 2 || device == 6) ? "Travel in microns"
                                                         : "Travel in steps";
  m_manualTravel->setToolTip(QString::fromLatin1(travelTip));
  m_manualTravel->setAccessibleName(QString::fromLatin1(travelTip));
  // Motors 0 to 2 tick one box each, and any other number means all. With 1 only the second box is
  // ticked; with 3 or -1 all four are.
  const int motor = static_cast<int>(g_approachParameters[0].values[3]);
  for (int m = 0; m < 4; ++m) {
    m_motorBox[m]->setVisible(device == 2);
    m_motorBox[m]->setChecked(m == motor || motor < 0 || motor > 2);
  }

  m_autoUnit->setVisible(!dc);
  m_manualUnit->setText(QString::fromUtf8(dc ? "[s]" : "[µm]"));
  m_travelCaption->setText(QString::fromUtf8(dc ? "Travel[s]" : "Travel[µm]"));
  // A group box title treats a single ampersand as a shortcut mark, so it is doubled to show one.
  m_speedGroup->setTitle(dc ? QStringLiteral("Motor Speed (Manual && Automatic)")
                            : QStringLiteral("Motor Speed (Automatic)"));
  // Each travel field is as wide as the longest travel it can show with this device and step size:
  // a limited travel is seen whole, yet the field is no wider than it needs.
  const QString longest = QString::fromLatin1(TravelText(LongestShownTravel()));
  // The widths are worked out again only when the longest text differs from the one remembered,
  // not at every refresh.
  const bool widen = longest != std::exchange(m_longestTravel, longest);
  for (auto [edit, parameter] : {std::pair{m_manualTravel, 8}, std::pair{m_autoTravel, 9}}) {
    if (widen) {
      // Back to the base width first, so a field widened for an earlier device can become narrow
      // again.
      edit->setFixedWidth(kTravelFieldWidth);
      ShowWidestWhole(edit, longest);
    }
    // A field being edited is left alone; a refresh would otherwise wipe out a half-typed number.
    // The stop-at field below keeps the same rule.
    if (!edit->hasFocus()) edit->setText(ShownTravelText(parameter));
    SetFieldUnit(edit, TravelUnit());
  }

  // The stop-at value is in nA when op_mode is 'S'. In other modes it is in V, except with
  // sub_mode 'M', where it has no unit.
  const bool acAfm = b.op_mode != 'S' && b.sub_mode == 'M';
  m_stopAtUnit->setText(b.op_mode == 'S' ? QStringLiteral("nA") : acAfm ? QString() : QStringLiteral("V"));
  SetFieldUnit(m_stopAt, b.op_mode == 'S' ? " nA" : acAfm ? "" : " V");
  if (!m_stopAt->hasFocus()) m_stopAt->setText(GeneralNumberText(g_scanSettings.pzd_stop_na));

  // Drawn idle here; the next ShowStatus puts in the picture for the actual approach state.
  ShowApproachPicture(m_indicator, kApproachIdle);
  ShowStoredSpeeds();
  ShowCoarseZ(m_coarseZ, FormatCoarseZ(ReadMeterState().readout, true));

  // The motor names its button by object number. The other three lose their frame, which also
  // removes the yellow left by a press.
  const int framed = m_motor.FramedButton();
  for (QPushButton* button : {m_close, m_approach, m_open, m_withdraw})
    FrameButton(button, button->objectName().toInt() == framed ? "red" : nullptr);
  m_refreshing = was;
}

// Touches only the indicator and the coarse Z label, so a regular tick cannot disturb a field
// being edited. The second is passed on for choosing the picture.
void CScanCntrlPage1::ShowStatus(int second)
{
  ShowApproachPicture(m_indicator, ApproachIndicatorPicture(g_approachState.load(), second));
  ShowCoarseZ(m_coarseZ, FormatCoarseZ(ReadMeterState().readout, true));
}

namespace {

// The order matters: ShowApproachPageOfDevice uses its result 0, 1 or 2 as an index into this
// array.
const WindowId kApproachPageIds[3] = {WindowId::ApproachPage, WindowId::InchwormApproachPage,
                                      WindowId::EsdApproachPage};

// The cast gives null for the other page classes; those are only scheduled for a repaint, while
// the motor page reloads its controls.
void RefreshApproachPage(QWidget* page)
{
  if (auto* motor = qobject_cast<CScanCntrlPage1*>(page))
    motor->UpdateControls();
  else
    page->update();
}

}  // namespace

void ShowApproachPageOfDevice()
{
  // The sheet is found through the scan page, because the wanted approach page may not be in it
  // yet.
  QTabWidget* sheet = ApproachSheetOf(qobject_cast<QWidget*>(RegisteredWindow(WindowId::ScanPage)));
  if (!sheet) return;
  const int device = static_cast<int>(g_approachParameters[0].values[0]);
  // Devices 2, 3 and 6 use the motor page, 1 and 4 the inchworm page and 5 the third one. Any
  // other number gives -1 and leaves the sheet unchanged.
  const int wanted = device == 2 || device == 3 || device == 6 ? 0
                     : device == 1 || device == 4              ? 1
                     : device == 5                             ? 2
                                                               : -1;
  if (wanted < 0) return;
  auto* page = qobject_cast<QWidget*>(RegisteredWindow(kApproachPageIds[wanted]));
  if (!page) return;  // that page is not built: the sheet keeps the one it has
  // The device's page comes to the front even when it is in the sheet already (another device of
  // the same kind): the operator is to see the approach set the new device brings.
  QWidget* current = nullptr;
  // Finds the approach page now in the sheet, which the new one is to replace. A registered page
  // outside the sheet has index -1 and is passed over; if none is in it, current stays null.
  for (WindowId id : kApproachPageIds)
    if (auto* w = qobject_cast<QWidget*>(RegisteredWindow(id)); w && sheet->indexOf(w) >= 0) current = w;
  PlaceApproachPage(sheet, current, page, "Approach", device);
  // Done after placing, so that the page shows the parameters of the device just chosen.
  RefreshApproachPage(page);
}

// Only approach pages that are in the sheet are refreshed. A motor page outside it catches up
// through showEvent when it is next shown.
void RepaintApproachPages()
{
  QTabWidget* sheet = ApproachSheetOf(qobject_cast<QWidget*>(RegisteredWindow(WindowId::ScanPage)));
  if (!sheet) return;
  for (WindowId id : kApproachPageIds)
    if (auto* page = qobject_cast<QWidget*>(RegisteredWindow(id)); page && sheet->indexOf(page) >= 0)
      RefreshApproachPage(page);
}

}  // namespace quorra
