#include "spectroscopy/ui/spectroscopy_parameter_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>

#include "app/gdi_primitives.h"
#include "app/value_scale.h"
#include "data/microscope_file.h"
#include "platform/ansi_text.h"
#include "platform/cformat.h"
#include "platform/number_text.h"
#include "platform/ui/value_field.h"
#include "platform/ui/window_service_qt.h"
#include "spectroscopy/page_controls.h"
#include "spectroscopy/page_cursors.h"
#include "spectroscopy/page_refresh.h"
#include "spectroscopy/parameter_controls.h"
#include "spectroscopy/plot_layout.h"
#include "spectroscopy/plot_texts.h"
#include "spectroscopy/services.h"

namespace quorra {

namespace {

const char* const kParameterCaptions[10] = {"Time per point", "Output 1", "Output 2", "Output 3", "From", "To",
                                            "Y low",          "Y high",   "X low",    "X high"};

// What each field holds, as its limit is said; the time per point and the outputs by the caption
// their row shows, which names the unit, when it names the value.
const char* const kParameterNouns[10] = {"a time per point",
                                         "output 1",
                                         "output 2",
                                         "output 3",
                                         "a sweep start",
                                         "a sweep end",
                                         "the plot's Y low end",
                                         "the plot's Y high end",
                                         "the plot's X low end",
                                         "the plot's X high end"};

// The row after which each control group's range bar stands.
constexpr int kBarAfterRow[kRangeBarGroups] = {0, 1, 2, 3, 5, 7, 9};
constexpr int kOutputControls[3] = {1, 5, 8};

QColor BarColor(const RangeBar& bar)
{
  const uint32_t bgr = bar.color >= 0 ? uint32_t(bar.color) : PlotIndexColor(bar.colorIndex);
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// A control group's range bar: its title in the group's colour above the scale of its
// parameter's limits, drawn by the range selector; the values stand in the group's own fields and
// bars.
class ParameterRangeBar : public QWidget {
 public:
  explicit ParameterRangeBar(QWidget* parent) : QWidget(parent)
  {
    setLayout(MakeRangeBarPictures(this, kTitle, kScale));
  }
  void Show(const RangeBar& bar)
  {
    m_bar = bar;
    setAccessibleName(QString::fromLatin1(bar.caption.c_str()));
    setToolTip(accessibleName());
    Draw();
  }

 protected:
  // Shown or laid out anew: the scale spans the width.
  void showEvent(QShowEvent* event) override
  {
    QWidget::showEvent(event);
    Draw();
  }
  void resizeEvent(QResizeEvent* event) override
  {
    QWidget::resizeEvent(event);
    Draw();
  }

 private:
  static constexpr int kTitle = 1, kScale = 2;
  void Draw()
  {
    if (!g_displayFont) CreateDisplayFont();
    const QColor color = BarColor(m_bar);
    const bool log = m_bar.mode > 0;
    DrawColorRangeBar(this, g_displayFont, {-1, -1, -1, -1, kScale, kTitle}, m_bar.low,
                      log ? m_bar.low + m_bar.mode : m_bar.high, 0.0f, 0.0f, m_bar.caption.c_str(), m_bar.mode,
                      color.rgb());
  }

  RangeBar m_bar;
};

}  // namespace

CSpectroscopyParameterPanel::CSpectroscopyParameterPanel(SpectroscopyPage& page, QWidget* parent)
    : QWidget(parent), m_page(page)
{
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  // Close rows: the page with its START, sweep options and status fits below the main window's
  // rows of a 1000-pixel screen.
  grid->setVerticalSpacing(2);
  for (int row = 0; row < 10; ++row) {
    m_captions[row] = new QLabel(QString::fromLatin1(kParameterCaptions[row]), this);
    m_edits[row] = new QLineEdit(this);
    m_edits[row]->setAccessibleName(QString::fromLatin1(kParameterCaptions[row]));
    // A value field keeps room for a whole value: the layout squeezes the column before the plots.
    m_edits[row]->setMinimumWidth(m_edits[row]->fontMetrics().horizontalAdvance(QStringLiteral("-0000.0000")) + 12);
    m_captions[row]->setBuddy(m_edits[row]);
    m_bars[row] = new QScrollBar(Qt::Horizontal, this);
    m_bars[row]->setRange(0, 1000);
    m_bars[row]->setAccessibleName(QString::fromLatin1(kParameterCaptions[row]) + " bar");
    grid->addWidget(m_captions[row], 3 * row, 0);
    grid->addWidget(m_edits[row], 3 * row, 1);
    grid->addWidget(m_bars[row], 3 * row + 1, 0, 1, 4);
    m_rowShown[row] = true;
    connect(m_edits[row], &QLineEdit::editingFinished, this, [this, row] {
      if (m_showing) return;
      m_edits[row]->setModified(false);
      const QString typed = m_edits[row]->text();
      if (const std::optional<float> value = TakeFieldNumber(m_edits[row], [this] { ShowValues(); }))
        TakeTyped(row, typed, *value);
    });
    connect(m_bars[row], &QScrollBar::sliderMoved, this,
            [this, row](int position) { ApplyFromBar(row, kScrollThumbTrack, position); });
    connect(m_bars[row], &QScrollBar::sliderReleased, this,
            [this, row] { ApplyFromBar(row, kScrollThumbPosition, m_bars[row]->sliderPosition()); });
    // An arrow moves the value by its parameter's step; a page step moves nothing.
    connect(m_bars[row], &QScrollBar::actionTriggered, this, [this, row](int action) {
      if (action == QAbstractSlider::SliderSingleStepAdd)
        ApplyFromBar(row, kScrollLineRight, 0);
      else if (action == QAbstractSlider::SliderSingleStepSub)
        ApplyFromBar(row, kScrollLineLeft, 0);
      else if (action == QAbstractSlider::SliderPageStepAdd || action == QAbstractSlider::SliderPageStepSub)
        ShowValues();
    });
  }
  for (int group = 0; group < kRangeBarGroups; ++group) {
    m_rangeBars[group] = new ParameterRangeBar(this);
    grid->addWidget(m_rangeBars[group], 3 * kBarAfterRow[group] + 2, 0, 1, 4);
  }
  // The swept and the fixed output: a "Swp" and a "Fix" button on each output's row.
  m_sweepGroup = new QButtonGroup(this);
  m_fixGroup = new QButtonGroup(this);
  for (int k = 0; k < 4; ++k) {
    const QString output = QString("output %1").arg(k + 1);
    if (k < 3) {
      m_sweepButtons[k] = new QRadioButton("Swp", this);
      m_sweepButtons[k]->setAccessibleName("Swp " + output);
      m_sweepGroup->addButton(m_sweepButtons[k], k);
      grid->addWidget(m_sweepButtons[k], 3 * (k + 1), 2);
    }
    m_fixButtons[k] = new QRadioButton(k < 3 ? "Fix" : "Fix None", this);
    m_fixButtons[k]->setAccessibleName(k < 3 ? "Fix " + output : QString("Fix None"));
    m_fixGroup->addButton(m_fixButtons[k], k);
    // "Fix None" heads the Fix column, on the first parameter's row, which has no choices of its own.
    grid->addWidget(m_fixButtons[k], k < 3 ? 3 * (k + 1) : 0, 3);
  }
  // The options take their choice however it comes (a click, the keyboard, an assistive tool).
  // A page that shows a file keeps the choices it was measured with.
  connect(m_sweepGroup, &QButtonGroup::idToggled, this, [this](int k, bool on) {
    if (!on || m_showing) return;
    if (m_page.viewOnly) return ShowValues();
    SelectSweptControl(m_page, kOutputControls[k]);
    ShowValues();
    Q_EMIT ChoiceChanged();
  });
  connect(m_fixGroup, &QButtonGroup::idToggled, this, [this](int k, bool on) {
    if (!on || m_showing) return;
    if (m_page.viewOnly) return ShowValues();
    // "Fix None" only shows that no output is fixed.
    if (k < 3) SelectFixedControl(m_page, kOutputControls[k]);
    ShowValues();
    Q_EMIT ChoiceChanged();
  });
  ShowValues();
}

void CSpectroscopyParameterPanel::ShowSweepChoices()
{
  const SpectroscopyPage& page = m_page;
  for (int k = 0; k < 3; ++k) {
    const bool rowShown = m_rowShown[1 + k];
    m_sweepButtons[k]->setVisible(rowShown && SweepChoiceShown(page, kOutputControls[k], false));
    m_fixButtons[k]->setVisible(rowShown && SweepChoiceShown(page, kOutputControls[k], true));
  }
  m_fixButtons[3]->setVisible(m_fixButtons[0]->isVisibleTo(this) || m_fixButtons[1]->isVisibleTo(this) ||
                              m_fixButtons[2]->isVisibleTo(this));
  const int swept = page.sweep_index == 1 ? 0 : page.sweep_index == 5 ? 1 : 2;
  const int fixed = page.fixed_index == 1 ? 0 : page.fixed_index == 5 ? 1 : page.fixed_index == 8 ? 2 : 3;
  m_sweepButtons[swept]->setChecked(true);
  m_fixButtons[fixed]->setChecked(true);
}

void CSpectroscopyParameterPanel::ShowRangeBars()
{
  // Only the recorder's plot asks the recorder for its window.
  RecorderDisplayRange recorder;
  const bool haveRecorder =
      RecorderPlotSelected(m_page) && spectroscopy().GetRecorderRange(m_page.viewerSlot, recorder);
  for (int group = 0; group < kRangeBarGroups; ++group) {
    m_groupBars[group] = PageRangeBar(m_page, group, haveRecorder ? &recorder : nullptr);
    static_cast<ParameterRangeBar*>(m_rangeBars[group])->Show(m_groupBars[group]);
  }
  ShowRangeBarRows();
}

void CSpectroscopyParameterPanel::ShowRangeBarRows()
{
  for (int group = 0; group < kRangeBarGroups; ++group)
    m_rangeBars[group]->setVisible(m_groupBars[group].shown && m_rowShown[kBarAfterRow[group]]);
}

int CSpectroscopyParameterPanel::Row(int id) const
{
  for (int row = 0; row < 10; ++row)
    if (kParameterIds[row] == id) return row;
  return -1;
}

QLineEdit* CSpectroscopyParameterPanel::Edit(int id) const
{
  const int row = Row(id);
  return row < 0 ? nullptr : m_edits[row];
}

QScrollBar* CSpectroscopyParameterPanel::Bar(int id) const
{
  const int row = Row(id);
  return row < 0 ? nullptr : m_bars[row];
}

bool CSpectroscopyParameterPanel::Apply(int id, float value, ParameterOutcome* outcome)
{
  if (Row(id) < 0) return false;
  bool redraw = false;
  // While "Link" holds the sweep width a typed end moves the whole range.
  if ((id == kParamSweepStart || id == kParamSweepEnd) && m_page.link_scale) {
    redraw = TakeLinkedSweepEnd(m_page, id == kParamSweepEnd, value);
  } else {
    redraw = ApplyParameter(m_page, id, 0, 0, value, true, outcome);
  }
  ShowValues();
  Q_EMIT Applied(redraw);
  return true;
}

void CSpectroscopyParameterPanel::TakeTyped(int row, const QString& typed, float value)
{
  const int id = kParameterIds[row];
  QLineEdit* field = m_edits[row];
  // A page that shows a file keeps what it was measured with in its controller-facing fields.
  const bool controllerFacing = id == kParamTimePerPoint || id == kParamOutput1 || id == kParamOutput2 ||
                                id == kParamOutput3 || id == kParamSweepStart || id == kParamSweepEnd;
  if (controllerFacing && m_page.viewOnly) {
    RefuseFieldNumber(field, "a page that shows a file keeps the values it was measured with",
                      [this] { ShowValues(); });
    return;
  }
  ParameterOutcome outcome;
  const float old = ParameterValue(m_page, id);
  Apply(id, value, &outcome);
  if (outcome.refusedFor) {
    // The typed text back for the refusal, which shows the kept value again and says why.
    field->setText(typed);
    RefuseFieldNumber(field, FormatC("output %d would have to leave its range", outcome.refusedFor).c_str(),
                      [this] { ShowValues(); });
    return;
  }
  const float kept = ParameterValue(m_page, id);
  if (std::fabs(kept - value) <= 1e-5f * std::max(std::fabs(kept), std::fabs(value))) return;
  const QString caption = m_captions[row]->text().trimmed();
  const bool named = row < 4 && !caption.isEmpty() && !caption.startsWith(QLatin1Char('['));
  const std::string what = named ? QStringToAnsi(caption) : std::string(kParameterNouns[row]);
  // A named output's caption carries its unit. The sweep range is in the unit its caption shows,
  // the plot's ends in those of the cursor read-outs beside the plot.
  std::string unit;
  if (id == kParamSweepStart || id == kParamSweepEnd) {
    unit = CaptionUnit(caption);
  } else if (!named && row >= 6 && !RecorderPlotSelected(m_page)) {
    const PlotTexts texts = ComputePlotTexts(m_page, LiveBiasTarget(), g_corvan2Electronics != 0, nullptr);
    const std::string& shown = id == kParamXLow || id == kParamXHigh ? texts.cursorX.text : texts.cursorY.text;
    if (!shown.empty()) unit = " " + shown;
  }
  SayFieldLimited(field, typed,
                  FormatC("%s is at %s %s%s", what.c_str(), kept < value ? "most" : "least",
                          MessageNumberText(kept).c_str(), unit.c_str()),
                  SetWords(kept != old, what, field->text(), unit.c_str()), unit.c_str());
}

void CSpectroscopyParameterPanel::ApplyFromBar(int row, int scrollCode, int position)
{
  if (m_showing) return;
  const bool redraw = ScrollParameterBar(m_page, kParameterIds[row], scrollCode, position);
  ShowValues();
  Q_EMIT Applied(redraw);
}

void CSpectroscopyParameterPanel::ShowValues()
{
  m_showing = true;
  for (int row = 0; row < 10; ++row) {
    float value = ParameterValue(m_page, kParameterIds[row]);
    char text[kNumberTextSize];
    FormatValueText(&value, text);
    const int id = kParameterIds[row];
    const int control = id == kParamOutput1 ? 1 : id == kParamOutput2 ? 5 : id == kParamOutput3 ? 8 : -1;
    // An output that followed the sweep out of its range says so until the next sweep.
    if (control >= 0 && control == m_page.limitControl) std::snprintf(text, sizeof text, "LIMIT");
    // A field the operator is typing in keeps the text until it is taken.
    if (!m_edits[row]->isModified()) m_edits[row]->setText(QString::fromLatin1(text));
    if (!m_bars[row]->isSliderDown()) m_bars[row]->setValue(ParameterBarPosition(m_page, kParameterIds[row]));
  }
  ShowSweepChoices();
  ShowRangeBars();
  m_showing = false;
}

void CSpectroscopyParameterPanel::SetCaption(int id, const QString& caption)
{
  const int row = Row(id);
  if (row >= 0) m_captions[row]->setText(caption);
}

void CSpectroscopyParameterPanel::SetRowVisible(int id, bool visible)
{
  const int row = Row(id);
  if (row < 0) return;
  m_captions[row]->setVisible(visible);
  m_edits[row]->setVisible(visible);
  m_bars[row]->setVisible(visible);
  m_rowShown[row] = visible;
  // The row's range bar and its Swp and Fix choices go with it.
  const bool showing = m_showing;
  m_showing = true;
  ShowSweepChoices();
  ShowRangeBarRows();
  m_showing = showing;
}

}  // namespace quorra
