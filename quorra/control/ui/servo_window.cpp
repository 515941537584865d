/*
 * Builds the two pages of the servo window and turns sliders, arrows, fields and buttons into
 * changes of the current buffer's servo values and the shared scan settings. On the first page an
 * input reaches OnSlider, OnSpin, OnEdit or a button handler, goes on to an Apply method that
 * calls the function of that name in the namespace, and ends in a Show method that draws from the
 * record, so the screen gives the value that was kept and not the one asked for. Controls are
 * found by number through the window service, so the numbers in the constructors, the group
 * tables, the tip tables and the switches must agree. The pages reach each other through the
 * window registry and share g_currentBuffer, g_viewOnly, g_biasScale and g_scanSettings. Filling
 * controls from the record must not run their handlers, or a mere redraw would count as an
 * operator's change.
 */
#include "control/ui/servo_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/gdi_primitives.h"
#include "app/value_scale.h"
#include "control/controller_base.h"
#include "control/controller_records.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/services.h"
#include "control/servo_scale.h"
#include "control/servo_zbar.h"
#include "data/bias_caption.h"
#include "data/buffer_banks.h"
#include "data/view_only_state.h"
#include "platform/ansi_text.h"
#include "platform/cformat.h"
#include "platform/input_request_dlg.h"
#include "platform/number_format.h"
#include "platform/number_text.h"
#include "platform/ui/dialog_controls.h"
#include "platform/ui/value_field.h"
#include "platform/ui/window_service_qt.h"
#include "platform/window_registry.h"
#include "platform/window_service.h"
#include "spectroscopy/services.h"

namespace quorra {
namespace {

// The six-id tables of the page's value groups (value field, second value field, slider, second
// slider, ruler, caption), and each group's spin buttons.
constexpr ControlGroup kGainGroup{114, 115, 101, 103, 216, 255};
// A group with one value has -1 in the places of the second value field and the second slider.
constexpr ControlGroup kRangeGroup{144, -1, 132, -1, 127, 256};
constexpr ControlGroup kSetpointGroup{113, -1, 130, -1, 215, 254};
// The value box 140 is a push button, not a line edit, so ServoField gives null for it and its
// text is written through the window service instead.
constexpr ControlGroup kOffsetGroup{140, -1, 108, -1, 248, 250};
constexpr ControlGroup kBiasGroup{141, -1, 102, -1, 124, 252};
// The Advanced page uses 142 as well, for its pulse bias field. Numbers are unique within a page
// only, which is why the lookups below take the page as well as the number.
constexpr ControlGroup kForceGroup{142, -1, 104, -1, 125, 253};

struct ServoTip {
  int id;
  const char* text;
};
// The bias and force controls (1090, 102, 141, 1091, 104, 142) are absent here because their
// wording depends on the buffer's mode and bias electrode; UpdateSetpointTips sets them.
constexpr ServoTip kServoTips[] = {
    {108, "adjust servo offset"},
    {1041, "set servo offset to 0"},
    {1092, "increment/decrement servo offset"},
    {140, "enter value for servo offset"},
    {248, "Top bar: current Z (white/orange)\nBottom bar: servo range(green/red)"},
    {109, "press to optimize servo offset NOW"},
    {132, "adjust servo range"},
    {144, "enter value for servo range"},
    {1094, "increment/decrement servo range"},
    {130, "adjust setpoint"},
    {113, "enter value setpoint"},
    {1095, "increment/decrement setpoint"},
    {101, "adjust integral gain"},
    {103, "adjust proportional gain"},
    {114, "enter value for integral gain"},
    {115, "enter value for proportional gain"},
    {1099, "increment/decrement integral gain"},
    {1098, "increment/decrement proportional gain"},
    {111, "reverse sample/probe bias"},
    {117, "narrow scale for sample/probe bias to 10%"},
    {326, "turn feedback off (caution!)"},
};
constexpr ServoTip kAdvancedTips[] = {
    {167, "automatically optimize\nservo offset periodically"},
    {1123, "time period after which\nservo offset is optimized"},
    {121, "select low-pass filter for input signal"},
    {122, "set programmable gain amp\nfor input signal"},
    {110, "generate pulse"},
    {142, "bias applied during pulse"},
    {143, "duration of pulse"},
    {120, "lift tip during pulse by this amount"},
    {1198, "bias is always ramped smoothly to new value"},
    {1007, "at startup set servo offset at half Z scale"},
    {1008, "at startup set servo range to maximum value"},
    {1894, "apply bias to probe"},
    {1893, "apply bias to tip"},
};

// The low-pass filter list and the value each entry stores.
struct ServoFilterEntry {
  const char* text;
  // Compared for equality with the record's Input_filter when the list is filled, so the stored
  // value has to be one of these figures to be found again; 0 stands for no filter.
  float kiloHertz;
};
// The position in this table is also the position in the combo box. The filter handler and
// UpdateControls carry the count of 5 as a literal, so a new entry means changing both.
constexpr ServoFilterEntry kServoFilters[] = {
    {"none", 0.0f}, {"2 kHz", 2.0f}, {"5 kHz", 5.0f}, {"10kHz", 10.0f}, {"20kHz", 20.0f}};

// The id set here is the one by which the group tables, the tips and the handlers find the control
// again.
template <class W>
W* ServoControl(QWidget* parent, int id, const char* text = nullptr)
{
  W* w = MakeControl<W>(parent, id, text);
  SetControlId(w, id);
  return w;
}

// Gives null when the lookup finds nothing or finds something that is not a widget, so a caller
// that cannot be sure of the control has to test the result.
QWidget* ServoItem(QWidget* page, int id)
{
  return qobject_cast<QWidget*>(CurrentWindowService().Control(page, id));
}

void ServoShowIds(QWidget* page, std::initializer_list<int> ids, bool show)
{
  for (int id : ids)
    if (QWidget* w = ServoItem(page, id)) w->setVisible(show);
}

// Ids without a control are passed over. UpdateGainRange relies on this when it hands in whole
// groups, including their -1 entries.
void ServoEnableIds(QWidget* page, std::initializer_list<int> ids, bool enable)
{
  for (int id : ids)
    if (QWidget* w = ServoItem(page, id)) w->setEnabled(enable);
}

// A tool tip that is also the accessible name of a control without text of its own.
void SetServoTip(QWidget* page, int id, const char* text)
{
  if (QWidget* w = ServoItem(page, id)) {
    w->setToolTip(AnsiToQString(text));
    if (!qobject_cast<QAbstractButton*>(w)) w->setAccessibleName(AnsiToQString(text));
  }
}

// Null also for a control that exists but is no line edit, such as the offset button 140.
QLineEdit* ServoField(QWidget* page, int id)
{
  return qobject_cast<QLineEdit*>(ServoItem(page, id));
}

// A value scale of the page, whose value box then says a refused value in the unit its caption names
// ("Set Point [nA]"), as its limits are said.
void DrawServoScale(QWidget* page, const QFont* font, const ControlGroup& group, float min, float max, float value1,
                    float value2, const char* caption, int decades)
{
  DrawValueScale(page, font, group, min, max, value1, value2, caption, decades);
  SetFieldUnit(ServoField(page, group.valueBox), CaptionUnit(AnsiToQString(caption)));
}

// A missing field reads as empty text, the same as a field with nothing in it.
std::string ServoFieldText(QWidget* page, int id)
{
  auto* edit = ServoField(page, id);
  return edit ? QStringToAnsi(edit->text()) : std::string();
}

// Blanks a group; its caption is a picture, so the caption text is painted as the scales paint it.
void BlankServoGroup(QWidget* page, const ControlGroup& group, const char* caption)
{
  BlankControlGroup(page, group, caption);
  if (const WindowHandle control = CurrentWindowService().Control(page, group.caption)) {
    FillWindowClient(control, g_dialogColor);
    DrawCenteredControlText(page, group.caption, caption, 252);
  }
}

// The program's own setting of a box is no operator's choice: it runs no handler.
void SetCheckedQuietly(QWidget* box, bool checked)
{
  if (auto* button = qobject_cast<QAbstractButton*>(box)) {
    // Only this button's signals are held back. A radio button that is unchecked because its
    // neighbour was set here still emits toggled(false), and the bias target handlers ignore that.
    const QSignalBlocker quiet(button);
    button->setChecked(checked);
  }
}

// The constructor gives the sliders the range 0 to 1000. A stored value beyond the drawn scale,
// say one that maps to 1200, leaves the handle at the end, at 1000.
void SetServoSlider(QWidget* page, int id, int32_t position)
{
  if (const WindowHandle w = CurrentWindowService().Control(page, id))
    CurrentWindowService().SetScrollPos(w, std::clamp(position, 0, 1000));
}

// The arrows of a spin button: each click reports a delta of +1 (up) or -1 (down).
class ServoSpinArrows : public QWidget {
 public:
  ServoSpinArrows(QWidget* parent, int id, std::function<void(int, int)> onDelta) : QWidget(parent)
  {
    SetControlId(this, id);
    setObjectName(ControlName(id));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    // The up arrow is made first so that it lies on top.
    for (int delta : {1, -1}) {
      auto* arrow = new QToolButton(this);
      arrow->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
      arrow->setFixedSize(16, 11);
      // While an arrow is held down, Qt repeats the clicked signal, so each repeat takes one more
      // step from the value stored by the step before.
      arrow->setAutoRepeat(true);
      arrow->setAccessibleName(delta > 0 ? QStringLiteral("up") : QStringLiteral("down"));
      box->addWidget(arrow);
      // The callable and both numbers are captured by value, because the click comes long after
      // the constructor's arguments are gone.
      connect(arrow, &QToolButton::clicked, this, [onDelta, id, delta] { onDelta(id, delta); });
    }
  }
};

PixelMapWidget* ServoPicture(QWidget* parent, int id, int height)
{
  auto* w = new PixelMapWidget(parent);
  SetControlId(w, id);
  w->setObjectName(ControlName(id));
  w->setFixedHeight(height);
  w->setMinimumWidth(260);
  return w;
}

bool ServoIsStm(const BufferRecord& r)
{
  return r.op_mode == 'S';
}
// This mode is a part of what ServoIsAfm accepts, so code that tells the two apart has to ask for
// this one first.
bool ServoIsAcAfm(const BufferRecord& r)
{
  return r.op_mode == 'A' && r.sub_mode == 'M';
}
bool ServoIsAfm(const BufferRecord& r)
{
  return r.op_mode == 'A';
}
// When this option is on, the bias group is shown in modes other than STM too, and the Advanced
// page offers the choice of electrode.
bool ServoBiasTarget()
{
  return CurrentControllerSettingsInputs().biasTargetOption != 0;
}

// The buffer's Z unit, two characters at most.
std::string ZUnitText(const BufferRecord& r)
{
  // The length is cut at two characters, so a z_unit that fills its space without a closing zero
  // is not read past its second character.
  return {r.z_unit, strnlen(r.z_unit, 2)};
}

// "[  ]" captions take the buffer's two-character Z unit between the brackets.
std::string ServoCaptionWithZUnit(const char* head, const BufferRecord& r)
{
  return std::string(head) + "[" + ZUnitText(r) + "]";
}

// A factor that is 0, infinite or not a number is replaced by 1, so the scale is drawn undivided
// instead of with infinite limits: a span of 200 with a factor of 0 stays 200.
float ServoSafeDivisor(float divisor)
{
  return divisor != 0.0f && std::isfinite(divisor) ? divisor : 1.0f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// "Servo"

CServoControlPage1::CServoControlPage1(QWidget* parent) : QWidget(parent)
{
  // Extra widgets must exist before the addGroup call that places them, which is why the check
  // boxes and buttons are made ahead of their group. The order of the addGroup calls is the order
  // on screen.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 6, 6, 6);
  column->setSpacing(2);
  const auto spin = [this](int id, int delta) { OnSpin(id, delta); };

  // One group: caption, ruler and a row per slider with its spin button and value field.
  struct Row {
    // These are the numbers on which OnSlider, OnSpin and OnEdit switch; a new row needs a case in
    // each of them.
    int slider, spin, field;
    // True for the servo offset alone: its value is asked for in a dialog when the button is
    // pressed, not typed in place.
    bool fieldIsButton;
  };
  const auto addGroup = [&](int caption, int ruler, int rulerHeight, std::initializer_list<Row> rows,
                            std::initializer_list<QWidget*> extras) {
    column->addWidget(ServoPicture(this, caption, 14));
    column->addWidget(ServoPicture(this, ruler, rulerHeight));
    bool first = true;
    for (const Row& r : rows) {
      auto* line = new QHBoxLayout;
      auto* slider = ServoControl<QSlider>(this, r.slider);
      slider->setOrientation(Qt::Horizontal);
      slider->setRange(0, 1000);
      // With a page step of 0 the Page keys and page-wise clicks in the groove add nothing, so the
      // servo does not jump by a large step.
      slider->setPageStep(0);
      // The handler outlives the list of rows, so it keeps its own copy of the number and no
      // reference to the row.
      const int id = r.slider;
      connect(slider, &QSlider::valueChanged, this, [this, id](int p) { OnSlider(id, p); });
      line->addWidget(slider, 1);
      line->addWidget(new ServoSpinArrows(this, r.spin, spin));
      if (r.fieldIsButton) {
        auto* button = ServoControl<QPushButton>(this, r.field, "0.0");
        button->setFixedWidth(80);
        connect(button, &QPushButton::clicked, this, [this] { OnOffsetButton(); });
        line->addWidget(button);
      } else {
        auto* edit = ServoControl<QLineEdit>(this, r.field);
        edit->setFixedWidth(80);
        edit->setMaxLength(50);
        const int field = r.field;
        connect(edit, &QLineEdit::editingFinished, this, [this, field] { OnEdit(field); });
        line->addWidget(edit);
      }
      // The extras belong to the group as a whole, so in a group of two rows they stand beside the
      // first one.
      if (first)
        for (QWidget* w : extras) line->addWidget(w);
      first = false;
      column->addLayout(line);
    }
  };

  m_servoOff = ServoControl<QCheckBox>(this, 326, "Servo Off");
  // toggled also fires when code changes the box, so code that merely shows the state has to use
  // SetCheckedQuietly or block the signals.
  connect(m_servoOff, &QCheckBox::toggled, this, [this] { OnServoOff(); });
  addGroup(255, 216, 24, {{101, 1099, 114, false}, {103, 1098, 115, false}}, {m_servoOff});

  auto* narrow = ServoControl<QCheckBox>(this, 117, "10%");
  // Swaps the scale factor between 1 and 0.1. With a maximum bias of 10 V the scale goes from
  // -10..10 V to -1..1 V, and the bias slider and arrow steps are computed from the same factor.
  connect(narrow, &QCheckBox::toggled, this, [this] {
    g_biasScale = g_biasScale == 1.0f ? 0.1f : 1.0f;
    UpdateSetpointControls();
  });
  addGroup(256, 127, 24, {{132, 1094, 144, false}}, {narrow});
  addGroup(254, 215, 24, {{130, 1095, 113, false}}, {});

  m_optimize = ServoControl<QPushButton>(this, 109, "Optimize");
  connect(m_optimize, &QPushButton::clicked, this, [this] {
    if (g_viewOnly) return;
    g_controller->CenterZ(10, 7, 0, 0, 0, 0, 0);
    UpdateOptimizeButton();
  });
  auto* middle = ServoControl<QPushButton>(this, 1041, "0");
  middle->setFixedWidth(24);
  // The stored offset is counted from one end of the Z range, so the middle that the scale draws
  // as 0 is half of range_z: with a range_z of 220 this applies 110.
  connect(middle, &QPushButton::clicked, this, [this] {
    if (g_viewOnly) return;
    ApplyServoOffset(g_currentBuffer, CurrentRecord().range_z / 2.0f);
  });
  addGroup(250, 248, 40, {{108, 1092, 140, true}}, {m_optimize, middle});

  auto* reverse = ServoControl<QPushButton>(this, 111, "\xb1");
  reverse->setFixedWidth(24);
  // Goes through ApplyTipBias like a typed value, so the field, slider and scale follow: 0.5 V
  // becomes -0.5 V.
  connect(reverse, &QPushButton::clicked, this, [this] {
    if (g_viewOnly) return;
    ApplyTipBias(g_currentBuffer, -CurrentRecord().tip_bias);
  });
  // The bias and force groups are built whatever the mode; UpdateSetpointControls later shows the
  // ones the current buffer uses.
  addGroup(252, 124, 24, {{102, 1090, 141, false}}, {reverse});
  addGroup(253, 125, 24, {{104, 1091, 142, false}}, {});
  column->addStretch(1);

  // The tips are attached by number, so this has to come after the controls are made.
  for (const ServoTip& t : kServoTips) SetServoTip(this, t.id, t.text);
  ForgetSavedGains();
  // From here on ServoPage() finds this page. Registering last keeps other code from reaching a
  // page whose controls are still being built.
  RegisterWindow(WindowId::ServoPage, this);
}

bool CServoControlPage1::ServoOffNow() const
{
  // The record decides, not the check box, because the servo can also be switched off by entering
  // a gain of 0.
  return ServoIsOff(CurrentRecord());
}

bool CServoControlPage1::LogarithmicSetpoint() const
{
  // The logarithmic flag counts in STM alone; left set in a buffer of another mode, it does not
  // change the set-point scale.
  const BufferRecord& r = CurrentRecord();
  return ServoIsStm(r) && r.stm_log_on != 0;
}

bool CServoControlPage1::IncrementalApproachClosing() const
{
  // While this holds, the range, gain and set-point groups are blanked unless the servo is off,
  // and slider or arrow input for the servo range is dropped.
  return g_approachParameters[0].values[6] != 0.0f && g_approachState.load() == 1;
}

void CServoControlPage1::ShowGains()
{
  const BufferRecord& r = CurrentRecord();
  // The limits are exponents, as the 5 decades at the end tell: the scale runs from 0.001 to 100,
  // and both gains are drawn on it.
  DrawServoScale(this, g_displayFont, kGainGroup, -3.0f, 2.0f, r.i_servo_gain, r.p_servo_gain, "Servo Gain %", 5);
  SetServoSlider(this, 101, GainSliderPosition(r.i_servo_gain));
  SetServoSlider(this, 103, GainSliderPosition(r.p_servo_gain));
}

void CServoControlPage1::ShowRange()
{
  const BufferRecord& r = CurrentRecord();
  // The range is given as plus or minus, so the scale ends at half the Z range in the displayed
  // unit. With range_z 200, a sensitivity of 50 and a unit factor of 10 the top is 200 * 50 / 20 =
  // 500.
  const float top = r.range_z * r.calibration.values[kCalZSens] / (2.0f * ServoSafeDivisor(r.z_unit_factor));
  DrawServoScale(this, g_displayFont, kRangeGroup, 0.0f, top, ShownServoRange(r), 0.0f,
                 ServoCaptionWithZUnit("Servo Range \xb1", r).c_str(), 0);
  // The slider works on the stored servo_range and range_z, while the scale above takes the
  // converted figure; mixing the two would put the handle in the wrong place.
  SetServoSlider(this, 132, ServoRangeSliderPosition(r.servo_range, r.range_z));
  // The servo range is also drawn as a bar in the offset group, so that picture has to follow.
  DrawZBar();
}

void CServoControlPage1::ShowSetpoint()
{
  const BufferRecord& r = CurrentRecord();
  const SetpointScale scale = SetpointScaleOf(r);
  // The logarithmic scale takes exponents as its limits, the linear one takes 0 and the full
  // scale. The slider below gets the same flag, so handle and scale agree.
  if (LogarithmicSetpoint()) {
    DrawServoScale(this, g_displayFont, kSetpointGroup, static_cast<float>(scale.minExponent),
                   static_cast<float>(scale.maxExponent), r.setpoint, 0.0f, "Set Point [nA]", 4);
    // Comes after the scale is drawn, so that this shorter text is the one left in the field.
    SetDlgItemValueCompact(this, 113, r.setpoint, 1);
  } else {
    DrawServoScale(this, g_displayFont, kSetpointGroup, 0.0f, static_cast<float>(scale.fullScale), r.setpoint, 0.0f,
                   "Set Point [nA]", 0);
  }
  SetServoSlider(this, 130, SetpointSliderPosition(r.setpoint, r, LogarithmicSetpoint()));
}

void CServoControlPage1::ShowBias()
{
  const BufferRecord& r = CurrentRecord();
  const float maxBias = r.calibration.values[kCalMaxBias];
  char caption[16] = {};
  GetBiasCaption(g_currentBuffer, nullptr, caption);
  // The limits shrink with the 10% box: a maximum of 10 V and a factor of 0.1 give -1 to 1 V. The
  // slider position is worked out with the same factor.
  DrawServoScale(this, g_displayFont, kBiasGroup, -g_biasScale * maxBias, g_biasScale * maxBias, r.tip_bias, 0.0f,
                 caption, 0);
  SetServoSlider(this, 102, BiasSliderPosition(r.tip_bias, g_biasScale, maxBias));
}

void CServoControlPage1::ShowForce()
{
  const BufferRecord& r = CurrentRecord();
  const float maxBias = r.calibration.values[kCalMaxBias];
  // An amplitude has no sign, so its scale starts at 0, whereas a force set-point runs to both
  // sides of 0. The slider is told the mode too and has to match.
  if (ServoIsAcAfm(r))
    DrawServoScale(this, g_displayFont, kForceGroup, 0.0f, maxBias, r.force_setpnt, 0.0f, "Amplitude Setpoint[V]", 0);
  else
    DrawServoScale(this, g_displayFont, kForceGroup, -maxBias, maxBias, r.force_setpnt, 0.0f, "Force Setpoint[V]", 0);
  SetServoSlider(this, 104, ForceSliderPosition(r.force_setpnt, ServoIsAcAfm(r)));
}

void CServoControlPage1::ShowServoOffset()
{
  const BufferRecord& r = CurrentRecord();
  // The full Z range in the displayed unit, drawn half to each side of 0. With range_z 200, a
  // sensitivity of 50 and a unit factor of 10 the span is 1000 and the scale runs from -500 to
  // 500.
  const float span = r.range_z * r.calibration.values[kCalZSens] / ServoSafeDivisor(r.z_unit_factor);
  const float shown = ShownServoOffset(r);
  DrawServoScale(this, g_displayFont, kOffsetGroup, -span / 2.0f, span / 2.0f, shown, 0.0f,
                 ServoCaptionWithZUnit("\xabSurface  Servo Offset", r).c_str(), 0);
  ShowControllerServoOffset();
}

void CServoControlPage1::ShowControllerServoOffset()
{
  // Updates the value, slider, button and bars without redrawing the scale, whose limits do not
  // depend on the offset.
  const BufferRecord& r = CurrentRecord();
  if (QWidget* field = ServoItem(this, 140))
    CurrentWindowService().SetText(field, FormatC("%0.1f", ShownServoOffset(r)));
  SetServoSlider(this, 108, ServoOffsetSliderPosition(r));
  UpdateOptimizeButton();
  DrawZBar();
  // An offset typed in the dialog is still waiting for its answer; this redraw shows the value in
  // force, so now it can be compared with the one asked for.
  if (m_askedOffset) SayAskedOffset();
}

void CServoControlPage1::SayAskedOffset()
{
  const AskedOffset asked = *m_askedOffset;
  // Cleared before anything is said, so that one typed offset gives one message even if saying it
  // leads to another redraw.
  m_askedOffset.reset();
  const BufferRecord& r = CurrentRecord();
  const auto text = [](float offset) { return QString::fromLatin1(FormatC("%0.1f", double(offset)).c_str()); };
  // The controller holds the offset within its own range and answers with the one in force: an
  // offset shown as typed is not said.
  const float kept = ShownServoOffset(r);
  // Offsets are compared as the text the operator sees, with one decimal: 12.34 asked and 12.31
  // kept both read 12.3, and nothing is said.
  const QString keptText = text(kept);
  if (keptText == text(asked.shown)) return;
  const std::string unit = " " + ZUnitText(r);
  // Tells a limited change from none. With the top at 500, typing 900 from 0 reports that the
  // offset was set to 500; typing it while already at 500 reports that the field keeps its value.
  const bool changed = keptText != text(asked.before);
  SayTextLimited(asked.typed,
                 FormatC("a servo offset is at %s %s%s", kept < asked.shown ? "most" : "least",
                         MessageNumberText(kept).c_str(), unit.c_str()),
                 changed ? SetWords(true, "the servo offset", keptText, unit.c_str(), true)
                         : "the field keeps " + keptText.toStdString());
}

void CServoControlPage1::DrawZBar()
{
  DrawServoZBar(this, g_currentBuffer);
}

void CServoControlPage1::UpdateOptimizeButton()
{
  // The button does not follow these three states by itself, so code that changes one of them has
  // to call this again, as the gain, offset, servo switch and auto-optimize paths do.
  m_optimize->setEnabled(g_highVoltageOn != 0 && GroupIsControllerEnabled(g_currentBuffer) &&
                         g_scanSettings.auto_optimize == 0);
}

void CServoControlPage1::UpdateGainRange()
{
  const bool enable = g_viewOnly == 0;
  // View-only mode greys the whole group. The arrows are listed apart because ControlGroup has no
  // place for them.
  const auto enableGroup = [&](const ControlGroup& g, std::initializer_list<int> spins) {
    ServoEnableIds(this, {g.valueBox, g.valueBox2, g.scrollBar, g.scrollBar2, g.scale, g.caption}, enable);
    ServoEnableIds(this, spins, enable);
  };
  // Servo off is tested ahead of the approach and the sweep, so the gains stay usable in that
  // state: entering one is a way to switch the servo on again.
  if (ServoOffNow()) {
    BlankServoGroup(this, kRangeGroup, "Range");
    BlankServoGroup(this, kSetpointGroup, "Setpoint");
    ServoEnableIds(this, {1094, 1095}, false);
    enableGroup(kGainGroup, {1099, 1098});
    ShowGains();
  } else if (IncrementalApproachClosing() || SweepTakesServoGroups()) {
    // An approach or a sweep takes over these groups, so they are blanked and their arrows
    // disabled until a later call finds neither one running.
    BlankServoGroup(this, kRangeGroup, "Range");
    BlankServoGroup(this, kGainGroup, "Gain");
    BlankServoGroup(this, kSetpointGroup, "Setpoint");
    ServoEnableIds(this, {1094, 1095, 1099, 1098}, false);
  } else {
    const bool stm = ServoIsStm(CurrentRecord());
    // The current set-point exists in STM alone; in other modes its controls are hidden, not just
    // disabled.
    ServoShowIds(this, {113, 254, 215, 1095, 130}, stm);
    if (stm) ShowSetpoint();
    enableGroup(kRangeGroup, {1094});
    enableGroup(kSetpointGroup, {1095});
    enableGroup(kGainGroup, {1099, 1098});
    ShowGains();
    ShowRange();
  }
  // Set without signals: otherwise the box would run OnServoOff, which switches the servo and
  // calls this method again.
  SetCheckedQuietly(m_servoOff, ServoOffNow());
  UpdateSetpointControls();
}

void CServoControlPage1::UpdateSetpointControls()
{
  const BufferRecord& r = CurrentRecord();
  // In this state AC mode loses just the bias arrows and the reverse button, while the other modes
  // lose the whole bias group. The early return leaves the force group as it stood.
  if (IncrementalApproachClosing()) {
    if (ServoIsAcAfm(r))
      ServoShowIds(this, {1090, 111}, false);
    else
      ServoShowIds(this, {141, 252, 124, 102, 1090, 111, 117}, false);
    return;
  }
  if (SweepTakesBias()) {
    ServoShowIds(this, {141, 252, 124, 102, 1090, 111, 117}, false);
    return;
  }
  // STM shows the bias as a matter of course; other modes do so only where the bias electrode can
  // be chosen. Values are drawn just for groups that are shown.
  const bool bias = ServoIsStm(r) || ServoBiasTarget();
  ServoShowIds(this, {141, 252, 124, 102, 1090, 111, 117}, bias);
  if (bias) ShowBias();
  const bool force = ServoIsAfm(r);
  ServoShowIds(this, {142, 253, 125, 104, 1091}, force);
  if (force) ShowForce();
}

void CServoControlPage1::UpdateSetpointTips()
{
  char caption[16] = {};
  GetBiasCaption(g_currentBuffer, nullptr, caption);
  std::string name(caption);
  // "Bias[V]" has 7 characters and becomes "Bias". A caption shorter than 3 gives an empty name,
  // since the unsigned subtraction would otherwise wrap to a huge size.
  name.resize(name.size() >= 3 ? name.size() - 3 : 0);  // without its "[V]"
  SetServoTip(this, 1090, ("increment/decrement " + name).c_str());
  SetServoTip(this, 102, ("adjust " + name).c_str());
  SetServoTip(this, 141, ("enter value for " + name).c_str());
  const BufferRecord& r = CurrentRecord();
  // The AC case has to come first because ServoIsAfm holds for it too. In STM neither branch runs,
  // as the force group is hidden there.
  if (ServoIsAcAfm(r)) {
    SetServoTip(this, 1091, "increment/decrement Amplitude Setpoint");
    SetServoTip(this, 104, "adjust Amplitude Setpoint");
    SetServoTip(this, 142, "enter value Amplitude Setpoint");
  } else if (ServoIsAfm(r)) {
    SetServoTip(this, 1091, "increment/decrement Force Setpoint");
    SetServoTip(this, 104, "adjust Force Setpoint");
    SetServoTip(this, 142, "enter value for Force Setpoint");
  }
}

void CServoControlPage1::Refresh()
{
  // UpdateGainRange also takes care of the set-point, bias and force groups; the offset is the one
  // group it leaves out.
  UpdateGainRange();
  ShowServoOffset();
}

void CServoControlPage1::showEvent(QShowEvent* event)
{
  QWidget::showEvent(event);
  // The mode or the bias electrode may have changed while the page was hidden, so tips and values
  // are taken anew when it is shown.
  UpdateSetpointTips();
  Refresh();
}

void CServoControlPage1::PrepareSlowSweep(int32_t command, bool stm)
{
  // Command 1 puts dashes in the bias field in STM, where the sweep moves the bias, and command 0
  // brings the stored value back. Other commands change nothing here.
  if (command == 1 && stm) {
    if (QWidget* field = ServoItem(this, 141)) CurrentWindowService().SetText(field, "-------");
  } else if (command == 0) {
    UpdateSetpointControls();
  }
}

void CServoControlPage1::ApplyGain(int buffer, float gain, bool integral)
{
  bool switched = false;
  (integral ? quorra::ApplyIntegralGain : quorra::ApplyProportionalGain)(buffer, gain, &switched);
  // A gain can switch the servo on or off, for instance when it is set to 0. The range and
  // set-point groups then have to be blanked or brought back, which ShowGains alone does not do.
  if (switched) UpdateGainRange();
  ShowGains();
  UpdateOptimizeButton();
  m_edited->Set();
}

// The common end of the Apply methods: draw first, then flag the edit. The Show methods read the
// current record, so the buffer argument chooses what is changed, not what is drawn.
void CServoControlPage1::Applied(void (CServoControlPage1::*show)())
{
  (this->*show)();
  m_edited->Set();
}

void CServoControlPage1::ApplyIntegralGain(int buffer, float gain)
{
  ApplyGain(buffer, gain, true);
}
void CServoControlPage1::ApplyProportionalGain(int buffer, float gain)
{
  ApplyGain(buffer, gain, false);
}

void CServoControlPage1::ApplyServoRange(int buffer, float range)
{
  // The quorra:: prefix is needed: without it the name would mean this very method, which would
  // call itself without end. The same goes for the other methods that share a name with a function
  // of the namespace.
  quorra::ApplyServoRange(buffer, range);
  Applied(&CServoControlPage1::ShowRange);
}

void CServoControlPage1::ApplyServoOffset(int buffer, float offset)
{
  // A new offset makes an earlier question void. Clearing it first also keeps the redraw just
  // below from reporting on the old one.
  m_askedOffset.reset();
  quorra::ApplyServoOffset(buffer, offset);
  Applied(&CServoControlPage1::ShowControllerServoOffset);
}

// The linear and the logarithmic set-point store alike; the scale the page shows differs.
void CServoControlPage1::ApplyCurrentSetpoint(int buffer, float setpoint)
{
  quorra::ApplyCurrentSetpoint(buffer, setpoint);
  Applied(&CServoControlPage1::ShowSetpoint);
}

void CServoControlPage1::ApplyCurrentSetpointLog(int buffer, float setpoint)
{
  ApplyCurrentSetpoint(buffer, setpoint);
}

void CServoControlPage1::ApplyTipBias(int buffer, float bias)
{
  quorra::ApplyTipBias(buffer, bias);
  Applied(&CServoControlPage1::ShowBias);
}

void CServoControlPage1::ApplyForceSetpoint(int buffer, float value)
{
  quorra::ApplyForceSetpoint(buffer, value);
  Applied(&CServoControlPage1::ShowForce);
}

void CServoControlPage1::StoreForceSetpoint(int buffer, float value)
{
  quorra::StoreForceSetpoint(buffer, value);
  // Outside AFM the force group is hidden, so the value is stored without drawing it.
  if (ServoIsAfm(CurrentRecord())) ShowForce();
  m_edited->Set();
}

void CServoControlPage1::ShowServoOffBox()
{
  SetCheckedQuietly(m_servoOff, ServoOffNow());
}

void CServoControlPage1::KeepServoOff()
{
  // Here the box decides and not the record: while it is ticked, the current buffer's servo is
  // switched off whatever its gains say. m_saved is the same store that SwitchServoOn is given
  // later.
  if (!m_servoOff->isChecked()) return;
  SwitchServoOff(m_saved, g_currentBuffer);
  UpdateGainRange();
}

void CServoControlPage1::SetServoOffBox(bool off)
{
  m_servoOff->show();
  {
    // The signal is blocked and OnServoOff called by hand because toggled fires only on a change.
    // This way the handler runs exactly once, even when the box already had the wanted state.
    const QSignalBlocker quiet(m_servoOff);
    m_servoOff->setChecked(off);
  }
  OnServoOff();
}

void CServoControlPage1::OnServoOff()
{
  // While only viewing, the gains stay as recorded; the box goes back to what they say.
  if (g_viewOnly) {
    ShowServoOffBox();
    return;
  }
  // The box already has its new state when this runs. The groups are redrawn after the switch,
  // because UpdateGainRange reads the result from the record.
  if (m_servoOff->isChecked())
    SwitchServoOff(m_saved, g_currentBuffer);
  else
    SwitchServoOn(m_saved, g_currentBuffer);
  UpdateGainRange();
  UpdateOptimizeButton();
  m_edited->Set();
}

void CServoControlPage1::OnSlider(int id, int position)
{
  // A position is turned into a value by the reverse of the function that its Show method uses to
  // place the handle, with the same scale arguments; a change to one side needs the other changed
  // too.
  if (g_viewOnly) return;
  const int b = g_currentBuffer;
  const BufferRecord& r = CurrentRecord();
  switch (id) {
    case 101:
      ApplyIntegralGain(b, GainFromSlider(position));
      break;
    case 103:
      ApplyProportionalGain(b, GainFromSlider(position));
      break;
    case 102:
      ApplyTipBias(b, BiasFromSlider(position, g_biasScale, r.calibration.values[kCalMaxBias]));
      break;
    case 104:
      ApplyForceSetpoint(b, ForceFromSlider(position, ServoIsAcAfm(r)));
      break;
    case 108:
      // While the automatic optimization is on, the offset belongs to it and the slider is
      // ignored; the offset arrows follow the same rule.
      if (g_scanSettings.auto_optimize == 0) ApplyServoOffset(b, ServoOffsetFromSlider(position, r));
      break;
    case 130:
      // With the servo off the set-point group is blanked, so a late slider signal must not change
      // a value that is not on screen.
      if (!ServoOffNow()) ApplyCurrentSetpoint(b, SetpointFromSlider(position, r, LogarithmicSetpoint()));
      break;
    case 132:
      if (!ServoOffNow() && !IncrementalApproachClosing())
        ApplyServoRange(b, ServoRangeFromSlider(position, r.range_z));
      break;
    default:
      break;
  }
}

void CServoControlPage1::OnSpin(int id, int delta)
{
  if (g_viewOnly) return;
  const int b = g_currentBuffer;
  const BufferRecord& r = CurrentRecord();
  switch (id) {
    case 1099:
      // One step is half a percent of the gain itself: 2.0 goes to 2.01 or 1.99. A gain of 0
      // therefore stays 0 with the arrows and has to be set by the slider or the field.
      ApplyIntegralGain(b, r.i_servo_gain + r.i_servo_gain / 200.0f * delta);
      break;
    case 1098:
      ApplyProportionalGain(b, r.p_servo_gain + r.p_servo_gain / 200.0f * delta);
      break;
    case 1095:
      if (ServoOffNow()) break;
      // On the logarithmic scale a step is one percent of the value, so 5 nA goes to 5.05 nA; on
      // the linear scale it is a fixed amount derived from the full scale.
      if (LogarithmicSetpoint())
        ApplyCurrentSetpointLog(b, r.setpoint * (1.0f + 0.01f * delta));
      else
        ApplyCurrentSetpoint(
            b, r.setpoint + GetIncrementStep(static_cast<float>(SetpointFullScale()), m_fineStep) * delta);
      break;
    case 1094:
      if (ServoOffNow() || IncrementalApproachClosing()) break;
      ApplyServoRange(b, r.servo_range + GetIncrementStep(r.range_z * 0.2f, m_fineStep) * delta);
      break;
    case 1092: {
      if (g_scanSettings.auto_optimize != 0) break;
      float step = GetIncrementStep(r.range_z * 0.2f, m_fineStep);
      // A sense other than 1 turns the direction round: with z_bias at 100 and a step of 0.5, the
      // up arrow gives 99.5.
      if (r.calibration.values[kCalServoSense] != 1.0f) step = -step;
      ApplyServoOffset(b, r.z_bias + delta * step);
      break;
    }
    case 1090:
      ApplyTipBias(b,
                   r.tip_bias + GetIncrementStep(g_biasScale * r.calibration.values[kCalMaxBias], m_fineStep) * delta);
      break;
    case 1091:
      ApplyForceSetpoint(b, r.force_setpnt + GetIncrementStep(10.0f, m_fineStep) * delta);
      break;
    default:
      break;
  }
}

void CServoControlPage1::OnEdit(int id)
{
  const int b = g_currentBuffer;
  // Not a number (or view-only): the stored value is shown again, nothing is sent.
  const auto showStored = [this, id] {
    // Redraws just the group of the field at hand. The offset 140 is missing because it is a
    // button and is handled in OnOffsetButton.
    switch (id) {
      case 114:
      case 115:
        ShowGains();
        break;
      case 113:
        ShowSetpoint();
        break;
      case 141:
        ShowBias();
        break;
      case 142:
        ShowForce();
        break;
      case 144:
        ShowRange();
        break;
      default:
        break;
    }
  };
  if (g_viewOnly) {
    showStored();
    return;
  }
  QLineEdit* field = ServoField(this, id);
  // The text is kept now because the redraw after applying the value overwrites the field, and the
  // messages still need what was typed.
  const QString typed = field ? field->text() : QString();
  const std::optional<float> value = TakeFieldNumber(field, showStored);
  if (!value) return;
  // A number beyond what the value can be is limited; the message says what was then set, or
  // that the field keeps the value when it was already at that end.
  const auto sayLimited = [field, &typed](const std::string& reason, bool changed, const char* what, const char* unit,
                                          bool signedValue) {
    // field->text() is read when this is called, after the Apply method has redrawn the field, so
    // it gives the value that was kept.
    SayFieldLimited(field, typed, reason, SetWords(changed, what, field->text(), unit, signedValue), unit);
  };
  // A reference to the live record, not a copy: the cases read a value before and after applying
  // it to learn what was kept and whether it changed.
  BufferRecord& r = CurrentRecord();
  switch (id) {
    case 114:
    case 115: {
      // The pointer to member lets both gains share one case while each reads its own value.
      float BufferRecord::*gain = id == 114 ? &BufferRecord::i_servo_gain : &BufferRecord::p_servo_gain;
      const float old = r.*gain;
      if (id == 114)
        ApplyIntegralGain(b, *value);
      else
        ApplyProportionalGain(b, *value);
      // The comparison below is exact, so a difference means a limit was met. If gains end at 100,
      // typing 250 leaves 100, and the message says that a gain is at most 100.
      const float kept = r.*gain;
      if (kept != *value)
        sayLimited(FormatC("a gain is at %s %s%s", kept < *value ? "most" : "least", MessageNumberText(kept).c_str(),
                           kept < *value ? "" : ", and 0 switches the servo off"),
                   kept != old, id == 114 ? "the integral gain" : "the proportional gain", "", false);
      break;
    }
    case 113: {
      const float old = r.setpoint;
      // Used for the logarithmic scale as well, since both scales store the same value.
      ApplyCurrentSetpoint(b, *value);
      const float kept = r.setpoint;
      if (kept == *value) break;
      const std::string reason =
          FormatC("a set-point is at %s %s nA", kept < *value ? "most" : "least", MessageNumberText(kept).c_str());
      // The logarithmic scale's field shows "0.0" below 0.1 nA: the message gives the set-point itself.
      if (kept != 0.0f && ReadFieldNumber(QStringToAnsi(field->text()).c_str()) == 0.0f) {
        // With 0.05 nA kept, quoting the field would report a set-point of 0.0, so the figure
        // comes from the record instead.
        const std::string exact = MessageNumberText(kept);
        SayFieldLimited(field, typed, reason,
                        kept != old ? SetWords(true, "the set-point", QString::fromLatin1(exact.c_str()), " nA")
                                    : "the set-point is kept at " + exact + " nA");
      } else {
        sayLimited(reason, kept != old, "the set-point", " nA", false);
      }
      break;
    }
    case 141: {
      const float old = r.tip_bias;
      ApplyTipBias(b, *value);
      const float kept = r.tip_bias;
      if (kept != *value)
        sayLimited(FormatC("a tip bias is at %s %+g V", kept < *value ? "most" : "least", double(kept)), kept != old,
                   "the tip bias", " V", true);
      break;
    }
    case 142: {
      const float old = r.force_setpnt;
      ApplyForceSetpoint(b, *value);
      const float kept = r.force_setpnt;
      if (kept != *value)
        sayLimited(FormatC("a force set-point is at %s %+g V", kept < *value ? "most" : "least", double(kept)),
                   kept != old, "the force set-point", " V", true);
      break;
    }
    case 144:
      // The number is typed in the buffer's Z unit and stored in volts. Without a result from the
      // conversion nothing is sent and the stored range is shown again.
      if (const std::optional<float> volts = ServoRangeFromShown(r, *value)) {
        const float old = r.servo_range;
        // The conversion rounds, so the check below lets through a difference of one part in
        // 100000, such as 0.001 at 100 volts. Infinity needs its own test: the difference and the
        // tolerance would both be infinite, and neither is greater than the other.
        ApplyServoRange(b, *volts);
        // Digits beyond a float's range convert to an infinite number of volts, held at the top.
        if (!std::isfinite(*volts) || std::fabs(r.servo_range - *volts) > 1e-5f * std::fabs(*volts)) {
          // The limit is turned back into the displayed unit, because the volts used above would
          // mean nothing beside the typed figure.
          const std::string unit = " " + ZUnitText(r);
          sayLimited(FormatC("a servo range is at %s %s%s", r.servo_range < *volts ? "most" : "least",
                             MessageNumberText(ShownServoRange(r)).c_str(), unit.c_str()),
                     r.servo_range != old, "the servo range", unit.c_str(), false);
        }
      } else {
        ShowRange();
      }
      break;
    default:
      break;
  }
}

void CServoControlPage1::OnOffsetButton()
{
  if (g_viewOnly) return;
  // Kept for the message, which has to tell whether the offset moved at all. Like the typed
  // number, it is in the displayed unit and not in volts.
  const float before = ShownServoOffset(CurrentRecord());
  float shown = before;
  unsigned char cancelled = 0;
  AskForNumber(this, &shown, &cancelled, "Please enter a new value for the Servo Offset.");
  if (cancelled) return;
  // The typed text, not only its leading number, must be a number: an empty box or a typing slip
  // read as 0 would move Z to the middle of its range. Such text is refused as in a value field.
  if (!ReadFieldNumber(g_inputRequestDlg.m_answer)) {
    // Redrawn before the refusal, because the message quotes the button's text as the value that
    // stays.
    ShowControllerServoOffset();
    const auto* field = qobject_cast<QAbstractButton*>(ServoItem(this, 140));
    RefuseFieldText(g_inputRequestDlg.m_answer, field ? QStringToAnsi(field->text().trimmed()) : std::string());
    return;
  }
  const BufferRecord& r = CurrentRecord();
  // From here the value is in volts; a failed conversion shows the old offset again and sends
  // nothing.
  const std::optional<float> volts = ServoOffsetFromShown(r, shown);
  if (!volts) {
    ShowControllerServoOffset();
    return;
  }
  // Must come before m_askedOffset is set: applying clears that member and redraws at once, and
  // with the question already in place the message would be given before the controller has
  // answered.
  ApplyServoOffset(g_currentBuffer, *volts);
  // An offset beyond the Z range is held at its end, and the controller holds it within its own
  // range: what was set is said when the controller answers with the offset in force.
  m_askedOffset = AskedOffset{g_inputRequestDlg.m_answer, shown, before};
}

// ---------------------------------------------------------------------------------------------
// "Advanced"

CServoControlPage2::CServoControlPage2(QWidget* parent) : QWidget(parent)
{
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 6, 6, 6);

  // The two radio buttons share this box as their parent, which is what makes Qt let only one of
  // them be checked.
  auto* target = ServoControl<QGroupBox>(this, 1892, "Bias Applied To");
  auto* targetRow = new QHBoxLayout(target);
  auto* sample = ServoControl<QRadioButton>(target, 1893, "Sample");
  auto* probe = ServoControl<QRadioButton>(target, 1894, "Probe");
  targetRow->addWidget(sample);
  targetRow->addWidget(probe);
  // Picking one button makes both emit toggled. Acting just on the one that was switched on runs
  // OnBiasTarget once per choice.
  connect(sample, &QRadioButton::toggled, this, [this](bool on) {
    if (on) OnBiasTarget(0);
  });
  connect(probe, &QRadioButton::toggled, this, [this](bool on) {
    if (on) OnBiasTarget(1);
  });
  column->addWidget(target);

  auto* pulse = ServoControl<QGroupBox>(this, 1895, "Pulse");
  auto* pulseRows = new QVBoxLayout(pulse);
  pulseRows->addWidget(ServoControl<QLabel>(pulse, 1896, "Bias[V]    Period[\xb5s]     dz[\xc5]"));
  auto* pulseLine = new QHBoxLayout;
  auto* fire = ServoControl<QPushButton>(pulse, 110, "_||_");
  connect(fire, &QPushButton::clicked, this, [] {
    const BufferRecord& r = CurrentRecord();
    // Channel 9 needs both conditions: the electrode choice is offered and this buffer's bias goes
    // to the probe. A BiasAppliedTo of 1 left in the record while the option is off still gives
    // channel 3.
    const int32_t channel = ServoBiasTarget() && r.BiasAppliedTo == 1 ? 9 : 3;
    g_controller->ApplyPulse(channel, g_scanSettings.pulse_length, g_scanSettings.pulse_bias, g_scanSettings.pulse_dz);
  });
  pulseLine->addWidget(fire);
  for (int id : {142, 143, 120}) {
    auto* edit = ServoControl<QLineEdit>(pulse, id);
    edit->setMaxLength(50);
    edit->setFixedWidth(70);
    connect(edit, &QLineEdit::editingFinished, this, [this, id] { OnPulseEdit(id); });
    pulseLine->addWidget(edit);
  }
  pulseRows->addLayout(pulseLine);
  auto* smooth = ServoControl<QCheckBox>(pulse, 1198, "Smooth Bias Adjust");
  connect(smooth, &QCheckBox::toggled, this, [this](bool on) {
    g_scanSettings.Smooth_bias_ad = on ? 1 : 0;
    g_controller->SendBufferParameters(g_currentBuffer);
    m_edited->Set();
  });
  pulseRows->addWidget(smooth);
  column->addWidget(pulse);

  auto* input = new QGroupBox(QStringLiteral("Input Stage"), this);
  auto* inputRow = new QHBoxLayout(input);
  inputRow->addWidget(ServoControl<QLabel>(input, 1746, "Low-Pass Filter:"));
  m_filter = ServoControl<QComboBox>(input, 121);
  for (const ServoFilterEntry& f : kServoFilters) m_filter->addItem(QString::fromLatin1(f.text));
  inputRow->addWidget(m_filter);
  m_gain = ServoControl<QComboBox>(input, 122);
  // The position is what gets stored, and the gain is 2 to that power: position 3 is a gain of 8.
  for (const char* g : {"1", "2", "4", "8", "16"}) m_gain->addItem(QString::fromLatin1(g));
  inputRow->addWidget(m_gain);
  auto* log = ServoControl<QCheckBox>(input, 116, "Log");
  inputRow->addWidget(log);
  // activated comes from the operator's choice and not from setCurrentIndex, so UpdateControls can
  // set both lists without blocking their signals.
  connect(m_gain, &QComboBox::activated, this, [this](int index) {
    if (!g_viewOnly) SetInputGain(index);
  });
  connect(m_filter, &QComboBox::activated, this, [this](int index) {
    // The index is checked before it is used in the table, since a combo box can report -1 for no
    // entry.
    if (g_viewOnly || index < 0 || index >= 5) return;
    SetInputFilter(g_currentBuffer, kServoFilters[index].kiloHertz);
    m_edited->Set();
  });
  connect(log, &QCheckBox::toggled, this, [this](bool on) {
    BufferRecord& r = CurrentRecord();
    // Outside STM the flag is not stored, and UpdateControls then puts the box back to what the
    // record says.
    if (ServoIsStm(r)) r.stm_log_on = on ? 1 : 0;
    g_controller->SendBufferParameters(g_currentBuffer);
    UpdateControls();
  });
  column->addWidget(input);

  auto* offset = ServoControl<QGroupBox>(this, 1913, "Servo Offset");
  auto* offsetRow = new QHBoxLayout(offset);
  auto* autoOptimize = ServoControl<QCheckBox>(offset, 167, "Auto Optimize Every:");
  connect(autoOptimize, &QCheckBox::toggled, this, [this] { OnAutoOptimize(); });
  offsetRow->addWidget(autoOptimize);
  auto* period = ServoControl<QLineEdit>(offset, 1123);
  period->setMaxLength(50);
  connect(period, &QLineEdit::editingFinished, this, [this] { OnPeriodEdit(); });
  offsetRow->addWidget(period);
  offsetRow->addWidget(ServoControl<QLabel>(offset, 1912, "sec"));
  column->addWidget(offset);

  auto* start = new QGroupBox(QStringLiteral("At Program Start"), this);
  auto* startRow = new QVBoxLayout(start);
  auto* centre = ServoControl<QCheckBox>(start, 1007, "Center Servo Range");
  auto* maximise = ServoControl<QCheckBox>(start, 1008, "Maximize Servo Range");
  // These two settings concern the next program start, so they are stored and nothing is sent to
  // the controller.
  connect(centre, &QCheckBox::toggled, this, [](bool on) { g_scanSettings.Start_center_z = on ? 1 : 0; });
  connect(maximise, &QCheckBox::toggled, this, [](bool on) { g_scanSettings.Start_maxservo = on ? 1 : 0; });
  startRow->addWidget(centre);
  startRow->addWidget(maximise);
  column->addWidget(start);

  auto* focus = ServoControl<QPushButton>(this, 1557, "");
  focus->setFixedSize(10, 10);
  focus->setAccessibleName(QStringLiteral("focus"));
  connect(focus, &QPushButton::clicked, this, [this] { setFocus(); });
  column->addWidget(focus, 0, Qt::AlignRight);
  column->addStretch(1);

  for (const ServoTip& t : kAdvancedTips) SetServoTip(this, t.id, t.text);
  // The filter and the automatic optimisation stay reachable through the settings and scripts.
  ServoShowIds(this, {121, 1746, 167, 1123, 1912, 1913}, false);
  RegisterWindow(WindowId::ServoAdvancedPage, this);
}

void CServoControlPage2::showEvent(QShowEvent* event)
{
  QWidget::showEvent(event);
  UpdateControls();
}

void CServoControlPage2::ShowPulseValues()
{
  WindowService& service = CurrentWindowService();
  const struct {
    int id;
    const char* format;
    float value;
  } fields[] = {{142, "%0.2f", g_scanSettings.pulse_bias},
                {143, "%0.0f", g_scanSettings.pulse_length},
                {120, "%0.2f", g_scanSettings.pulse_dz}};
  for (const auto& f : fields)
    if (QWidget* w = ServoItem(this, f.id)) service.SetText(w, FormatC(f.format, f.value));
}

void CServoControlPage2::UpdateControls()
{
  // Filling the page must not count as an edit: boxes are set with their signals blocked, the
  // lists listen to activated, and setting a line edit's text does not emit editingFinished.
  const BufferRecord& r = CurrentRecord();
  // The list has five entries, so a record with a gain position outside 0 to 4 shows the nearest
  // one instead of an empty list.
  m_gain->setCurrentIndex(std::clamp(r.Prog_inp_gain, 0, 4));
  SetCheckedQuietly(ServoItem(this, 167), g_scanSettings.auto_optimize != 0);
  CurrentWindowService().SetText(ServoItem(this, 1123), FormatC("%d", g_scanSettings.auto_optimize_period));
  SetCheckedQuietly(ServoItem(this, 1198), g_scanSettings.Smooth_bias_ad != 0);
  SetCheckedQuietly(ServoItem(this, 1007), g_scanSettings.Start_center_z != 0);
  SetCheckedQuietly(ServoItem(this, 1008), g_scanSettings.Start_maxservo != 0);
  SetCheckedQuietly(ServoItem(this, 116), r.stm_log_on != 0);
  ShowPulseValues();
  // The search starts at 1, so a stored value that matches no entry falls back to "none" at
  // position 0.
  int filter = 0;
  for (int i = 1; i < 5; ++i)
    if (r.Input_filter == kServoFilters[i].kiloHertz) filter = i;
  m_filter->setCurrentIndex(filter);

  auto* sample = qobject_cast<QRadioButton*>(ServoItem(this, 1893));
  auto* probe = qobject_cast<QRadioButton*>(ServoItem(this, 1894));
  // With the electrode choice on offer the method ends inside this branch and leaves the pulse
  // controls as they are; without it, the pulse controls depend on STM.
  if (ServoBiasTarget()) {
    ServoShowIds(this, {1892, 1893, 1894}, true);
    ServoEnableIds(this, {1893, 1894}, true);
    sample->setText(QStringLiteral("Sample"));
    SetCheckedQuietly(r.BiasAppliedTo == 0 ? sample : probe, true);
    return;
  }
  ServoShowIds(this, {1894, 1892}, false);
  // Ticked while hidden, so that no earlier choice of the probe stays marked for the time the
  // option is turned on again.
  SetCheckedQuietly(sample, true);
  sample->setEnabled(false);
  sample->setVisible(false);
  sample->setText(QStringLiteral("Virtual Tip"));
  ServoShowIds(this, {110, 142, 143, 120, 1198, 1895, 1896}, ServoIsStm(r));
}

void CServoControlPage2::SetPulseBias(int buffer, float value)
{
  quorra::SetPulseBias(buffer, value);
  ShowPulseValues();
  m_edited->Set();
}

void CServoControlPage2::SetPulseDuration(int, float value)
{
  // The pulse duration is one setting shared by the buffers, so the buffer number is not used.
  quorra::SetPulseDuration(value);
  ShowPulseValues();
  m_edited->Set();
}

void CServoControlPage2::OnPulseEdit(int id)
{
  QLineEdit* field = ServoField(this, id);
  const QString typed = field ? field->text() : QString();
  const std::optional<float> value = TakeFieldNumber(field, [this] { ShowPulseValues(); });
  if (!value) return;
  if (id == 142) {
    // Read before the new value is set; afterwards there would be no telling whether the setting
    // changed.
    const float old = g_scanSettings.pulse_bias;
    SetPulseBias(g_currentBuffer, *value);
    // The sign is dropped so that the lower limit stays below the upper one even with a negative
    // calibration value.
    const float limit = std::fabs(CurrentRecord().calibration.values[kCalMaxBias]);
    SayFieldBounded(field, typed, *value, -limit, limit, "a pulse bias", " V", g_scanSettings.pulse_bias != old, true);
  }
  if (id == 143) {
    const float old = g_scanSettings.pulse_length;
    SetPulseDuration(g_currentBuffer, *value);
    SayFieldBounded(field, typed, *value, 0.0f, 65535.0f, "a pulse duration", " \xB5s",
                    g_scanSettings.pulse_length != old);
  }
  if (id == 120) {
    const float old = g_scanSettings.pulse_dz;
    // Shown again only when the lift was limited to the Z range.
    const float kept = quorra::SetPulseLift(g_currentBuffer, *value);
    if (kept != *value) {
      ShowPulseValues();
      SayFieldLimited(field, typed,
                      FormatC("a pulse lift is at %s %s \xC5 within the Z range", kept < *value ? "most" : "least",
                              MessageNumberText(kept).c_str()),
                      SetWords(kept != old, "the pulse lift", field->text(), " \xC5", true), " \xC5");
    }
    m_edited->Set();
  }
}

void CServoControlPage2::OnAutoOptimize()
{
  if (g_viewOnly) return;
  // The setting is flipped, not copied from the box, so this must run once per click;
  // UpdateControls sets the box with its signals blocked for that reason.
  g_scanSettings.auto_optimize = g_scanSettings.auto_optimize ? 0 : 1;
  UpdateControls();
  if (const std::optional<float> period = ReadFieldNumber(ServoFieldText(this, 1123).c_str()))
    SetAutoOptimizePeriod(static_cast<int32_t>(*period));
  g_controller->SendBufferParameters(g_currentBuffer);
  // The Optimize button on the first page is disabled while the automatic optimization is on, so
  // it has to learn of the change, provided that page exists.
  if (CServoControlPage1* page = ServoPage()) page->UpdateOptimizeButton();
  m_edited->Set();
}

void CServoControlPage2::OnPeriodEdit()
{
  const auto showPeriod = [this] {
    CurrentWindowService().SetText(ServoItem(this, 1123), FormatC("%d", g_scanSettings.auto_optimize_period));
  };
  QLineEdit* field = ServoField(this, 1123);
  const QString typed = field ? field->text() : QString();
  const std::optional<float> period = TakeFieldNumber(field, showPeriod);
  if (period) {
    const int32_t old = g_scanSettings.auto_optimize_period;
    // Whole seconds an int holds: a larger number is limited, not wrapped to the other end.
    constexpr float kMostSeconds = 1e9f;
    // Fractions are cut off, so 7.9 becomes 7. The clamp comes before the conversion because a
    // float beyond the int32_t range has no defined result: 1e10 is taken as 1000000000.
    SetAutoOptimizePeriod(static_cast<int32_t>(std::clamp(*period, -kMostSeconds, kMostSeconds)));
    g_controller->SendBufferParameters(g_currentBuffer);
    m_edited->Set();
    // Shown after the setting is made, so that the field has the period in force and not the typed
    // one; the message below then speaks of that value.
    showPeriod();
    SayFieldBounded(field, typed, *period, 1.0f, kMostSeconds, "a period", " s",
                    g_scanSettings.auto_optimize_period != old);
  }
}

namespace {

// The live point-spectroscopy and electrochemistry pages follow a new bias electrode or input gain:
// their scale factors are recomputed, and a page on screen is redrawn with them. A new input gain
// also changes what their signal-versus-time recorders plot, so those take new scales too.
void RescaleLiveSpectroscopyPages(bool recorders)
{
  const struct {
    WindowId id;
    int slot;
  } pages[] = {{WindowId::PointSpectroscopyPage, 0}, {WindowId::EcPage, 1}};
  for (const auto& p : pages) {
    const WindowHandle window = RegisteredWindow(p.id);
    if (!window) continue;
    // The scale factors come first because the redraw uses them. A hidden page gets new factors
    // but no redraw, and a page that is not registered is skipped.
    spectroscopy().UpdateScaleFactors(p.slot);
    if (CurrentWindowService().IsVisible(window)) spectroscopy().RefreshPage(p.slot);
    if (recorders) spectroscopy().RescaleRecorder(p.slot);
  }
}

}  // namespace

void CServoControlPage2::OnBiasTarget(int32_t target)
{
  // Only a real change of the electrode reverses the bias: clicking the chosen one again does not.
  if (SetBiasAppliedTo(g_currentBuffer, target)) {
    if (CServoControlPage1* page = ServoPage()) {
      // A bias of 0.5 V on one side of the junction becomes -0.5 V on the other, which keeps the
      // voltage between tip and sample the same.
      page->ApplyTipBias(g_currentBuffer, -CurrentRecord().tip_bias);
      // The tips name the bias after its caption, which depends on the electrode, so they are set
      // again after the switch.
      page->UpdateSetpointTips();
    }
  }
  RescaleLiveSpectroscopyPages(false);
  m_edited->Set();
}

void CServoControlPage2::SetInputGain(int index)
{
  // The gain is stored before the monitor, the controls and the spectroscopy pages are brought up
  // to date, since they are to show the new one. The recorders are included because the gain
  // changes what they plot.
  quorra::SetInputGain(g_currentBuffer, index);
  control().RepaintMonitor();
  UpdateControls();
  m_edited->Set();
  RescaleLiveSpectroscopyPages(true);
}

CServoControlPage1* ServoPage()
{
  // Null until the page has registered itself, so callers test the result.
  return qobject_cast<CServoControlPage1*>(RegisteredWindow(WindowId::ServoPage));
}

CServoControlPage2* ServoAdvancedPage()
{
  return qobject_cast<CServoControlPage2*>(RegisteredWindow(WindowId::ServoAdvancedPage));
}

}  // namespace quorra

CServoControlFrame::CServoControlFrame(QWidget* owner) : CMiniFrame(QStringLiteral("Servo Control"), owner)
{
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Sheet());
  // The sheet is the parent of both pages, so Qt deletes them with it. This page is added first
  // because index 0 is chosen below.
  Sheet()->addTab(new quorra::CServoControlPage1(Sheet()), QStringLiteral("Servo"));
  Sheet()->addTab(new quorra::CServoControlPage2(Sheet()), QStringLiteral("Advanced"));
  Sheet()->setCurrentIndex(0);
  // Last, so that the window takes its size from the finished pages.
  adjustSize();
}

void CServoControlFrame::UpdateTitle()
{
  quorra::control().UpdateServoControlTitle();
}

void CServoControlFrame::showEvent(QShowEvent* event)
{
  CMiniFrame::showEvent(event);
  // The title may have gone out of date while the window was hidden, so it is set anew whenever
  // the window is shown.
  UpdateTitle();
}
