/*
 * Runs the coarse approach page: movement buttons, manual speed, servo values for an incremental
 * approach, options and the arguments of a scripted approach. Handlers leave the settings alone in
 * view-only mode, pass the input to the approach functions, and mostly finish in UpdateControls,
 * which rewrites the page from the global settings. m_refreshing marks that rewriting so that it
 * is not taken for operator input. Script arguments are the exception to the rewriting: once
 * edited they stay on screen until Apply, tracked by m_argsChanged. ShowStatus refreshes just the
 * movement indicator and the coarse Z readout.
 */
#include "control/ui/inchworm_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "app/main_frame_logic.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/inchworm_approach.h"
#include "control/lib_controller.h"
#include "control/servo_settings.h"
#include "control/ui/page_controls.h"
#include "data/buffer_banks.h"
#include "data/microscope_file.h"
#include "data/scan_settings.h"
#include "data/settings_names.h"
#include "data/view_only_state.h"
#include "platform/number_text.h"
#include "platform/ui/dialog_controls.h"
#include "platform/ui/edit_mark.h"
#include "platform/ui/value_field.h"
#include "platform/window_registry.h"

namespace quorra {

namespace {

// Points into the live parameter set, so a later read sees what the approach functions wrote. The
// page uses slot 0 for the device, 6 for incremental mode, 13 for bias, 14 for servo range and 15
// for gain.
float* LiveApproach()
{
  return g_approachParameters[0].values;
}

// Read from the current record on each call and not cached, so a change of record or calibration
// counts from the next use.
float MaxZVolt()
{
  return CurrentRecord().calibration.values[kCalMaxZVolt];
}

QSlider* MakeSlider(QWidget* parent, int id, const char* name)
{
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(QString::number(id));
  s->setAccessibleName(QString::fromLatin1(name));
  return s;
}

// A label that names the control beside it for assistive tools too.
QLabel* MakeLabel(QWidget* parent, int id, const char* text, QWidget* buddy = nullptr)
{
  auto* l = new QLabel(QString::fromLatin1(text), parent);
  l->setObjectName(QString::number(id));
  if (buddy) l->setBuddy(buddy);
  return l;
}

}  // namespace

// The preview of the approach waveform chosen in the combo box, from the controller's tables.
class WaveformPreview : public QFrame {
 public:
  // The combo box is borrowed, not owned, and is read again at each paint.
  WaveformPreview(QWidget* parent, QComboBox* choice) : QFrame(parent), m_choice(choice) {}

 protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter dc(this);
    dc.fillRect(rect(), QColor(150, 150, 150));
    // A combo box with no selection has index -1, which is drawn as table 0. The upper bound
    // matches the four entries the page puts in the box.
    const int table = std::clamp(m_choice->currentIndex(), 0, 3);
    const bool zNegative = CurrentRecord().calibration.values[kCalZSens] < 0.0f;
    // Worked out anew for each paint from the present size, so the curve fits the frame after a
    // resize.
    const WavePreview wave = ApproachWavePreview(g_libController.approachWaveTable[table], g_libController.approachWave,
                                                 width(), height(), zNegative);
    dc.setPen(QPen(Qt::black, 1));
    // Each step is its own black line; the rests are drawn afterwards in green, over the steps
    // where they meet.
    for (const std::vector<WavePoint>& step : wave.steps) {
      QPolygon line;
      for (const WavePoint& p : step) line << QPoint(p.x, p.y);
      dc.drawPolyline(line);
    }
    dc.setPen(QPen(QColor(0, 255, 0), 1));
    for (const auto& [from, to] : wave.rests) dc.drawLine(from.x, from.y, to.x, to.y);
  }

 private:
  QComboBox* m_choice;
};

CScanCntrlPageIW::CScanCntrlPageIW(QWidget* parent) : QWidget(parent)
{
  auto* grid = new QGridLayout(this);
  m_title = MakePageEdit(this, 1100, "speed of manual movement", 260);
  m_title->setReadOnly(true);
  grid->addWidget(m_title, 0, 0, 1, 4);

  // The order is fixed, since the connections below and the framing in UpdateControls go by index:
  // 0 and 1 step, 2 and 3 manual, 4 and 5 auto, 6 stop. Captions repeat between the groups, so the
  // accessible name tells the buttons apart.
  struct MoveButton {
    int id;
    const char* caption;
    const char* tip;
    const char* name;
  } moves[7] = {{1043, "CLOSE", "small movement to close gap", "STEP CLOSE"},
                {1044, "OPEN", "small movement to open gap", "STEP OPEN"},
                {185, "CLOSE", "move closer", "MANUAL CLOSE"},
                {186, "OPEN", "move away", "MANUAL OPEN"},
                {187, "CLOSE", "move closer and auto stop", "AUTO CLOSE"},
                {188, "OPEN", "move away and stop at 0", "AUTO OPEN"},
                {122, "STOP", "stop movement", "STOP"}};
  const char* heads[3] = {"STEP", "MANUAL", "AUTO"};
  for (int k = 0; k < 3; ++k) grid->addWidget(new QLabel(QString::fromLatin1(heads[k]), this), 1, k);
  for (int i = 0; i < 7; ++i) {
    m_move[i] = MakePageButton(this, moves[i].id, moves[i].caption, moves[i].tip);
    m_move[i]->setAccessibleName(QString::fromLatin1(moves[i].name));
    // Pairs share a column, CLOSE above OPEN: index 3 lands in row 3, column 1, which is MANUAL
    // OPEN. STOP is placed separately and spans both rows.
    if (i < 6) grid->addWidget(m_move[i], 2 + i % 2, i / 2);
  }
  grid->addWidget(m_move[6], 2, 3, 2, 1);
  // Move takes a plain function pointer, so the inner lambda must capture nothing.
  connect(m_move[0], &QPushButton::clicked, this, [this] { Move([] { InchwormStep(true); }); });
  connect(m_move[1], &QPushButton::clicked, this, [this] { Move([] { InchwormStep(false); }); });
  connect(m_move[2], &QPushButton::clicked, this, &CScanCntrlPageIW::OnManualClose);
  connect(m_move[3], &QPushButton::clicked, this, &CScanCntrlPageIW::OnManualOpen);
  connect(m_move[4], &QPushButton::clicked, this, [this] { Move(InchwormAutoClose); });
  connect(m_move[5], &QPushButton::clicked, this, [this] { Move(InchwormAutoOpen); });
  connect(m_move[6], &QPushButton::clicked, this, &CScanCntrlPageIW::OnStop);

  // Manual speed in Hz.
  m_speed = MakeSlider(this, 1565, "manual speed [Hz]");
  m_speed->setRange(0, 1000);
  // The page listens to sliderMoved, which Qt emits while the handle is dragged. A click in the
  // groove would shift the handle by a page step without that signal, leaving the speed unset; a
  // page step of 0 prevents the shift.
  m_speed->setPageStep(0);
  m_speed->setTickInterval(100);
  m_speed->setTickPosition(QSlider::TicksBelow);
  m_speedField = MakePageEdit(this, 1567, "manual speed [Hz]");
  auto* speedSpin = new PageSpin(this, 1154, "manual speed [Hz]", false);
  connect(speedSpin, &PageSpin::Stepped, this, [this](int step) {
    // setValue does not emit sliderMoved, so the handler is called directly. It gets the value
    // read back from the slider, which is held to 0 to 1000: a step up from 1000 passes 1000
    // again.
    m_speed->setValue(m_speed->value() + step);
    OnSpeedSlider(m_speed->value());
  });
  m_low = new QRadioButton(QStringLiteral("low"), this);
  m_low->setObjectName(QStringLiteral("382"));
  m_low->setToolTip(QStringLiteral("slow approach speed"));
  m_high = new QRadioButton(QStringLiteral("high speed"), this);
  m_high->setObjectName(QStringLiteral("383"));
  m_high->setToolTip(QStringLiteral("fast approach speed"));
  grid->addWidget(m_speed, 4, 0, 1, 2);
  grid->addWidget(m_speedField, 4, 2);
  grid->addWidget(speedSpin, 4, 3);
  grid->addWidget(m_low, 5, 0);
  grid->addWidget(m_high, 5, 1);
  connect(m_speed, &QSlider::sliderMoved, this, &CScanCntrlPageIW::OnSpeedSlider);
  connect(m_speedField, &QLineEdit::editingFinished, this, &CScanCntrlPageIW::OnSpeedField);
  for (QRadioButton* r : {m_low, m_high})
    OnOptionChosen(r, m_refreshing, [this, r] {
      if (g_viewOnly) return;
      // Low passes true and high passes false. The refresh then brings the slider and the field to
      // the speed now in force.
      SelectStoredSpeed(r == m_low);
      UpdateControls();
    });

  // Stop at, and the servo values of an incremental approach.
  m_stopAt = MakePageEdit(this, 1014, "auto stop at THIS current");
  m_stopAtUnit = MakeLabel(this, 127, "nA");
  grid->addWidget(MakeLabel(this, 0, "stop at", m_stopAt), 6, 0);
  grid->addWidget(m_stopAt, 6, 1);
  grid->addWidget(m_stopAtUnit, 6, 2);
  connect(m_stopAt, &QLineEdit::editingFinished, this, &CScanCntrlPageIW::OnStopAt);
  // The fields run bias, gain, range, but the live parameters keep them in slots 13, 15 and 14.
  // Check both orders before adding or moving a row.
  struct {
    int id, label;
    const char* caption;
    const char* tip;
  } servo[3] = {{121, 1575, "bias [V]", "use THIS bias during approach"},
                {123, 1574, "i-gain", "use THIS i-gain during approach"},
                {124, 1573, "range", "use THIS servo range during approach"}};
  for (int i = 0; i < 3; ++i) {
    m_servo[i] = MakePageEdit(this, servo[i].id, servo[i].tip);
    m_servoLabel[i] = MakeLabel(this, servo[i].label, servo[i].caption, m_servo[i]);
    grid->addWidget(m_servoLabel[i], 7 + i, 0);
    grid->addWidget(m_servo[i], 7 + i, 1);
  }
  // The unit of the range field sits in the label array so that it is greyed together with the
  // captions.
  m_servoLabel[3] = MakeLabel(this, 125, "nm");
  grid->addWidget(m_servoLabel[3], 9, 2);
  connect(m_servo[0], &QLineEdit::editingFinished, this, &CScanCntrlPageIW::OnApproachBias);
  connect(m_servo[1], &QLineEdit::editingFinished, this, &CScanCntrlPageIW::OnApproachGain);
  connect(m_servo[2], &QLineEdit::editingFinished, this, &CScanCntrlPageIW::OnApproachRange);

  // Options.
  m_incremental = MakePageCheck(this, 1393, "Incremental", "Probe for tunnel current\nbefore making the next step");
  m_autoStart = MakePageCheck(this, 1007, "Auto Scan Start", "start scan when tunneling reached");
  m_center = MakePageCheck(this, 1008, "Center Approach", "center tip in scan area before starting approach");
  m_remote = MakePageCheck(this, 189, "enable remote", "enable IR remote");
  m_besocke = MakePageCheck(this, 1911, "Besocke Approach", nullptr);
  auto* zero = MakePageButton(this, 1579, "0", nullptr);
  zero->setAccessibleName(QStringLiteral("reset coarse Z position"));
  m_indicator = MakePageButton(this, 1580, "", nullptr);
  m_indicator->setAccessibleName(QStringLiteral("movement indicator"));
  m_indicator->setFlat(true);
  grid->addWidget(m_incremental, 6, 3);
  grid->addWidget(m_autoStart, 7, 3);
  grid->addWidget(m_center, 8, 3);
  grid->addWidget(m_remote, 9, 3);
  grid->addWidget(m_besocke, 10, 3);
  grid->addWidget(zero, 10, 0);
  grid->addWidget(m_indicator, 10, 1);
  m_coarseZ = new QLabel(this);
  m_coarseZ->setObjectName(QStringLiteral("1578"));
  m_coarseZ->setAccessibleName(QStringLiteral("coarse Z position"));
  grid->addWidget(m_coarseZ, 10, 2);
  OnBoxChanged(m_incremental, m_refreshing, [this](bool on) {
    if (g_viewOnly) return;
    SetIncrementalApproach(on);
    UpdateControls();
  });
  OnBoxChanged(m_autoStart, m_refreshing, [](bool on) {
    if (!g_viewOnly) g_scanSettings.apr_autostart = on ? 1 : 0;
  });
  OnBoxChanged(m_center, m_refreshing, [](bool on) {
    if (!g_viewOnly) g_scanSettings.apr_center = on ? 1 : 0;
  });
  OnBoxChanged(m_remote, m_refreshing, [this](bool) {
    if (g_viewOnly) return;
    // The handler toggles and does not pass on the box's state; the refresh then sets the box from
    // g_remoteOff, so it shows what really holds.
    ToggleRemote();
    UpdateControls();
  });
  OnBoxChanged(m_besocke, m_refreshing, [this](bool on) {
    m_besockeOn = on;
    if (!g_viewOnly) SetBesockeApproach(on);
  });
  connect(zero, &QPushButton::clicked, this, [] {
    if (!g_viewOnly) ResetCoarseZ();
  });

  // The scripted stick-slip approach.
  m_script = new QWidget(this);
  auto* scriptGrid = new QGridLayout(m_script);
  scriptGrid->setContentsMargins(0, 0, 0, 0);
  const int argIds[6] = {1536, 1537, 1538, 1539, 1540, 1541};
  const int spinIds[6] = {1090, 1091, 1092, 1096, 1097, 1098};
  const int labelIds[6] = {1531, 1532, 1533, 1534, 1535, 1542};
  for (int i = 0; i < 6; ++i) {
    char name[32];
    // The longest text, "approach script argument 6", takes 26 characters and a terminator, which
    // fits the 32 bytes.
    std::snprintf(name, sizeof name, "approach script argument %d", i + 1);
    m_args[i] = MakePageEdit(m_script, argIds[i], name);
    auto* spin = new PageSpin(m_script, spinIds[i], name, false);
    // A spin click changes the argument as typing does: Apply is offered and the next refresh keeps it.
    connect(spin, &PageSpin::Stepped, this, [this, i](int step) {
      // Text that is no number is refused as on Apply: the argument shows its value again, unstepped.
      const std::optional<float> typed = TakeArg(i);
      if (!typed) return;
      // Steps from the typed text and not from the stored argument, so 2.5 in the field and one
      // step up give 2.6 even before Apply.
      m_args[i]->setText(PrintedNumber("%0.1f", double(*typed) + 0.1 * step));
      MarkArgsChanged();
    });
    // Skipping 9 characters drops "approach ", so the label reads "script argument 1". Two
    // arguments share a row, three columns each: index 3 goes to row 1, columns 3 to 5.
    scriptGrid->addWidget(MakeLabel(m_script, labelIds[i], name + 9, m_args[i]), i / 2, (i % 2) * 3);
    scriptGrid->addWidget(m_args[i], i / 2, (i % 2) * 3 + 1);
    scriptGrid->addWidget(spin, i / 2, (i % 2) * 3 + 2);
    // textEdited is emitted for typing but not for setText, so a refresh does not mark the
    // arguments as changed. The spin handler uses setText and has to mark them itself.
    connect(m_args[i], &QLineEdit::textEdited, this, &CScanCntrlPageIW::MarkArgsChanged);
  }
  m_apply = MakePageButton(m_script, 1543, "Apply", nullptr);
  connect(m_apply, &QPushButton::clicked, this, &CScanCntrlPageIW::OnApply);
  m_wave = new QComboBox(m_script);
  m_wave->setObjectName(QStringLiteral("1548"));
  m_wave->setAccessibleName(QStringLiteral("approach waveform to preview"));
  m_wave->addItems({QStringLiteral("man close"), QStringLiteral("man open"), QStringLiteral("auto close"),
                    QStringLiteral("auto open")});
  auto* preview = new WaveformPreview(m_script, m_wave);
  m_preview = preview;
  preview->setObjectName(QStringLiteral("1547"));
  preview->setAccessibleName(QStringLiteral("approach waveform preview"));
  preview->setMinimumSize(200, 60);
  connect(m_wave, &QComboBox::currentIndexChanged, this, &CScanCntrlPageIW::OnScriptSelected);
  m_zOffset = MakeSlider(m_script, 1568, "Z offset [V]");
  m_zOffset->setTickPosition(QSlider::TicksBelow);
  m_zOffset->setTickInterval(50);
  m_zOffsetField = MakePageEdit(m_script, 1569, "Z offset [V]");
  scriptGrid->addWidget(m_apply, 3, 0);
  scriptGrid->addWidget(m_wave, 3, 1, 1, 2);
  scriptGrid->addWidget(preview, 4, 0, 1, 6);
  scriptGrid->addWidget(m_zOffset, 5, 0, 1, 4);
  scriptGrid->addWidget(m_zOffsetField, 5, 4);
  // The slider starts at 0, which stands for the negative end. With a maximum of 140 V, position
  // 100 means -40 V.
  connect(m_zOffset, &QSlider::sliderMoved, this, [this](int p) { OnZOffset(static_cast<float>(p) - MaxZVolt()); });
  connect(m_zOffsetField, &QLineEdit::editingFinished, this, [this] {
    // The text and the old offset are both taken before OnZOffset, which rewrites the field and
    // may change the setting; the message afterwards needs them as they were.
    const QString typed = m_zOffsetField->text();
    const std::optional<float> v = TakeFieldNumber(m_zOffsetField, [this] { ShowZOffset(); });
    if (!v) return;
    const float old = g_scriptZOffset;
    OnZOffset(*v);
    const float maxZ = std::fabs(MaxZVolt());
    SayFieldBounded(m_zOffsetField, typed, *v, -maxZ, maxZ, "a Z offset", " V", g_scriptZOffset != old);
  });
  grid->addWidget(m_script, 11, 0, 1, 4);
  grid->setRowStretch(12, 1);

  WatchOperatorEdits(this, m_refreshing);
  RegisterWindow(WindowId::InchwormApproachPage, this);
}

void CScanCntrlPageIW::showEvent(QShowEvent* event)
{
  QWidget::showEvent(event);
  UpdateControls();
}

// The gate for all seven movement buttons. The refresh afterwards reads the approach state again,
// so the frame moves to the button that now applies.
void CScanCntrlPageIW::Move(void (*movement)())
{
  if (g_viewOnly) return;
  movement();
  UpdateControls();
}

void CScanCntrlPageIW::OnManualClose()
{
  Move(InchwormManualClose);
}
void CScanCntrlPageIW::OnManualOpen()
{
  Move(InchwormManualOpen);
}
void CScanCntrlPageIW::OnStop()
{
  Move(InchwormStop);
}

// False also when neither button is checked, so callers then treat the speed as the high one.
bool CScanCntrlPageIW::LowSelected() const
{
  return m_low->isChecked();
}

// Slider positions are whole Hz. The refresh guard matters for direct calls as well, since the
// spin buttons call this too.
void CScanCntrlPageIW::OnSpeedSlider(int position)
{
  if (g_viewOnly || m_refreshing) return;
  SetManualSpeed(static_cast<float>(position), LowSelected());
  UpdateControls();
}

void CScanCntrlPageIW::OnSpeedField()
{
  if (g_viewOnly || m_refreshing) return;
  const QString typed = m_speedField->text();
  const std::optional<float> v = TakeFieldNumber(m_speedField, [this] { UpdateControls(); });
  // The typed text and the old speed are saved before anything is set, because UpdateControls
  // replaces the text and the message has to say whether the speed changed. Input that is no
  // number skips the setting but still refreshes the page.
  const std::optional<float> old = ManualSpeedShown();
  if (v) SetManualSpeed(*v, LowSelected());
  UpdateControls();
  if (v) SayFieldBounded(m_speedField, typed, *v, 0.1f, 1000.0f, "a manual speed", " Hz", ManualSpeedShown() != old);
}

namespace {

// A value the page held at one end of its range: `kept` is that end, and `changed` whether the
// setting is now another.
void SayKept(QLineEdit* field, const QString& typed, float value, float kept, const char* what, const char* unit,
             bool changed, bool signedValue = false)
{
  // Passing the held value as both ends stands in for the range, which these handlers do not know:
  // they only see what the apply function returned.
  SayFieldBounded(field, typed, value, kept, kept, what, unit, changed, signedValue);
}

}  // namespace

void CScanCntrlPageIW::OnStopAt()
{
  if (g_viewOnly || m_refreshing) return;
  const QString typed = m_stopAt->text();
  std::optional<float> v = TakeFieldNumber(m_stopAt, [this] { UpdateControls(); });
  if (!v) return;
  const float old = g_scanSettings.pzd_stop_na;
  const float kept = ApplyStopAt(*v);
  // A result above the typed value was raised to a lower end and needs decimals: 0.0001 raised to
  // 0.01 shows as 0.010, where the whole-number format would give 0. A result below it was lowered
  // to an upper end and is shown whole. An unchanged value keeps the text as typed.
  if (kept > *v)
    m_stopAt->setText(PrintedNumber("%4.3f", kept));
  else if (kept < *v)
    m_stopAt->setText(PrintedNumber("%4.0f", kept));
  SayKept(m_stopAt, typed, *v, kept, "the stop-at value", "", kept != old);
}

void CScanCntrlPageIW::OnApproachBias()
{
  if (g_viewOnly || m_refreshing) return;
  const QString typed = m_servo[0]->text();
  std::optional<float> v = TakeFieldNumber(m_servo[0], [this] { UpdateControls(); });
  if (!v) return;
  const float old = LiveApproach()[13];
  // There are three outcomes: an empty result means nothing was taken and the refresh restores the
  // field, a different value is shown and explained, and an equal one leaves the text alone. Of
  // the servo fields only the bias passes true for signedValue.
  std::optional<float> kept = v ? ApplyApproachBias(*v) : std::nullopt;
  if (kept && *kept != *v) {
    m_servo[0]->setText(PrintedNumber("%4.0f", *kept));
    SayKept(m_servo[0], typed, *v, *kept, "an approach bias", " V", *kept != old, true);
  } else if (!kept) {
    UpdateControls();
  }
}

void CScanCntrlPageIW::OnApproachGain()
{
  if (g_viewOnly || m_refreshing) return;
  const QString typed = m_servo[1]->text();
  std::optional<float> v = TakeFieldNumber(m_servo[1], [this] { UpdateControls(); });
  if (!v) return;
  // The gain is in slot 15 although its field is m_servo[1]. The old value must be read before the
  // call that may overwrite it.
  const float old = LiveApproach()[15];
  const float kept = ApplyApproachGain(*v);
  if (kept > *v)
    m_servo[1]->setText(PrintedNumber("%4.3f", kept));
  else if (kept < *v)
    m_servo[1]->setText(PrintedNumber("%4.0f", kept));
  SayKept(m_servo[1], typed, *v, kept, "an approach gain", "", kept != old);
}

void CScanCntrlPageIW::OnApproachRange()
{
  if (g_viewOnly || m_refreshing) return;
  const QString typed = m_servo[2]->text();
  std::optional<float> v = TakeFieldNumber(m_servo[2], [this] { UpdateControls(); });
  if (!v) return;
  // Slot 14 is compared with itself before and after, in its stored unit, so the conversion to the
  // displayed range cannot look like a change. The tolerance further down is relative for large
  // values and fixed for small ones: 0.05 at 500, but 0.0001 at 1 and below.
  const float old = LiveApproach()[14];
  std::optional<float> shown = v ? ApplyApproachRange(*v) : std::nullopt;
  // Nothing was taken, so the refresh puts the stored range back in the field.
  if (!shown) return UpdateControls();
  if (*shown > *v)
    m_servo[2]->setText(PrintedNumber("%4.3f", *shown));
  else if (*shown < *v)
    m_servo[2]->setText(PrintedNumber("%4.0f", *shown));
  // The range goes to volts and back: a value within its range may come back a rounding apart.
  if (std::fabs(*shown - *v) > 1e-4f * std::max(1.0f, std::fabs(*v)))
    SayKept(m_servo[2], typed, *v, *shown, "an approach servo range", "", LiveApproach()[14] != old);
}

// From here until Apply, UpdateControls leaves the argument fields alone. Enabling the button
// directly avoids a full refresh at each keystroke.
void CScanCntrlPageIW::MarkArgsChanged()
{
  m_argsChanged = true;
  m_apply->setEnabled(true);
}

std::optional<float> CScanCntrlPageIW::TakeArg(int i)
{
  // The kept text is made beforehand and captured by value, so a refusal shows the stored argument
  // to one decimal. The index must be 0 to 5.
  const QString kept = PrintedNumber("%0.1f", g_approachScriptArgs[i]);
  return TakeFieldNumber(m_args[i], [this, kept, i] { m_args[i]->setText(kept); });
}

void CScanCntrlPageIW::OnApply()
{
  if (g_viewOnly) return;
  float values[6];
  // The sixth argument counts only while its field is visible. With five, values[5] stays unset,
  // which is why the count goes along with the array.
  int count = m_args[5]->isVisible() ? 6 : 5;
  for (int i = 0; i < count; ++i) {
    // An argument that is no number falls back to its stored value, so one bad field does not keep
    // the others from being applied.
    values[i] = TakeArg(i).value_or(g_approachScriptArgs[i]);
  }
  ApplyApproachScriptArgs(values, count);
  // Cleared before the refresh, which then shows the stored arguments and disables Apply. In the
  // reverse order the old text would stay and Apply would remain enabled.
  m_argsChanged = false;
  UpdateControls();
}

void CScanCntrlPageIW::OnZOffset(float volts)
{
  if (g_viewOnly || m_refreshing) return;
  // An empty result leaves the stored offset alone. The display is rewritten either way, so a
  // refused drag moves the slider back.
  if (std::optional<float> kept = SetZOffset(volts, MaxZVolt())) g_scriptZOffset = *kept;
  ShowZOffset();
}

void CScanCntrlPageIW::ShowZOffset()
{
  const float maxZ = MaxZVolt();
  // The range is set first, because setValue would otherwise be held to the old one. With a
  // maximum of 140 V and an offset of -40 V, the range is 0 to 280 and the position 100, the
  // reverse of the slider handler's sum. Fractions are cut for the slider, while the field keeps
  // one decimal.
  m_zOffset->setRange(0, static_cast<int>(2.0f * maxZ));
  m_zOffset->setValue(static_cast<int>(g_scriptZOffset + maxZ));
  m_zOffsetField->setText(PrintedNumber("%0.1f", g_scriptZOffset));
}

void CScanCntrlPageIW::UpdateControls()
{
  // The flag is cleared only on the last line, so an early return added in between would leave the
  // handlers deaf to the operator.
  m_refreshing = true;
  const float* a = LiveApproach();
  const BufferRecord& record = CurrentRecord();
  const bool scripted = IsScriptedApproach();
  // Without a script, device 1 is titled Inchworm and any other number Stickslip. The script
  // section below needs both device 4 and a script.
  const int device = static_cast<int>(a[0]);
  if (scripted)
    m_title->setText(
        QStringLiteral("Scripted Approach Control: %1").arg(QString::fromLatin1(g_settingsFileNames.approachScript)));
  else
    m_title->setText(device == 1 ? QStringLiteral("Inchworm") : QStringLiteral("Stickslip"));

  const bool enabled = record.controller_enabled != 0;
  for (QPushButton* b : m_move) b->setEnabled(enabled);
  // The running movement's button is framed.
  const int state = g_approachState.load();
  const int direction = g_approachDirection.load();
  // States 1 and 2 are closing and opening, with direction 0 for manual and any other for auto:
  // state 2 with direction 1 frames index 5, AUTO OPEN. States 100 and 101 frame the manual
  // buttons whatever the direction. -1 matches no button, so all frames are removed.
  int framed = -1;
  if (state == 1)
    framed = direction == 0 ? 2 : 4;
  else if (state == 2)
    framed = direction == 0 ? 3 : 5;
  else if (state == 100)
    framed = 2;
  else if (state == 101)
    framed = 3;
  for (int i = 0; i < 6; ++i)
    m_move[i]->setStyleSheet(i == framed ? QStringLiteral("QPushButton { border: 2px solid red; }") : QString());
  // Shows the idle picture until the next ShowStatus picks one from the approach state.
  ShowApproachPicture(m_indicator, kApproachIdle);

  m_incremental->setChecked(a[6] == 1.0f);
  m_autoStart->setChecked(g_scanSettings.apr_autostart != 0);
  m_center->setChecked(g_scanSettings.apr_center != 0);
  // The setting is stored as "off", so 0 checks the box.
  m_remote->setChecked(g_remoteOff == 0);
  m_remote->setVisible(g_interfaceType != 1);
  m_stopAtUnit->setText(record.op_mode == 'S' ? QStringLiteral("nA") : QStringLiteral("nm"));
  m_stopAt->setText(PrintedNumber("%3.1f", g_scanSettings.pzd_stop_na));

  // Without a speed to show, the slider and field keep what they had. The slider drops fractions:
  // 0.5 Hz puts it at 0 while the field reads 0.5.
  if (std::optional<float> hz = ManualSpeedShown()) {
    m_speed->setValue(static_cast<int>(*hz));
    m_speedField->setText(PrintedNumber("%0.1f", *hz));
  }
  // 1 is low and 2 is high; any other answer leaves both radio buttons as they were.
  const int choice = StoredSpeedChoice();
  if (choice == 1)
    m_low->setChecked(true);
  else if (choice == 2)
    m_high->setChecked(true);

  m_servo[0]->setText(PrintedNumber("%.5g", a[13]));
  m_servo[1]->setText(PrintedNumber("%.5g", a[15]));
  // The range goes through a function because it is stored in volts, while bias and gain are shown
  // as stored.
  m_servo[2]->setText(PrintedNumber("%.5g", ShownApproachRange()));
  const bool incremental = a[6] == 1.0f;
  // The servo values can be edited only in incremental mode; otherwise they stay readable but
  // greyed.
  for (QLineEdit* e : m_servo) e->setEnabled(incremental);
  for (QLabel* l : m_servoLabel) l->setEnabled(incremental);

  m_script->setVisible(device == 4 && scripted);
  if (scripted) {
    for (int i = 0; i < 6; ++i)
      if (!m_argsChanged) m_args[i]->setText(PrintedNumber("%0.1f", g_approachScriptArgs[i]));
    m_apply->setEnabled(m_argsChanged);
    // Only states 1 and 2 hide the Z offset; in states 100 and 101 it stays visible.
    const bool moving = state == 1 || state == 2;
    m_zOffset->setVisible(!moving);
    m_zOffsetField->setVisible(!moving);
    ShowZOffset();
  }
  m_refreshing = false;
}

void CScanCntrlPageIW::OnScriptSelected()
{
  // Asking for a repaint is enough, since the preview reads the combo box and the tables when it
  // paints.
  m_preview->update();
}

// Writes to no editable control, so it can run while the operator is typing and needs no refresh
// guard. The indicator picture depends on both the approach state and the second passed in.
void CScanCntrlPageIW::ShowStatus(int second)
{
  ShowApproachPicture(m_indicator, ApproachIndicatorPicture(g_approachState.load(), second));
  ShowCoarseZ(m_coarseZ, FormatCoarseZ(ReadMeterState().readout, false));
}

}  // namespace quorra
