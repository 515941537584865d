#include "spectroscopy/ui/spectroscopy_parameter_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include "display/number_text.h"
#include "platform/cformat.h"
#include "spectroscopy/page_controls.h"
#include "spectroscopy/page_cursors.h"
#include "spectroscopy/parameter_controls.h"

namespace quorra {

namespace {

const char* const kParameterCaptions[10] = {"Time per point", "Output 1", "Output 2", "Output 3", "From",
                                            "To",             "Y low",    "Y high",   "X low",    "X high"};

}  // namespace

CSpectroscopyParameterPanel::CSpectroscopyParameterPanel(SpectroscopyPage& page, QWidget* parent)
    : QWidget(parent), m_page(page) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  for (int row = 0; row < 10; ++row) {
    m_captions[row] = new QLabel(QString::fromLatin1(kParameterCaptions[row]), this);
    m_edits[row] = new QLineEdit(this);
    m_edits[row]->setAccessibleName(QString::fromLatin1(kParameterCaptions[row]));
    m_captions[row]->setBuddy(m_edits[row]);
    m_bars[row] = new QScrollBar(Qt::Horizontal, this);
    m_bars[row]->setRange(0, 1000);
    m_bars[row]->setAccessibleName(QString::fromLatin1(kParameterCaptions[row]) + " bar");
    grid->addWidget(m_captions[row], 2 * row, 0);
    grid->addWidget(m_edits[row], 2 * row, 1);
    grid->addWidget(m_bars[row], 2 * row + 1, 0, 1, 2);
    connect(m_edits[row], &QLineEdit::editingFinished, this, [this, row] {
      if (m_showing) return;
      m_edits[row]->setModified(false);
      const QByteArray text = m_edits[row]->text().toLatin1();
      float value = 0;
      if (ScanC(text.constData(), "%f", &value) == 1) Apply(kParameterIds[row], value);
      else ShowValues();
    });
    connect(m_bars[row], &QScrollBar::sliderMoved, this,
            [this, row](int position) { ApplyFromBar(row, kScrollThumbTrack, position); });
    connect(m_bars[row], &QScrollBar::sliderReleased, this,
            [this, row] { ApplyFromBar(row, kScrollThumbPosition, m_bars[row]->sliderPosition()); });
    // An arrow moves the value by its parameter's step; a page step moves nothing.
    connect(m_bars[row], &QScrollBar::actionTriggered, this, [this, row](int action) {
      if (action == QAbstractSlider::SliderSingleStepAdd) ApplyFromBar(row, kScrollLineRight, 0);
      else if (action == QAbstractSlider::SliderSingleStepSub) ApplyFromBar(row, kScrollLineLeft, 0);
      else if (action == QAbstractSlider::SliderPageStepAdd || action == QAbstractSlider::SliderPageStepSub) ShowValues();
    });
  }
  ShowValues();
}

int CSpectroscopyParameterPanel::Row(int id) const {
  for (int row = 0; row < 10; ++row)
    if (kParameterIds[row] == id) return row;
  return -1;
}

QLineEdit* CSpectroscopyParameterPanel::Edit(int id) const {
  const int row = Row(id);
  return row < 0 ? nullptr : m_edits[row];
}

QScrollBar* CSpectroscopyParameterPanel::Bar(int id) const {
  const int row = Row(id);
  return row < 0 ? nullptr : m_bars[row];
}

bool CSpectroscopyParameterPanel::Apply(int id, float value) {
  if (Row(id) < 0) return false;
  bool redraw = false;
  // While "Link" holds the sweep width a typed end moves the whole range.
  if ((id == kParamSweepStart || id == kParamSweepEnd) && m_page.link_scale) {
    TakeLinkedSweepEnd(m_page, id == kParamSweepEnd, value);
    redraw = true;  // the plots' x range follows the moved sweep
  } else {
    redraw = ApplyParameter(m_page, id, 0, 0, value, true);
  }
  ShowValues();
  Q_EMIT Applied(redraw);
  return true;
}

void CSpectroscopyParameterPanel::ApplyFromBar(int row, int scrollCode, int position) {
  if (m_showing) return;
  const bool redraw = ScrollParameterBar(m_page, kParameterIds[row], scrollCode, position);
  ShowValues();
  Q_EMIT Applied(redraw);
}

void CSpectroscopyParameterPanel::ShowValues() {
  m_showing = true;
  for (int row = 0; row < 10; ++row) {
    float value = ParameterValue(m_page, kParameterIds[row]);
    char text[kNumberTextSize];
    FormatValueText(&value, text);
    // A field the operator is typing in keeps the text until it is taken.
    if (!m_edits[row]->isModified()) m_edits[row]->setText(QString::fromLatin1(text));
    if (!m_bars[row]->isSliderDown()) m_bars[row]->setValue(ParameterBarPosition(m_page, kParameterIds[row]));
  }
  m_showing = false;
}

void CSpectroscopyParameterPanel::SetCaption(int id, const QString& caption) {
  const int row = Row(id);
  if (row >= 0) m_captions[row]->setText(caption);
}

void CSpectroscopyParameterPanel::SetRowVisible(int id, bool visible) {
  const int row = Row(id);
  if (row < 0) return;
  m_captions[row]->setVisible(visible);
  m_edits[row]->setVisible(visible);
  m_bars[row]->setVisible(visible);
}

}  // namespace quorra
