/*
 * Shows the output calibration boxes and drives the controller's test patterns. Refresh copies the
 * values reached through m_state into the boxes, OnBoxChanged stores one finished box, and OnApply
 * hands the values to the controller as a trial. The test buttons and the ramp box act on
 * g_controller at once through DefineTest, apart from the stored values. A pattern keeps no state
 * here, so OK, Cancel and the destructor each switch it off unconditionally.
 */
#include "data/ui/setup_outputs_page.h"

#include <optional>
#include <utility>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "control/controller_base.h"
#include "data/ui/channel_rows.h"
#include "platform/ui/dialog_controls.h"
#include "platform/ui/value_field.h"

namespace quorra {

namespace {

// The ids serve as keys in m_tests and, written as digits, as the buttons' object names.
constexpr int kXyzZeroButton = 1559;
constexpr int kXyPlusMaxButton = 1560;
constexpr int kXyMinusMaxButton = 1561;

}  // namespace

CPrefPageCalibDAC::CPrefPageCalibDAC(const SetupPageState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
  auto* layout = new QGridLayout(this);
  // DAC 6 to 9 sit on the interface and auxiliary boards.
  AddChannelRows(this, layout, 0, kOutputRows, 6, m_boxes);
  auto* interfaceBoard = new QGroupBox(QStringLiteral("Corvan2 Interface Board"), this);
  auto* interfaceLayout = new QGridLayout(interfaceBoard);
  // The three calls take consecutive parts of kOutputRows, entries 0 to 5, 6 and 7, then 8 and 9,
  // so the table's order decides which board a channel appears under. All boxes end up in the same
  // m_boxes.
  AddChannelRows(interfaceBoard, interfaceLayout, 0, kOutputRows + 6, 2, m_boxes);
  layout->addWidget(interfaceBoard, 7, 0, 1, 4);
  auto* auxBoard = new QGroupBox(QStringLiteral("Corvan2 Auxiliary Board"), this);
  auto* auxLayout = new QGridLayout(auxBoard);
  AddChannelRows(auxBoard, auxLayout, 0, kOutputRows + 8, 2, m_boxes);
  layout->addWidget(auxBoard, 8, 0, 1, 4);

  const std::pair<int, const char*> tests[3] = {
      {kXyzZeroButton, "xyz=0"}, {kXyPlusMaxButton, "xy=+Max"}, {kXyMinusMaxButton, "xy=-Max"}};
  int column = 0;
  for (const auto& [id, caption] : tests) {
    auto* button = new QPushButton(QString::fromLatin1(caption), this);
    button->setObjectName(QString::number(id));
    m_tests[id] = button;
    layout->addWidget(button, 9, column++);
    connect(button, &QPushButton::clicked, this, [this, id = id] { OnTestButton(id); });
  }
  m_ramp = new QCheckBox(QStringLiteral("Generate Triangular Ramp on  X, Y and Tip Bias (+/-Maximum Volt)"), this);
  m_ramp->setObjectName(QStringLiteral("1008"));
  layout->addWidget(m_ramp, 10, 0, 1, 4);
  // Qualified because the member OnBoxChanged(int) hides the free function of the same name.
  quorra::OnBoxChanged(m_ramp, m_filling, [this](bool on) { OnRamp(on); });

  for (auto& [id, box] : m_boxes)
    connect(box, &QLineEdit::editingFinished, this, [this, id = id] { OnBoxChanged(id); });
  Refresh();
  m_initialized = true;
}

// g_controller is used unchecked, so it must outlive the page.
CPrefPageCalibDAC::~CPrefPageCalibDAC()
{
  // A test pattern must not outlive the page.
  g_controller->DefineTest(kTestOff);
}

QLineEdit* CPrefPageCalibDAC::Box(int id) const
{
  auto it = m_boxes.find(id);
  return it == m_boxes.end() ? nullptr : it->second;
}

QPushButton* CPrefPageCalibDAC::TestButton(int id) const
{
  auto it = m_tests.find(id);
  return it == m_tests.end() ? nullptr : it->second;
}

void CPrefPageCalibDAC::showEvent(QShowEvent* event)
{
  Refresh();
  QWidget::showEvent(event);
}

void CPrefPageCalibDAC::Refresh()
{
  // Comes before the check for a record, so the buttons suit the controller model even when there
  // are no values to show.
  const bool tests = g_controllerModel >= kFirstModelWithTests;
  for (auto& [id, button] : m_tests) button->setEnabled(tests);
  if (!m_state.record || !m_state.io) return;
  m_filling = true;
  for (auto& [id, box] : m_boxes) {
    const float* field = OutputBoxField(id, *m_state.record, *m_state.io);
    // The format depends on the box, hence the id. OnBoxChanged must use the same one, or an
    // untouched box would look edited.
    if (field && !box->hasFocus()) box->setText(QString::fromLatin1(FormatOutputBox(id, *field).c_str()));
    box->setEnabled(true);
  }
  m_filling = false;
}

void CPrefPageCalibDAC::OnBoxChanged(int id)
{
  if (m_filling || !m_state.record || !m_state.io) return;
  float* field = OutputBoxField(id, *m_state.record, *m_state.io);
  QLineEdit* box = Box(id);
  if (!field || !box) return;
  // Taken when the operator is done with the box: "-" or "1e" on the way to a number are no refusal.
  // A box only passed through still shows the stored value: its rounded text is not taken.
  const QString text = box->text();
  const std::optional<float> typed =
      TakeEditedFieldNumber(box, QString::fromLatin1(FormatOutputBox(id, *field).c_str()));
  if (!typed) return;
  bool limited = false;
  const std::optional<ValueLimits> limits = ChannelBoxLimits(id);
  // Kept from before the store for the message: with a lower limit of -10 and -10 stored, typing
  // -12 stores -10 again and counts as no change.
  const float old = *field;
  *field = limits ? limits->Limit(*typed, limited) : *typed;
  if (limited) {
    box->setText(QString::fromLatin1(FormatOutputBox(id, *field).c_str()));
    SayFieldBounded(box, text, *typed, limits->low, limits->high, CaptionName(box->accessibleName()),
                    CaptionUnit(box->accessibleName()).c_str(), *field != old);
  }
  RaiseFlag(m_state.changedController);
  if (m_initialized) m_modified = true;
}

void CPrefPageCalibDAC::OnTestButton(int id)
{
  // Each button first sets x, y and z to zero, so a maximum pattern starts from there; for xyz=0
  // this is already the whole test.
  g_controller->DefineTest(kTestXyzZero);
  if (id == kXyPlusMaxButton)
    g_controller->DefineTest(kTestXyPlusMax);
  else if (id == kXyMinusMaxButton)
    g_controller->DefineTest(kTestXyMinusMax);
}

void CPrefPageCalibDAC::OnRamp(bool checked)
{
  g_controller->DefineTest(checked ? kTestTriangularRamp : kTestOff);
}

void CPrefPageCalibDAC::OnApply()
{
  if (m_state.record && m_state.io) TryCalibrationOnController(*m_state.record, *m_state.io, SendOutputsTrial);
  // Cleared even when there was nothing to send.
  m_modified = false;
}

void CPrefPageCalibDAC::OnOk()
{
  {
    // The page ends the ramp itself; the box only shows it.
    const bool filling = std::exchange(m_filling, true);
    // Unticking would otherwise reach OnRamp through the box's handler. The previous state of
    // m_filling is put back afterwards, not simply false, so a fill already under way stays
    // guarded.
    m_ramp->setChecked(false);
    m_filling = filling;
  }
  // Sent whether or not the ramp was ticked, because a pattern started by a test button may be
  // running.
  g_controller->DefineTest(kTestOff);
}

void CPrefPageCalibDAC::OnCancel()
{
  {
    // The page ends the ramp itself; the box only shows it.
    const bool filling = std::exchange(m_filling, true);
    m_ramp->setChecked(false);
    m_filling = filling;
  }
  // Cancel ends the test only; numbers already stored by OnBoxChanged are not taken back here.
  g_controller->DefineTest(kTestOff);
}

}  // namespace quorra
