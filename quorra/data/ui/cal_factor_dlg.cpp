#include "data/ui/cal_factor_dlg.h"

#include <cstring>
#include <optional>
#include <vector>

#include <QCheckBox>
#include <QEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include "data/buffer_banks.h"
#include "data/setup_pages.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "platform/cformat.h"
#include "platform/ui/value_field.h"
#include "platform/window_registry.h"

namespace quorra {

namespace {

constexpr int kClearListButton = 1023;
constexpr int kClearPointButton = 1024;
constexpr int kReactivateButton = 1480;
constexpr int kSpacingBox = 1021;
constexpr const char* kSpacingCaption = "Grid spacing [nm]";

// Tabulator box and the calibration value it shows.
struct TabulatorBox {
  int box;
  int index;
};
// The grid spacing a typed number is brought within, in nm: from a lattice's 0.1 nm to 100 um; the
// fit needs a spacing above 0.
constexpr ValueLimits kGridSpacingLimits{0.1f, 100000.0f};

constexpr TabulatorBox kTabulatorBoxes[14] = {
    {1383, kCalXSens0},
    {1384, kCalXSens1},
    {1385, kCalYSens0},
    {1386, kCalYSens1},
    {1093, kCalHysteresisX},
    {1094, kCalHysteresisY},
    {103, 27},
    {106, 28},
    {108, 29},
    {107, 30},
    {109, 31},
    {110, 32},
    {112, 33},
    {111, 34},
};

void RedrawCurrentBuffer(int allGroups)
{
  RedrawBufferWindow(g_currentBuffer, 0, allGroups);
}

// While the tabulator runs, its owner takes no input: the owner's own controls are disabled and
// its closing is refused. Its child windows (the Data Buffers window among them) stay usable.
class OwnerBlock : public QObject {
 public:
  explicit OwnerBlock(QWidget* owner) : m_owner(owner)
  {
    if (!owner) return;
    for (QWidget* child : owner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (child->isWindow() || !child->isEnabled()) continue;
      child->setEnabled(false);
      m_disabled.push_back(child);
    }
    owner->installEventFilter(this);
  }
  ~OwnerBlock() override
  {
    for (const QPointer<QWidget>& child : m_disabled)
      if (child) child->setEnabled(true);
    if (m_owner) m_owner->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (watched == m_owner && event->type() == QEvent::Close) {
      event->ignore();
      return true;
    }
    return false;
  }

 private:
  QPointer<QWidget> m_owner;
  std::vector<QPointer<QWidget>> m_disabled;
};

bool GridToolSelected()
{
  return display().IsGridPointToolSelected();
}

void SelectGridTool()
{
  display().SelectGridPointTool();
}

}  // namespace

CCalFactorDlg::CCalFactorDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(QStringLiteral("Calibration Factor Tabulator"));
  auto* layout = new QGridLayout(this);
  m_instruction = new QTextEdit(this);
  m_instruction->setReadOnly(true);
  layout->addWidget(m_instruction, 0, 0, 1, 4);

  // Two values per row, labelled with their file keys.
  int index = 0;
  for (const TabulatorBox& entry : kTabulatorBoxes) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::number(entry.box));
    m_boxes[entry.box] = box;
    const char* key = CalibrationKey(entry.index);
    const int row = 1 + index / 2;
    const int column = index % 2 * 2;
    layout->addWidget(new QLabel(QString::fromLatin1(key ? key : ""), this), row, column);
    layout->addWidget(box, row, column + 1);
    const int id = entry.box;
    connect(box, &QLineEdit::editingFinished, this, [this, id] { OnBoxEdited(id); });
    ++index;
  }
  int row = 2 + index / 2;
  layout->addWidget(new QLabel(QString::fromLatin1(kSpacingCaption), this), row, 0);
  m_boxes[kSpacingBox] = new QLineEdit(this);
  m_boxes[kSpacingBox]->setObjectName(QString::number(kSpacingBox));
  layout->addWidget(m_boxes[kSpacingBox], row++, 1);
  connect(m_boxes[kSpacingBox], &QLineEdit::editingFinished, this, [this] { OnBoxEdited(kSpacingBox); });

  m_xBox = new QCheckBox(QStringLiteral("X"), this);
  m_xBox->setObjectName(QStringLiteral("1007"));
  m_yBox = new QCheckBox(QStringLiteral("Y"), this);
  m_yBox->setObjectName(QStringLiteral("1008"));
  m_hBox = new QCheckBox(QStringLiteral("H"), this);
  m_hBox->setObjectName(QStringLiteral("1422"));
  layout->addWidget(m_xBox, row, 0);
  layout->addWidget(m_yBox, row, 1);
  layout->addWidget(m_hBox, row++, 2);
  connect(m_xBox, &QCheckBox::toggled, this, [](bool on) { g_calFactorTabulator.m_xSeries = on; });
  connect(m_yBox, &QCheckBox::toggled, this, [](bool on) { g_calFactorTabulator.m_ySeries = on; });
  connect(m_hBox, &QCheckBox::toggled, this, [](bool on) { g_calFactorTabulator.m_hysteresis = on; });
  for (int i = 0; i < 4; ++i) {
    m_seriesButtons[i] = new QRadioButton(QString::number(i + 1), this);
    m_seriesButtons[i]->setObjectName(QString::number(1009 + i));
    layout->addWidget(m_seriesButtons[i], row, i);
    connect(m_seriesButtons[i], &QRadioButton::toggled, this, [i](bool on) {
      if (on) g_calFactorTabulator.m_seriesChoice = i + 1;
    });
  }
  ++row;

  m_points = new QListWidget(this);
  m_points->setObjectName(QStringLiteral("1019"));
  m_series = new QListWidget(this);
  m_series->setObjectName(QStringLiteral("1020"));
  layout->addWidget(m_points, row, 0, 1, 2);
  layout->addWidget(m_series, row++, 2, 1, 2);

  const std::pair<int, const char*> buttons[6] = {{kClearListButton, "Clear List"},
                                                  {kClearPointButton, "Clear Point"},
                                                  {kReactivateButton, "reactivate placement"},
                                                  {kCalFactorSkip, "Skip"},
                                                  {1, "OK"},
                                                  {2, "Cancel"}};
  int column = 0;
  for (const auto& [id, caption] : buttons) {
    auto* button = new QPushButton(QString::fromLatin1(caption), this);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    m_buttons[id] = button;
    layout->addWidget(button, row + column / 4, column % 4);
    ++column;
  }
  connect(m_buttons[kClearListButton], &QPushButton::clicked, this, &CCalFactorDlg::OnClearList);
  connect(m_buttons[kClearPointButton], &QPushButton::clicked, this, &CCalFactorDlg::OnClearPoint);
  connect(m_buttons[kReactivateButton], &QPushButton::clicked, this, &CCalFactorDlg::OnReactivatePlacement);
  connect(m_buttons[kCalFactorSkip], &QPushButton::clicked, this, &CCalFactorDlg::OnSkip);
  connect(m_buttons[1], &QPushButton::clicked, this, [this] { done(1); });
  connect(m_buttons[2], &QPushButton::clicked, this, [this] { done(2); });

  RegisterWindow(WindowId::CalFactor, this);
}

CCalFactorDlg::~CCalFactorDlg()
{
  RegisterWindow(WindowId::CalFactor, nullptr);
}

QLineEdit* CCalFactorDlg::Box(int id) const
{
  auto it = m_boxes.find(id);
  return it == m_boxes.end() ? nullptr : it->second;
}

QPushButton* CCalFactorDlg::Button(int id) const
{
  auto it = m_buttons.find(id);
  return it == m_buttons.end() ? nullptr : it->second;
}

int CCalFactorDlg::DoModal()
{
  SelectGridTool();
  RedrawCurrentBuffer(0);
  Refresh();
  // Modal to its owner only: the points are placed by clicks into the Data Buffers window, which
  // must take them while the dialog waits. A modal run of the toolkit would hold every window back,
  // so the dialog runs its own loop and holds back only the owner's own controls.
  OwnerBlock block(parentWidget());
  setResult(0);
  show();
  raise();
  activateWindow();
  QEventLoop loop;
  m_loop = &loop;
  loop.exec(QEventLoop::DialogExec);
  m_loop = nullptr;
  // Escape and the window's close button end the dialog as Cancel does.
  return result() == 0 ? 2 : result();
}

void CCalFactorDlg::hideEvent(QHideEvent* event)
{
  QDialog::hideEvent(event);
  // Ended (OK, Cancel, Skip, Escape, closed) or hidden by a script: the run is over.
  if (m_loop) m_loop->quit();
}

void CCalFactorDlg::StartPlacement()
{
  SelectGridTool();
  g_calFactorTabulator.StartPlacement();
  ShowLists();
}

void CCalFactorDlg::ShowLists()
{
  const int selected = m_points->currentRow();
  m_points->clear();
  for (const std::string& line : g_calFactorTabulator.m_pointLines)
    m_points->addItem(QString::fromLatin1(line.c_str()));
  if (selected >= 0 && selected < m_points->count()) m_points->setCurrentRow(selected);
  m_series->clear();
  for (const std::string& line : g_calFactorTabulator.m_seriesLines)
    m_series->addItem(QString::fromLatin1(line.c_str()));
}

void CCalFactorDlg::Refresh()
{
  CalFactorTabulator& t = g_calFactorTabulator;
  m_filling = true;
  t.ApplyAxis();
  if (t.m_record)
    for (const TabulatorBox& entry : kTabulatorBoxes)
      m_boxes[entry.box]->setText(
          QString::fromLatin1(FormatPaddedCalibrationValue(t.m_record->calibration.values[entry.index]).c_str()));
  m_boxes[kSpacingBox]->setText(QString::fromLatin1(FormatC("%f", static_cast<double>(t.m_gridSpacing)).c_str()));
  m_instruction->setPlainText(QString::fromLatin1(t.m_instruction));
  const bool skip = t.m_skipCode == kCalFactorSkip;
  m_buttons[kCalFactorSkip]->setVisible(skip);
  m_buttons[kCalFactorSkip]->setEnabled(skip);
  const bool series = t.m_axis == 'X' || t.m_axis == 'Y';
  for (int id : {1383, 1384, 1385, 1386}) m_boxes[id]->setEnabled(!series);
  m_xBox->setChecked(t.m_xSeries);
  m_yBox->setChecked(t.m_ySeries);
  m_hBox->setChecked(t.m_hysteresis);
  m_boxes[kSpacingBox]->setEnabled(series);
  m_buttons[kReactivateButton]->setEnabled(series && !GridToolSelected());
  if (t.m_seriesChoice >= 1 && t.m_seriesChoice <= 4) m_seriesButtons[t.m_seriesChoice - 1]->setChecked(true);
  ShowLists();
  m_filling = false;
}

void CCalFactorDlg::OnBoxEdited(int id)
{
  if (m_filling) return;
  CalFactorTabulator& t = g_calFactorTabulator;
  // The value the box stands for; none for a calibration box while no record is edited.
  float* stored = id == kSpacingBox ? &t.m_gridSpacing : nullptr;
  std::optional<ValueLimits> limits;
  if (id == kSpacingBox) limits = kGridSpacingLimits;
  int index = -1;
  if (t.m_record)
    for (const TabulatorBox& entry : kTabulatorBoxes)
      if (entry.box == id) {
        stored = &t.m_record->calibration.values[entry.index];
        limits = CalibrationValueLimits(entry.index);
        index = entry.index;
      }
  if (!stored) return;
  QLineEdit* box = m_boxes[id];
  const auto storedText = [id, stored] {
    return QString::fromLatin1(id == kSpacingBox ? FormatC("%f", static_cast<double>(*stored)).c_str()
                                                 : FormatPaddedCalibrationValue(*stored).c_str());
  };
  // A box only passed through still shows the stored value: its rounded text is not taken.
  const QString text = box->text();
  const std::optional<float> value = TakeEditedFieldNumber(box, storedText());
  if (!value) return;
  // A hysteresis above 10 % is not stored, as the scanner page refuses it; a number beyond a
  // value's limits is brought within them. Either way the box shows what the value now is.
  if ((index == kCalHysteresisX || index == kCalHysteresisY) && !IsAcceptedHysteresis(*value)) {
    RefuseFieldNumber(box, kHysteresisRefusal, [box, &storedText] { box->setText(storedText()); });
    return;
  }
  bool limited = false;
  const float old = *stored;
  *stored = limits ? limits->Limit(*value, limited) : *value;
  if (!limited) return;
  box->setText(storedText());
  // The file keys that caption the calibration values name no unit; the grid spacing's caption does.
  const char* key = index >= 0 ? CalibrationKey(index) : nullptr;
  const QString caption = QString::fromLatin1(id == kSpacingBox ? kSpacingCaption : key ? key : "");
  SayFieldBounded(box, text, *value, limits->low, limits->high, CaptionName(caption), CaptionUnit(caption).c_str(),
                  *stored != old);
}

void CCalFactorDlg::DrawPoints()
{
  g_calFactorTabulator.DrawPoints();
}

void CCalFactorDlg::FitX()
{
  g_calFactorTabulator.FitX();
  ShowLists();
}

void CCalFactorDlg::FitY()
{
  g_calFactorTabulator.FitY();
  ShowLists();
}

void CCalFactorDlg::ComputeHysteresis()
{
  g_calFactorTabulator.ComputeHysteresis();
  ShowLists();
}

void CCalFactorDlg::OnClearList()
{
  g_calFactorTabulator.ClearList();
  ShowLists();
  RedrawCurrentBuffer(0);
}

void CCalFactorDlg::OnClearPoint()
{
  g_calFactorTabulator.ClearPoint(m_points->currentRow());
  ShowLists();
  RedrawCurrentBuffer(1);
}

void CCalFactorDlg::OnReactivatePlacement()
{
  SelectGridTool();
  display().UpdateToolStates();
  display().EraseAllMarkers();
  m_buttons[kReactivateButton]->setEnabled(false);
  m_points->setEnabled(true);
  RedrawCurrentBuffer(0);
}

void CCalFactorDlg::OnGridToolEnded()
{
  if (!isVisible()) return;
  m_buttons[kReactivateButton]->setEnabled(true);
  m_points->setEnabled(false);
  RedrawCurrentBuffer(0);
}

void CCalFactorDlg::OnSkip()
{
  done(kCalFactorSkip);
}

int RunCalFactorTabulator(const char* instruction, int mode, int series, int skipCode, BufferRecord& setupRecord,
                          int32_t* changedScanner)
{
  // Owned by the main window (a dialog destroyed with an earlier main window is made anew).
  static QPointer<CCalFactorDlg> dialog;
  CalFactorTabulator& t = g_calFactorTabulator;
  // The script's series, Skip code and instruction are kept whatever the mode, so that the next
  // opening shows them.
  if (instruction && std::strlen(instruction) < sizeof t.m_instruction)
    FormatCInto(t.m_instruction, sizeof t.m_instruction, "%s", instruction);
  t.m_series = series;
  t.m_skipCode = skipCode;
  if (mode == 0) {
    if (dialog) dialog->hide();
    display().CancelMouseTool();
    return 0;
  }
  if (mode != 'X' && mode != 'Y' && mode != 'H' && mode != 'R') return 0;
  const char axis = char(mode);
  if (!dialog) dialog = new CCalFactorDlg(qobject_cast<QWidget*>(RegisteredWindow(WindowId::MainFrame)));
  t.m_axis = axis;
  t.m_record = &setupRecord;
  t.m_changedScanner = changedScanner;
  if (axis != 'R') {
    if (axis == 'X' || axis == 'Y' || axis == 'H') {
      if (g_bufferTable[0]) setupRecord = *g_bufferTable[0];
      dialog->StartPlacement();
      if (axis == 'X') t.m_gridSpacing = 1000.0f;
    }
  }
  const int result = dialog->DoModal();
  // The window stays alive hidden: an edit that loses its focus later must not write into a record
  // the caller has moved on from.
  t.m_record = nullptr;
  t.m_changedScanner = nullptr;
  return result;
}

}  // namespace quorra
