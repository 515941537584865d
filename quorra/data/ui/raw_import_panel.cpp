/*
 * Adds the options for importing raw data files to a file dialog. The panel fills its controls
 * from g_rawImportOptions when it is shown and reads them back into it when it is destroyed.
 * Controls() and SetControls() carry the state between the widgets and a plain RawImportControls,
 * which the fill, preset and read functions work on. Choosing a preset takes the same route: read
 * the controls, change the copy, write it back.
 */
#include "data/ui/raw_import_panel.h"

#include <cstdint>
#include <utility>

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "control/acquisition_timers.h"
#include "platform/cformat.h"
#include "platform/ui/dialog_controls.h"
#include "platform/ui/value_field.h"

namespace quorra {

RawImportPanel::RawImportPanel(QWidget* parent) : FileDialogPanel(parent)
{
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* format = new QGroupBox(this);
  auto* formatLayout = new QGridLayout(format);
  // Radio buttons exclude each other within one parent, so this pair and the two presets stay
  // independent because each pair has its own group box.
  auto* binary = MakeControl<QRadioButton>(format, kRawBinaryId, "Binary");
  auto* ascii = MakeControl<QRadioButton>(format, kRawAsciiId, "ASCII");
  formatLayout->addWidget(binary, 0, 0);
  formatLayout->addWidget(ascii, 0, 1);
  formatLayout->addWidget(MakeControl<QCheckBox>(format, kRawSwapBytesId, "swap bytes"), 1, 0);
  formatLayout->addWidget(MakeControl<QCheckBox>(format, kRawSixteenBitsId, "16 bits per data point"), 1, 1);
  formatLayout->addWidget(MakeControl<QCheckBox>(format, kRawSignedId, "signed"), 2, 0);
  formatLayout->addWidget(MakeControl<QCheckBox>(format, kRawAutoResolutionId, "auto resolution detection"), 2, 1);
  layout->addWidget(format);

  auto* size = new QGroupBox(this);
  auto* sizeLayout = new QGridLayout(size);
  // Each number box is named by the caption before it, so a screen reader (or a test that
  // finds controls by name) can tell the three apart.
  const auto addNumberBox = [size, sizeLayout](int row, int id, const char* caption) {
    auto* label = new QLabel(QString::fromLatin1(caption), size);
    auto* box = MakeControl<QLineEdit>(size, id);
    label->setBuddy(box);
    box->setAccessibleName(label->text());
    sizeLayout->addWidget(label, row, 0);
    sizeLayout->addWidget(box, row, 1);
  };
  addNumberBox(0, kRawColumnsId, "horizontal");
  addNumberBox(1, kRawRowsId, "vertical");
  addNumberBox(2, kRawSkipBytesId, "skip first");
  sizeLayout->addWidget(new QLabel(QStringLiteral("bytes"), size), 2, 2);
  layout->addWidget(size);

  auto* presets = new QGroupBox(QStringLiteral("for instance:"), this);
  auto* presetLayout = new QVBoxLayout(presets);
  auto* digitalInst = MakeControl<QRadioButton>(presets, kRawDigitalInstId, "Digital Inst.");
  auto* plainBinary = MakeControl<QRadioButton>(presets, kRawPlainBinaryId, "Raw Binary");
  presetLayout->addWidget(digitalInst);
  presetLayout->addWidget(plainBinary);
  layout->addWidget(presets);

  OnOptionChosen(digitalInst, m_setting, [this] { ApplyPreset(1); });
  OnOptionChosen(plainBinary, m_setting, [this] { ApplyPreset(2); });
}

RawImportPanel::~RawImportPanel()
{
  // The child widgets still exist here, as Qt deletes them only in the base class destructor, so
  // the controls can still be read.
  ReadRawImportControls(Controls(), g_rawImportOptions);
}

QAbstractButton* RawImportPanel::button(int id) const
{
  // Finds the control by its object name and gives null for an unknown id. The callers here use
  // the result unchecked, so each id they pass must belong to a control built in the constructor.
  return findChild<QAbstractButton*>(ControlName(id));
}

QLineEdit* RawImportPanel::edit(int id) const
{
  return findChild<QLineEdit*>(ControlName(id));
}

// Checks the three number boxes in order and stops at the first one that does not read as a
// number, so the operator deals with one box at a time. It stores nothing itself; the destructor
// does that.
bool RawImportPanel::TakesWhatWasTyped()
{
  const struct {
    int id;
    int32_t kept;
    const char* what;
  } boxes[] = {{kRawColumnsId, g_rawImportOptions.columns, "a number of columns"},
               {kRawRowsId, g_rawImportOptions.rows, "a number of rows"},
               {kRawSkipBytesId, g_rawImportOptions.skipBytes, "a number of bytes to skip"}};
  for (const auto& b : boxes) {
    QLineEdit* box = edit(b.id);
    if (ReadDialogNumber(box->text().toStdString())) continue;
    // The box shows the option it keeps again and says why.
    const auto showKept = [box, kept = b.kept] { box->setText(QString::number(kept)); };
    // Reached only for text that ReadDialogNumber turned down. The range message follows only if
    // TakeFieldNumber still gives a value, but the answer is false either way.
    if (TakeFieldNumber(box, showKept))
      RefuseFieldNumber(box, FormatC("%s is a whole number from 0 to %d", b.what, INT32_MAX).c_str(), showKept);
    return false;
  }
  return true;
}

void RawImportPanel::showEvent(QShowEvent* event)
{
  QWidget::showEvent(event);
  // Filled once as the dialog appears: refilling at every move would throw away what the
  // operator has typed so far.
  if (m_filled || !g_acquisitionTimers.displayActive) return;
  m_filled = true;
  RawImportControls controls = Controls();
  FillRawImportControls(g_rawImportOptions, controls);
  SetControls(controls);
}

RawImportControls RawImportPanel::Controls() const
{
  RawImportControls c;
  c.ascii = button(kRawAsciiId)->isChecked();
  c.binary = button(kRawBinaryId)->isChecked();
  c.swapBytes = button(kRawSwapBytesId)->isChecked();
  c.sixteenBits = button(kRawSixteenBitsId)->isChecked();
  c.signedData = button(kRawSignedId)->isChecked();
  c.autoResolution = button(kRawAutoResolutionId)->isChecked();
  // The number boxes are passed on as typed; turning them into numbers is left to whoever receives
  // the copy.
  c.columns = edit(kRawColumnsId)->text().toStdString();
  c.rows = edit(kRawRowsId)->text().toStdString();
  c.skipBytes = edit(kRawSkipBytesId)->text().toStdString();
  c.digitalInst = button(kRawDigitalInstId)->isChecked();
  c.plainBinary = button(kRawPlainBinaryId)->isChecked();
  return c;
}

void RawImportPanel::SetControls(const RawImportControls& c)
{
  // The old value is kept and put back at the end, so a call made while the flag is already set
  // does not clear it too early.
  const bool setting = std::exchange(m_setting, true);
  // Checking one button clears its partner. Unchecking would not work, because Qt keeps the
  // checked button of an exclusive group checked.
  button(c.ascii ? kRawAsciiId : kRawBinaryId)->setChecked(true);
  button(kRawSwapBytesId)->setChecked(c.swapBytes);
  button(kRawSixteenBitsId)->setChecked(c.sixteenBits);
  button(kRawSignedId)->setChecked(c.signedData);
  button(kRawAutoResolutionId)->setChecked(c.autoResolution);
  edit(kRawColumnsId)->setText(QString::fromStdString(c.columns));
  edit(kRawRowsId)->setText(QString::fromStdString(c.rows));
  edit(kRawSkipBytesId)->setText(QString::fromStdString(c.skipBytes));
  // With neither preset set, the preset buttons stay as they are; with both set, the first one
  // wins.
  if (c.digitalInst)
    button(kRawDigitalInstId)->setChecked(true);
  else if (c.plainBinary)
    button(kRawPlainBinaryId)->setChecked(true);
  m_setting = setting;
}

void RawImportPanel::ApplyPreset(int layout)
{
  // Starts from the present controls, so whatever the preset does not change keeps what the
  // operator has entered.
  RawImportControls controls = Controls();
  ApplyRawImportPreset(layout, controls, g_rawImportOptions);
  SetControls(controls);
}

void RegisterRawImportPanel()
{
  // Each call makes a new panel with the dialog as its parent; the settings pass from one panel to
  // the next through g_rawImportOptions.
  RegisterFileDialogPanel("LOADALIEN", [](QFileDialog* dialog) -> QWidget* { return new RawImportPanel(dialog); });
}

}  // namespace quorra
