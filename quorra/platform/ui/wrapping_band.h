#pragma once
// A band of tools that never hides a tool: its buttons run left to right and wrap onto further
// rows when the window is too narrow, where a tool bar would tuck them behind an overflow button
// that neither the operator nor an assistive tool sees into. Bands are laid out in a FlowLayout
// of their own, so whole bands move to the next row first and a band wider than the window wraps
// inside itself.
#include <QHash>
#include <QLayout>
#include <QList>
#include <QWidget>

class QToolButton;

namespace quorra {

// Lays its items out in rows, left to right, starting a new row where the next item does not fit.
// An item that is wider than a whole row gets the row's width and the height it asks for at that
// width (a band that wraps inside itself).
class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent = nullptr);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(m_items.size()); }
  QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return Arrange(QRect(0, 0, width, 0), false); }
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Places the items inside rect (when place is set) and gives the height they take.
  int Arrange(const QRect& rect, bool place) const;
  QList<QLayoutItem*> m_items;
};

// A named band of tools: each action added to it gets a text button, a widget action shows its
// widget and a separator a thin line; widgets added as such stand in the band as they are. Hidden
// actions and widgets take no room.
class WrappingBand : public QWidget {
  Q_OBJECT
 public:
  WrappingBand(const QString& title, QWidget* parent);
  void addWidget(QWidget* widget);
  // Adds a widget as a tool of its own: the action returned shows and hides it with the others.
  QAction* AddWidgetTool(QWidget* widget);
  // The button that shows an action of the band, or null.
  QToolButton* ButtonFor(const QAction* action) const;
  // What shows an action of the band (its button, widget or line), or null.
  QWidget* WidgetFor(const QAction* action) const { return m_shown.value(action); }

 protected:
  void actionEvent(QActionEvent* event) override;

 private:
  FlowLayout* m_flow;
  QHash<const QAction*, QWidget*> m_shown;
};

}  // namespace quorra
