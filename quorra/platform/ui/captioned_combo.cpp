/*
 * Gives CaptionedComboBox its own accessibility interface. The constructor registers a factory
 * with Qt and stores the caption as accessible name; when an assistive tool asks about such a box,
 * the factory makes the interface, which reads everything live from the box and keeps no copy.
 */
#include "platform/ui/captioned_combo.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>

namespace quorra {

namespace {

class CaptionedComboAccessible : public QAccessibleWidget {
 public:
  explicit CaptionedComboAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

  // The value is the current entry and the name is the caption; an empty caption falls through to
  // Qt's own naming.
  QString text(QAccessible::Text t) const override
  {
    if (t == QAccessible::Value) return Box()->currentText();
    if (t == QAccessible::Name && !Box()->accessibleName().isEmpty()) return Box()->accessibleName();
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return Box()->view() ? 1 : 0; }
  QAccessibleInterface* child(int index) const override
  {
    return index == 0 && Box()->view() ? QAccessible::queryAccessibleInterface(Box()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override
  {
    // Must agree with child(): the popup's view is index 0, and anything else gives -1.
    return child && child->object() == Box()->view() ? 0 : -1;
  }
  QStringList actionNames() const override
  {
    // Both actions open the popup, in doAction; the base class's actions stay available after
    // them.
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override
  {
    if (action == showMenuAction() || action == pressAction())
      Box()->showPopup();
    else
      QAccessibleWidget::doAction(action);
  }

 private:
  QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
};

// Qt tries the class names of an object from the most derived upwards. Only the exact name is
// answered here; null leaves plain combo boxes to the other factories.
QAccessibleInterface* CaptionedComboFactory(const QString& className, QObject* object)
{
  if (className == QLatin1String(CaptionedComboBox::staticMetaObject.className()) && object->isWidgetType())
    return new CaptionedComboAccessible(static_cast<QComboBox*>(object));
  return nullptr;
}

}  // namespace

CaptionedComboBox::CaptionedComboBox(const QString& caption, QWidget* parent) : QComboBox(parent)
{
  QAccessible::installFactory(CaptionedComboFactory);  // once; later calls find it installed
  setAccessibleName(caption);
}

}  // namespace quorra
