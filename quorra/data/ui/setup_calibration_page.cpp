/*
 * Edits the calibration values of the working record through numbered text boxes and two servo
 * radio buttons. The table kScannerPageBoxes ties each editable box to its index in the values
 * array and to an optional read-only twin; Refresh walks it to show the record and OnBoxEdited to
 * store one number. Each accepted change goes straight into the record and raises the
 * changed-scanner flag held in m_state. Refresh runs at every show and after a new file name,
 * under a guard that keeps its own updates from counting as the user's choices.
 */
#include "data/ui/setup_calibration_page.h"

#include <cstring>
#include <optional>
#include <string>

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "data/cal_factor_tabulator.h"
#include "data/settings_names.h"
#include "data/setup_sheet.h"
#include "platform/ansi_text.h"
#include "platform/cformat.h"
#include "platform/input_request_dlg.h"
#include "platform/message_boxes.h"
#include "platform/number_format.h"
#include "platform/ui/value_field.h"

namespace quorra {

namespace {

// The decimal id becomes the object name, so a box can be found by its number in the widget tree
// as well as in m_boxes.
QLineEdit* MakeValueBox(QWidget* parent, int id, bool readOnly)
{
  auto* box = new QLineEdit(parent);
  box->setObjectName(QString::number(id));
  box->setReadOnly(readOnly);
  return box;
}

}  // namespace

PrefPageRQNCal::PrefPageRQNCal(const SetupPageState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
  auto* layout = new QGridLayout(this);
  int row = 0;
  // Adds one captioned row and moves on to the next; a twin of -1 means no read-only copy in the
  // third column. The caption also becomes the accessible name, from which OnBoxEdited takes the
  // name and the bracketed unit for its message, so rewording a caption changes that message too.
  auto addRow = [&](const char* caption, int id, int twin) {
    const QString name = QString::fromLatin1(caption);
    layout->addWidget(new QLabel(name, this), row, 0);
    m_boxes[id] = MakeValueBox(this, id, false);
    m_boxes[id]->setAccessibleName(name);
    layout->addWidget(m_boxes[id], row, 1);
    if (twin >= 0) {
      m_boxes[twin] = MakeValueBox(this, twin, true);
      m_boxes[twin]->setAccessibleName(name + QStringLiteral(" (read-only copy)"));
      layout->addWidget(m_boxes[twin], row, 2);
    }
    ++row;
  };
  addRow("X first order [A/V]", 1383, 101);
  addRow("X second order [A/V^2]", 1384, 104);
  addRow("Y first order [A/V]", 1385, 102);
  addRow("Y second order [A/V^2]", 1386, 105);
  addRow("Z [A/V]", 103, -1);
  addRow("Hysteresis X [%]", kHysteresisXBox, -1);
  addRow("Hysteresis Y [%]", kHysteresisYBox, -1);
  addRow("Conversion coefficient", 111, -1);
  m_unit = new QLabel(this);
  m_unit->setObjectName(QStringLiteral("1583"));
  // addRow has already moved row on, so row - 1 puts the unit beside the conversion coefficient
  // just added.
  layout->addWidget(m_unit, row - 1, 2);
  addRow("Servo gain multiplier", 112, -1);
  // The further factor pairs stay hidden; the boxes exist so the values keep their home.
  for (int id : {108, 109, 114, 110, 115, 116, 118, 117}) {
    m_boxes[id] = MakeValueBox(this, id, false);
    m_boxes[id]->hide();
  }

  auto* servo = new QGroupBox(QStringLiteral("Servo"), this);
  auto* servoLayout = new QGridLayout(servo);
  m_forward = new QRadioButton(QStringLiteral("Forward"), servo);
  m_forward->setObjectName(QStringLiteral("1087"));
  m_reverse = new QRadioButton(QStringLiteral("Reverse"), servo);
  m_reverse->setObjectName(QStringLiteral("1088"));
  servoLayout->addWidget(m_forward, 0, 0);
  servoLayout->addWidget(m_reverse, 0, 1);
  layout->addWidget(servo, row++, 0, 1, 3);

  auto* mode = new QGroupBox(this);
  auto* modeLayout = new QGridLayout(mode);
  m_stm = new QRadioButton(QStringLiteral("STM"), mode);
  m_stm->setObjectName(QStringLiteral("1077"));
  m_afm = new QRadioButton(QStringLiteral("AFM"), mode);
  m_afm->setObjectName(QStringLiteral("1078"));
  // These two only display the record's mode: they are disabled and have no handler here.
  m_stm->setEnabled(false);
  m_afm->setEnabled(false);
  modeLayout->addWidget(m_stm, 0, 0);
  modeLayout->addWidget(m_afm, 0, 1);
  layout->addWidget(mode, row++, 0, 1, 3);

  layout->addWidget(new QLabel(QStringLiteral("Calibration file"), this), row, 0);
  m_boxes[113] = MakeValueBox(this, 113, true);
  m_boxes[113]->setAccessibleName(QStringLiteral("Calibration file"));
  layout->addWidget(m_boxes[113], row, 1);
  auto* newButton = new QPushButton(QStringLiteral("NEW"), this);
  newButton->setObjectName(QStringLiteral("1568"));
  layout->addWidget(newButton, row++, 2);

  // Every box named in the table must have been made above: the map's operator[] would add a null
  // entry for an unknown id, and Refresh would then write through it. The handler captures the id,
  // as the entry is gone once the loop ends.
  for (const CalibrationBox& entry : kScannerPageBoxes) {
    const int id = entry.box;
    connect(m_boxes[id], &QLineEdit::editingFinished, this, [this, id] { OnBoxEdited(id); });
  }
  // m_refresh is passed along so that Refresh can set the buttons from the record without this
  // being stored as a new servo sense.
  OnOptionChosen(m_forward, m_refresh, [this] { OnServoSense(false); });
  OnOptionChosen(m_reverse, m_refresh, [this] { OnServoSense(true); });
  connect(newButton, &QPushButton::clicked, this, &PrefPageRQNCal::OnNew);
}

// Looks up with find, so an unknown id gives null and leaves no empty entry in the map.
QLineEdit* PrefPageRQNCal::Box(int id) const
{
  auto it = m_boxes.find(id);
  return it == m_boxes.end() ? nullptr : it->second;
}

// Filling at each show brings in values that changed while the page was hidden.
void PrefPageRQNCal::showEvent(QShowEvent* event)
{
  Refresh();
  QWidget::showEvent(event);
}

void PrefPageRQNCal::Refresh()
{
  if (!m_state.record) return;
  // Held until the method returns, so it covers the radio buttons at the end as well as the text
  // boxes.
  const ControlsRefresh::Scope refreshing(m_refresh);
  const float* values = m_state.record->calibration.values;
  for (const CalibrationBox& entry : kScannerPageBoxes) {
    const QString text = QString::fromLatin1(FormatCalibrationValue(values[entry.index]).c_str());
    m_boxes[entry.box]->setText(text);
    if (entry.twin >= 0) m_boxes[entry.twin]->setText(text);
  }
  m_boxes[113]->setText(QString::fromLatin1(m_state.scannerName ? m_state.scannerName : ""));
  // Only 'S' counts as STM; any other mode shows as AFM with the nm/Volt unit.
  const bool stm = m_state.record->op_mode == 'S';
  m_unit->setText(stm ? QStringLiteral("nA/Volt") : QStringLiteral("nm/Volt"));
  m_stm->setChecked(stm);
  m_afm->setChecked(!stm);
  // Compared exactly with the reverse constant, so any other stored value shows as Forward.
  const bool reverse = values[kCalServoSense] == kServoReverse;
  m_reverse->setChecked(reverse);
  m_forward->setChecked(!reverse);
}

// Finds the table entry of the box, then takes, checks, limits and stores its number in that
// order. An id outside the table, or a box that yields no number, leaves the record and the flag
// as they were.
void PrefPageRQNCal::OnBoxEdited(int id)
{
  if (!m_state.record) return;
  for (const CalibrationBox& entry : kScannerPageBoxes) {
    if (entry.box != id) continue;
    float& field = m_state.record->calibration.values[entry.index];
    // A box only passed through still shows the stored value: its rounded text is not taken.
    const QString text = m_boxes[id]->text();
    const std::optional<float> typed =
        TakeEditedFieldNumber(m_boxes[id], QString::fromLatin1(FormatCalibrationValue(field).c_str()));
    if (!typed) return;
    const float value = *typed;
    // Formats the stored number afresh for putting back into a refused box; field still holds the
    // old value then, because it is assigned only after the hysteresis check.
    const auto keptText = [&field] {
      float kept = field;
      char text[kValueTextSize];
      FormatValue(&kept, text);
      return QString::fromLatin1(text);
    };
    // Hysteresis is refused outright rather than limited, and the return comes before the flag and
    // the twin are touched.
    if ((id == kHysteresisXBox || id == kHysteresisYBox) && !IsAcceptedHysteresis(value)) {
      QLineEdit* box = m_boxes[id];
      RefuseFieldNumber(box, kHysteresisRefusal, [box, &keptText] { box->setText(keptText()); });
      return;
    }
    bool limited = false;
    const std::optional<ValueLimits> limits = CalibrationValueLimits(entry.index);
    // Kept so that the message can tell whether the record really changed. With limits of 0 to 10,
    // say, and 10 already stored, typing 12 stores 10 again and field != old is false.
    const float old = field;
    field = limits ? limits->Limit(value, limited) : value;
    if (limited) {
      m_boxes[id]->setText(QString::fromLatin1(FormatCalibrationValue(field).c_str()));
      // In the unit the box's caption names (the conversion coefficient's stands beside it).
      const std::string unit =
          id == 111 ? " " + QStringToAnsi(m_unit->text()) : CaptionUnit(m_boxes[id]->accessibleName());
      SayFieldBounded(m_boxes[id], text, value, limits->low, limits->high, CaptionName(m_boxes[id]->accessibleName()),
                      unit.c_str(), field != old);
    }
    RaiseFlag(m_state.changedScanner);
    // Copied from the box after any limiting, so the twin shows the bounded number and not the one
    // typed.
    if (entry.twin >= 0) m_boxes[entry.twin]->setText(m_boxes[id]->text());
    return;
  }
}

void PrefPageRQNCal::OnServoSense(bool reverse)
{
  if (!m_state.record) return;
  m_state.record->calibration.values[kCalServoSense] = reverse ? kServoReverse : kServoForward;
  RaiseFlag(m_state.changedScanner);
}

void PrefPageRQNCal::OnNew()
{
  // Both are needed: the record gives the mode for the name question, and scannerName is the
  // buffer that receives the answer.
  if (!m_state.scannerName || !m_state.record) return;
  // The file is written when the sheet closes with OK, under the suffix of the record's mode.
  const char mode = m_state.record->op_mode;
  const std::string name = AskNewDefinitionName(NewDefinition::Scanner, mode);
  if (name.empty()) return;
  // The size is given by hand because scannerName is a plain pointer; it must point to at least
  // 256 characters.
  FormatCInto(m_state.scannerName, 256, "%s", name.c_str());
  RaiseFlag(m_state.changedScanner);
  // Shows the new name in the read-only calibration file box.
  Refresh();
}

}  // namespace quorra
