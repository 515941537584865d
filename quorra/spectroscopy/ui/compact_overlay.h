#pragma once
// Compact view of a viewer page: one widget (the page's plot) leaves the page's layout and covers
// the whole page; restoring puts it back where it was in the layout with its old minimum size.
#include <QObject>
#include <QPointer>
#include <QSize>

class QBoxLayout;
class QWidget;

namespace quorra {

class CompactOverlay : public QObject {
 public:
  CompactOverlay(QWidget* page, QWidget* shown);
  void SetCompact(bool compact);
  bool IsCompact() const { return m_compact; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Cover();

  QWidget* m_page;
  QWidget* m_shown;
  bool m_compact = false;
  QPointer<QBoxLayout> m_layout;  // where the shown widget sat, with its index and stretch
  int m_index = -1;
  int m_stretch = 0;
  QSize m_minimum;
};

}  // namespace quorra
