#pragma once
// The parameter controls of a spectroscopy page: for each parameter an edit field with a scroll
// bar running 0 to 1000. A typed value or a moved thumb goes through the page's ApplyParameter;
// afterwards every field and bar shows the page again, since one output may move the others.
#include <QWidget>

#include "spectroscopy/spectroscopy_page.h"

class QLabel;
class QLineEdit;
class QScrollBar;

namespace quorra {

class CSpectroscopyParameterPanel : public QWidget {
  Q_OBJECT

 public:
  CSpectroscopyParameterPanel(SpectroscopyPage& page, QWidget* parent = nullptr);
  // Applies `value` to parameter `id` as if typed; false for an id the panel does not hold.
  bool Apply(int id, float value);
  // Every field and bar from the page.
  void ShowValues();
  // The caption of a parameter's row and whether the row is shown.
  void SetCaption(int id, const QString& caption);
  void SetRowVisible(int id, bool visible);
  QLineEdit* Edit(int id) const;
  QScrollBar* Bar(int id) const;

 Q_SIGNALS:
  // A parameter changed; `redrawPlots` when the plots must be drawn again.
  void Applied(bool redrawPlots);

 private:
  int Row(int id) const;
  void ApplyFromBar(int row, int scrollCode, int position);

  SpectroscopyPage& m_page;
  QLabel* m_captions[10] = {};
  QLineEdit* m_edits[10] = {};
  QScrollBar* m_bars[10] = {};
  bool m_showing = false;
};

}  // namespace quorra
