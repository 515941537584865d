/*
 * Edits the setup sheet's working copies of the microscope values, chiefly g_setupApproach.values,
 * whose entry 0 is the working device code. The constructor builds the controls once and Refresh
 * decides from that code which are visible, what they are called and which value they show.
 * Handlers store a choice or number through the setup functions; choices then call Refresh, while
 * a limited number is rewritten in its own box. StoredText is the one source of an edit's text,
 * used both to show a value and to recognise an untouched box. Values can be clamped again at
 * Apply and OK, and ShowClamped then updates their boxes.
 */
#include "data/ui/setup_microscope_page.h"

#include <cmath>
#include <optional>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "commands/microscope_choice.h"
#include "data/buffer_banks.h"
#include "data/microscope_file.h"
#include "data/scan_settings.h"
#include "data/settings_names.h"
#include "data/setup_pages.h"
#include "data/setup_sheet.h"
#include "platform/ansi_text.h"
#include "platform/cformat.h"
#include "platform/number_text.h"
#include "platform/ui/dialog_controls.h"
#include "platform/ui/value_field.h"

namespace quorra {

namespace {

// Edit boxes and the approach value each one holds (112 depends on the device).
const std::map<int, int> kValueOfEdit = {{107, 2}, {108, 3}, {109, 4}, {110, 5}, {111, 10}, {130, 16}, {115, 19}};
// The way back, from value to edit, for ShowClamped. Values 11 and 14 share edit 112, as the
// device decides which one it shows. The lookup uses at(), which throws for a value not listed, so
// a value that can be clamped needs an entry here.
const std::map<int, int> kEditOfValue = {{2, 107}, {3, 108}, {4, 109}, {5, 110}, {10, 111}, {11, 112}, {14, 112}};

// Captions holding bytes such as \xB5 have to pass through here: a QString made straight from the
// literal would read it as UTF-8 and lose the micro sign.
QString Text(const std::string& text)
{
  return AnsiToQString(text);
}

int WorkingCode()
{
  // The code is stored as a float among the approach values, so 3.0 gives device 3.
  return static_cast<int>(g_setupApproach.values[0]);
}

// What a message calls the value of an edit that limits it, after its caption; the DC motor's
// checks and samples are captioned by a whole explanation.
std::string ValueName(int id)
{
  switch (id) {
    case 107:
      return "the ramp amplitude (auto)";
    case 108:
      return "the ramp amplitude (manual)";
    case 109:
      return "the phase delay";
    case 110:
      return "the step size in the ramp";
    case 111:
      return "the number of checks";
    case 112:
      return WorkingCode() == 3 ? "the number of samples averaged" : "the incremental range";
    default:
      return "this value";
  }
}

}  // namespace

PrefPage3::PrefPage3(QWidget* parent)
    : QWidget(parent),
      m_approachGroup(new QGroupBox("Automatic Approach", this)),
      m_rampGroup(new QGroupBox(this)),
      m_rampWaveGroup(new QGroupBox(this)),
      m_speedGroup(new QGroupBox("Speed Assignment", this))
{
  auto* layout = new QVBoxLayout(this);

  auto* fileRow = new QHBoxLayout;
  auto* fileCaption = new QLineEdit("Microscope Definition File", this);
  fileCaption->setReadOnly(true);
  // The caption is a read-only box beside the file list, which takes the stretch; without a width
  // of its own the box shrinks and shows only the end of its caption.
  fileCaption->setMinimumWidth(fileCaption->fontMetrics().horizontalAdvance(fileCaption->text()) + 12);
  fileCaption->setObjectName("ctl1615");
  m_controls[1615] = fileCaption;
  auto* files = new QComboBox(this);
  files->setObjectName("ctl1555");
  m_controls[1555] = files;
  auto* newButton = new QPushButton("NEW", this);
  newButton->setObjectName("ctl1569");
  m_controls[1569] = newButton;
  fileRow->addWidget(fileCaption);
  fileRow->addWidget(files, 1);
  fileRow->addWidget(newButton);
  layout->addLayout(fileRow);

  auto* electronicsRow = new QHBoxLayout;
  for (int id : {1773, 1774}) {
    auto* radio = new QRadioButton(id == 1773 ? "Corvan1" : "Corvan2", this);
    radio->setObjectName(QString("ctl%1").arg(id));
    // All radio buttons here share one parent, so Qt's automatic exclusivity would join the
    // electronics and device rows into one group, and picking a device would untick the
    // electronics. It would also refuse to untick the last ticked button, which Refresh does
    // before ticking the current one.
    radio->setAutoExclusive(false);
    m_controls[id] = radio;
    electronicsRow->addWidget(radio);
    // The tick state is ignored: clicking a button that is already ticked chooses it again, and
    // Refresh puts the ticks back in line with the working copy.
    OnBoxChanged(radio, m_refresh, [this, id](bool) {
      SetMicroscopeElectronics(id == 1774 ? 1 : 0);
      Refresh();
    });
  }
  auto* gainLabel = AddLabel(0, "Deflection Gain");
  gainLabel->setObjectName("gainLabel");
  electronicsRow->addWidget(gainLabel);
  electronicsRow->addWidget(AddEdit(1906));
  gainLabel->setBuddy(m_controls[1906]);
  layout->addLayout(electronicsRow);

  auto* deviceRow = new QHBoxLayout;
  const std::pair<int, const char*> devices[] = {
      {120, "Inchworm"}, {121, "Stepper Motor"}, {122, "DC Motor"}, {123, "3 Stepper"}, {124, "ESD"}};
  for (const auto& [id, caption] : devices) {
    auto* radio = new QRadioButton(caption, this);
    radio->setObjectName(QString("ctl%1").arg(id));
    radio->setAutoExclusive(false);
    m_controls[id] = radio;
    deviceRow->addWidget(radio);
    OnBoxChanged(radio, m_refresh, [this, id = id](bool) {
      // These codes must agree with buttonOfCode in Refresh, which turns the stored code back into
      // a button. Button 121, for example, chooses device 6, and code 6 ticks 121.
      switch (id) {
        case 120:
          ChooseWorkingDevice(1);
          break;
        case 124:
          ChooseWorkingDevice(5);
          break;
        case 121:
          ChooseMotorDevice(6);
          break;
        case 122:
          ChooseMotorDevice(3);
          break;
        case 123:
          ChooseMotorDevice(2);
          break;
      }
      Refresh();
    });
  }
  layout->addLayout(deviceRow);

  auto* approach = new QGridLayout(m_approachGroup);
  QLabel* permitted = AddLabel(0, "Permitted Values   Minimum    Maximum");
  permitted->setObjectName("permittedHeading");
  approach->addWidget(permitted, 0, 0, 1, 4);
  // A value row: its explanation, the edit and the permitted minimum and maximum. The edit is named
  // by the explanation, whose words follow the working device.
  auto addValueRow = [this](QGridLayout* grid, int row, int id, const QString& caption, const QString& name) {
    QLabel* explanation = AddLabel(0, caption);
    explanation->setObjectName(name);
    explanation->setWordWrap(true);
    grid->addWidget(explanation, row, 0);
    // AddEdit enters the edit in m_controls, so it has to run before the lookups below.
    grid->addWidget(AddEdit(id), row, 1);
    SetFieldUnit(static_cast<QLineEdit*>(m_controls[id]), CaptionUnit(caption));
    explanation->setBuddy(m_controls[id]);
    for (const char* limit : {"min", "max"}) {
      QLabel* label = AddLabel(0);
      label->setObjectName(QString("%1%2").arg(limit).arg(id));
      // The second letter tells the two apart: "min" goes to column 2 and "max" to column 3.
      grid->addWidget(label, row, limit[1] == 'i' ? 2 : 3);
    }
  };
  // Both captions start empty because they depend on the working device; Refresh fills them in.
  addValueRow(approach, 1, 111, {}, "checksLabel");
  addValueRow(approach, 2, 112, {}, "samplesLabel");
  QLabel* unit = AddLabel(0);
  unit->setObjectName("unit112");
  approach->addWidget(unit, 2, 4);
  layout->addWidget(m_approachGroup);

  auto* ramp = new QGridLayout(m_rampWaveGroup);
  const std::pair<int, const char*> rampEdits[] = {{107, "ramp amplitude (auto) [V]"},
                                                   {108, "ramp amplitude (manual) [V]"},
                                                   {109, "phase delay [\xB5sec]"},
                                                   {110, "Step Size in Ramp [ V]"}};
  int row = 0;
  // The names label107 to label110 are used again: Refresh shows, hides and renames the labels by
  // them, and OnValueEdited reads the unit for its message from the caption.
  for (const auto& [id, caption] : rampEdits) addValueRow(ramp, row++, id, Text(caption), QString("label%1").arg(id));
  auto* rampOuter = new QVBoxLayout(m_rampGroup);
  rampOuter->addWidget(m_rampWaveGroup);
  layout->addWidget(m_rampGroup);

  auto* speed = new QGridLayout(m_speedGroup);
  int speedRow = 0;
  for (const auto& [id, caption] : {std::pair{130, "speed assignment at 1 %"}, {115, "speed assignment at 100 %"}}) {
    // These labels get no object name, so OnValueEdited finds no caption for 130 and 115 and gives
    // its message no unit.
    QLabel* label = AddLabel(0, caption);
    speed->addWidget(label, speedRow, 0);
    speed->addWidget(AddEdit(id), speedRow++, 1);
    label->setBuddy(m_controls[id]);
  }
  layout->addWidget(m_speedGroup);
  layout->addStretch(1);

  // activated comes only from a choice by the operator, not from Refresh setting the current
  // index.
  connect(files, &QComboBox::activated, this, &PrefPage3::OnFileChosen);
  connect(newButton, &QPushButton::clicked, this, [this] {
    AskNewMicroscopeName();
    Refresh();
  });
  connect(static_cast<QLineEdit*>(m_controls[112]), &QLineEdit::editingFinished, this, &PrefPage3::OnRangeEditFinished);
}

QLineEdit* PrefPage3::AddEdit(int id)
{
  auto* edit = new QLineEdit(this);
  edit->setObjectName(QString("ctl%1").arg(id));
  m_controls[id] = edit;
  // Edit 112 is left out because its meaning changes with the device; the constructor connects it
  // to OnRangeEditFinished instead.
  if (id != 112) connect(edit, &QLineEdit::editingFinished, this, [this, id] { OnValueEdited(id); });
  return edit;
}

// Labels are not entered in m_controls. Those that Refresh needs are found by the object name the
// caller gives them.
QLabel* PrefPage3::AddLabel(int, const QString& text)
{
  return new QLabel(text, this);
}

QWidget* PrefPage3::Control(int id) const
{
  auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

void PrefPage3::showEvent(QShowEvent* event)
{
  Refresh();
  QWidget::showEvent(event);
}

void PrefPage3::Refresh()
{
  // Held to the end of the method: the setChecked calls below would otherwise reach the radio
  // handlers, which choose a device or electronics type and call Refresh again.
  const ControlsRefresh::Scope refreshing(m_refresh);
  auto edit = [this](int id) { return static_cast<QLineEdit*>(m_controls.at(id)); };
  auto radio = [this](int id) { return static_cast<QRadioButton*>(m_controls.at(id)); };
  // Gives null for an unknown name, and the result is used unchecked below, so each name asked for
  // must have been set in the constructor.
  auto label = [this](const char* name) { return findChild<QLabel*>(name); };
  // Writes the permitted minimum and maximum beside edit id. The second argument indexes
  // g_approachLimits and is the value's number, not the edit's: edit 107 goes with value 2.
  auto limits = [&](int id, int value) {
    label(QString("min%1").arg(id).toLatin1())->setText(Text(FormatC("%4.2f", g_approachLimits[value].minimum)));
    label(QString("max%1").arg(id).toLatin1())->setText(Text(FormatC("%4.2f", g_approachLimits[value].maximum)));
  };
  const float* v = g_setupApproach.values;
  const bool modification = g_profileModificationMode != 0;
  const int code = WorkingCode();

  auto* files = static_cast<QComboBox*>(m_controls.at(1555));
  // The list is read anew on each refresh; signals stay blocked while it is emptied and refilled,
  // so the passing changes of index reach no one.
  files->blockSignals(true);
  files->clear();
  const std::vector<std::string> names = ListMicroscopeFiles();
  for (const std::string& name : names) files->addItem(Text(name));
  files->setCurrentIndex(FindNameIgnoringCase(names, g_settingsFileNames.microscopeDefinition));
  files->blockSignals(false);

  edit(1906)->setText(StoredText(1906));

  m_controls.at(1569)->setVisible(modification);
  m_controls.at(1569)->setEnabled(modification);
  // Only exactly 1 means the second type; any other number ticks the first, so one of the two is
  // ticked whatever is stored.
  radio(1773)->setChecked(v[7] != 1.0f);
  radio(1774)->setChecked(v[7] == 1.0f);
  radio(1773)->setEnabled(modification);
  radio(1774)->setEnabled(modification);

  // These two devices cannot be picked here, but their codes are still handled: a stored code of 1
  // ticks its hidden button and brings up the ramp group below.
  for (int id : {120, 124}) {
    radio(id)->setVisible(false);
    radio(id)->setEnabled(false);
  }
  radio(123)->setText("3 Stepper");
  const std::pair<int, int32_t> shown[] = {{122, g_setupSettings.Enable_DCmotor},
                                           {121, g_setupSettings.Enable_Stmotor},
                                           {123, g_setupSettings.Enable_3Step}};
  for (const auto& [id, enabled] : shown) {
    radio(id)->setVisible(true);
    // A device can be picked only in modification mode and when it is enabled in the settings;
    // otherwise its button stays visible but grey.
    radio(id)->setEnabled(modification && enabled != 0);
  }
  for (int id : {120, 121, 122, 123, 124}) radio(id)->setChecked(false);
  // Codes 2 and 4 share button 123, though only 2 brings up the stepper group below. A code not
  // listed leaves the whole row unticked.
  const std::map<int, int> buttonOfCode = {{1, 120}, {5, 124}, {6, 121}, {2, 123}, {3, 122}, {4, 123}};
  if (auto it = buttonOfCode.find(code); it != buttonOfCode.end()) radio(it->second)->setChecked(true);

  const bool dcMotor = code == 3;
  edit(111)->setVisible(dcMotor);
  for (const char* name : {"permittedHeading", "min111", "max111", "min112", "max112", "checksLabel"})
    label(name)->setVisible(dcMotor);
  // For the DC motor, edit 112 shows value 11 with its limits and no unit. For other devices it
  // shows value 14 in nm, and the permitted values are hidden.
  if (dcMotor) {
    std::string checks, samples;
    // The captions follow the modes of buffer 0, which must exist: the pointer is used unchecked.
    const BufferRecord& record0 = *g_bufferTable[0];
    CheckValueTexts(record0.op_mode, record0.sub_mode, checks, samples);
    label("checksLabel")->setText(Text(checks));
    label("samplesLabel")->setText(Text(samples));
    label("unit112")->clear();
    SetFieldUnit(edit(112), "");
    limits(111, 10);
    limits(112, 11);
    edit(111)->setText(StoredText(111));
    edit(112)->setText(StoredText(112));
  } else {
    label("samplesLabel")->setText("Incremental Range");
    edit(112)->setText(StoredText(112));
    // Read again by OnRangeEditFinished, which takes the unit for its message from this label.
    label("unit112")->setText("nm");
    SetFieldUnit(edit(112), " nm");
  }

  if (code == 1) {
    m_rampGroup->setTitle("Inchworm");
    m_rampWaveGroup->setTitle("Center Ramp Waveform");
    m_rampGroup->setVisible(true);
    // Everything in the four rows is made visible again, since the stepper branch may have hidden
    // parts of them on an earlier refresh.
    for (const auto& [id, value] : {std::pair{107, 2}, {108, 3}, {109, 4}, {110, 5}}) {
      for (QWidget* w :
           {static_cast<QWidget*>(edit(id)), static_cast<QWidget*>(label(QString("label%1").arg(id).toLatin1())),
            static_cast<QWidget*>(label(QString("min%1").arg(id).toLatin1())),
            static_cast<QWidget*>(label(QString("max%1").arg(id).toLatin1()))})
        w->setVisible(true);
      limits(id, value);
      edit(id)->setText(StoredText(id));
    }
  } else if (code == 6 || code == 2) {
    m_rampGroup->setTitle("Microscope");
    m_rampWaveGroup->setTitle("Stepper Motor");
    m_rampGroup->setVisible(true);
    // A stepper uses only the first row: value 2, the ramp amplitude for device 1, is here the
    // travel per step, shown without limits.
    for (int id : {107, 108, 109, 110}) {
      const bool first = id == 107;
      edit(id)->setVisible(first);
      label(QString("label%1").arg(id).toLatin1())->setVisible(first);
      label(QString("min%1").arg(id).toLatin1())->setVisible(false);
      label(QString("max%1").arg(id).toLatin1())->setVisible(false);
    }
    label("label107")->setText(Text("\xB5m Per Step"));
    edit(107)->setText(StoredText(107));
  } else {
    m_rampGroup->setVisible(false);
  }
  // Undoes the stepper's caption. The words matter beyond display, because OnValueEdited takes the
  // unit of its message from them.
  if (code == 1) label("label107")->setText("ramp amplitude (auto) [V]");
  SetFieldUnit(edit(107), code == 1 ? " V" : " \xB5m");

  m_speedGroup->setVisible(modification);
  if (modification) {
    edit(130)->setText(StoredText(130));
    edit(115)->setText(StoredText(115));
  }
}

void PrefPage3::OnFileChosen(int index)
{
  auto* files = static_cast<QComboBox*>(m_controls.at(1555));
  // An index of -1 means no entry and chooses nothing. The refresh then sets the list back to the
  // working file.
  if (index >= 0) ChooseMicroscopeFile(QStringToAnsi(files->itemText(index)).c_str());
  Refresh();
}

// Must give exactly the text Refresh puts in the box, because the edit handlers compare against it
// to tell an untouched box from a typed number. An id that is neither 1906, 112 nor in
// kValueOfEdit makes at() throw.
QString PrefPage3::StoredText(int id) const
{
  const float* v = g_setupApproach.values;
  std::string text;
  if (id == 1906)
    text = FormatC("%0.2f", g_setupDeflectionGain);
  else if (id == 112)
    text = WorkingCode() == 3 ? FormatC("%4.2f", v[11]) : FormatC("%0.1f", v[14]);
  else
    text = FormatC("%4.2f", v[kValueOfEdit.at(id)]);
  // A value without limits (the deflection gain, a stepper's micrometres per step) may be too large
  // for its fixed digits to say anything: shown readably instead.
  return Text(ReadableNumberText(text));
}

void PrefPage3::OnValueEdited(int id)
{
  auto* box = static_cast<QLineEdit*>(m_controls.at(id));
  // An edit only passed through still shows the stored value: its rounded text is not taken.
  const QString text = box->text();
  const std::optional<float> typed = TakeEditedFieldNumber(box, StoredText(id));
  if (!typed) return;
  // The gain is not one of the approach values and has no limits, so it leaves before the lookup
  // in kValueOfEdit, which would throw for it.
  if (id == 1906) {
    SetSetupDeflectionGain(*typed);
    return;
  }
  // A number beyond the value's limits is brought within them, and the box shows it at once.
  const int value = kValueOfEdit.at(id);
  // A refused step length is not brought within limits: the stored value stays, and the callback
  // puts its text back in the box.
  if (IsRefusedStepLength(value, *typed)) {
    RefuseFieldNumber(box, kStepLengthRefusal, [this, box, id] { box->setText(StoredText(id)); });
    return;
  }
  float number = *typed;
  const bool limited = LimitTypedApproachValue(value, number);
  // Read before the store, so SetWords can tell whether the shown value changed. With a maximum of
  // 10 and 10.00 stored, typing 12 gives 10: the message says "at most", and the text is still
  // 10.00, so nothing was changed.
  const QString old = StoredText(id);
  SetApproachValue(value, number);
  // A number within its limits leaves the box as typed: 1.5 is not rewritten as 1.50 here.
  if (!limited) return;
  box->setText(StoredText(id));
  // In the unit the box's caption names.
  const QLabel* caption = findChild<QLabel*>(QString("label%1").arg(id));
  const std::string unit = caption ? CaptionUnit(caption->text()) : std::string();
  const std::string what = ValueName(id);
  SayFieldLimited(box, text,
                  FormatC("%s is at %s %s%s", what.c_str(), number < *typed ? "most" : "least",
                          MessageNumberText(number).c_str(), unit.c_str()),
                  SetWords(StoredText(id) != old, what, box->text(), unit.c_str()), unit.c_str());
}

void PrefPage3::OnRangeEditFinished()
{
  auto* box = static_cast<QLineEdit*>(m_controls.at(112));
  const QString text = box->text();
  const std::optional<float> typed = TakeEditedFieldNumber(box, StoredText(112));
  if (!typed) return;
  float number = *typed;
  const QString old = StoredText(112);
  // The call may alter number, and true is taken to mean that it did. On false the typed text
  // stays and there is nothing to say.
  if (!SetCheckOrIncrementalRange(number)) return;
  const bool dcMotor = WorkingCode() == 3;
  // The range is formatted from number with three decimals, where StoredText(112) gives one:
  // 12.345 instead of 12.3.
  box->setText(dcMotor ? StoredText(112) : Text(ReadableNumberText(FormatC("%0.3f", number))));
  // The incremental range in the unit beside the box; the DC motor's samples have none.
  const QString unitText = findChild<QLabel*>("unit112")->text();
  // The label holds the bare unit, and the message puts it straight after the number, hence the
  // space in front.
  const std::string unit = unitText.isEmpty() ? std::string() : " " + QStringToAnsi(unitText);
  const std::string what = ValueName(112);
  // A negative incremental range is taken as 1 nm, a range beyond the half Z travel as that travel;
  // 0 is a range as any other.
  const std::string reason = !dcMotor && *typed < 0.0f && number == 1.0f
                                 ? FormatC("a negative incremental range is taken as 1%s", unit.c_str())
                                 : FormatC("%s is at %s %s%s", what.c_str(), number < *typed ? "most" : "least",
                                           MessageNumberText(number).c_str(), unit.c_str());
  SayFieldLimited(box, text, reason, SetWords(StoredText(112) != old, what, box->text(), unit.c_str()), unit.c_str());
}

void PrefPage3::ShowClamped(const std::vector<int>& values)
{
  // Value 11 or 14 both lead to edit 112, and StoredText picks the one that belongs to the working
  // device, so the box is right in either case.
  for (int value : values)
    static_cast<QLineEdit*>(m_controls.at(kEditOfValue.at(value)))->setText(StoredText(kEditOfValue.at(value)));
}

bool PrefPage3::OnApply()
{
  std::vector<int> clamped;
  const bool written = ApplyMicroscopePage(clamped);
  // The boxes are updated even when writing failed, since the working values may have been clamped
  // all the same.
  ShowClamped(clamped);
  return written;
}

void PrefPage3::OnOk()
{
  // Only clamps and shows the values; the microscope file is written by OnApply.
  ShowClamped(ClampApproachValues());
}

}  // namespace quorra
