#pragma once
// The parameter controls of a spectroscopy page: for each parameter an edit field with a scroll
// bar running 0 to 1000. A typed value or a moved thumb goes through the page's ApplyParameter;
// afterwards every field and bar shows the page again, since one output may move the others.
#include <QWidget>

#include "spectroscopy/page_refresh.h"
#include "spectroscopy/parameter_controls.h"
#include "spectroscopy/spectroscopy_page.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;

namespace quorra {

class CSpectroscopyParameterPanel : public QWidget {
  Q_OBJECT

 public:
  CSpectroscopyParameterPanel(SpectroscopyPage& page, QWidget* parent = nullptr);
  // Applies `value` to parameter `id`; false for an id the panel does not hold. `outcome`, when
  // given, learns of a refused output change.
  bool Apply(int id, float value, ParameterOutcome* outcome = nullptr);
  // Every field and bar from the page.
  void ShowValues();
  // The caption of a parameter's row and whether the row is shown.
  void SetCaption(int id, const QString& caption);
  void SetRowVisible(int id, bool visible);
  QLineEdit* Edit(int id) const;
  QScrollBar* Bar(int id) const;
  // The coloured range bar of a control group (RangeBarGroup) as last shown.
  const RangeBar& GroupBar(int group) const { return m_groupBars[group]; }

 Q_SIGNALS:
  // A parameter changed; `redrawPlots` when the plots must be drawn again.
  void Applied(bool redrawPlots);
  // The swept or fixed output was chosen: the page's groups and plots follow.
  void ChoiceChanged();

 private:
  int Row(int id) const;
  // A number typed into a row's field: applied, and a value limited or refused is said.
  void TakeTyped(int row, const QString& typed, float value);
  void ApplyFromBar(int row, int scrollCode, int position);
  void ShowSweepChoices();
  void ShowRangeBars();
  void ShowRangeBarRows();  // each range bar shown with the row it follows

  SpectroscopyPage& m_page;
  QLabel* m_captions[10] = {};
  QLineEdit* m_edits[10] = {};
  QScrollBar* m_bars[10] = {};
  QWidget* m_rangeBars[kRangeBarGroups] = {};
  RangeBar m_groupBars[kRangeBarGroups];
  QRadioButton* m_sweepButtons[3] = {};  // "Swp" of outputs 1, 2, 3
  QRadioButton* m_fixButtons[4] = {};    // "Fix" of outputs 1, 2, 3 and "Fix None"
  QButtonGroup* m_sweepGroup = nullptr;
  QButtonGroup* m_fixGroup = nullptr;
  bool m_rowShown[10] = {};
  bool m_showing = false;
};

}  // namespace quorra
