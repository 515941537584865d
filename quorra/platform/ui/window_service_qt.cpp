/*
 * Finds dialog controls by id and reads or changes them through window handles. Each operation
 * casts the handle to the widget class it needs, so a null handle or one of an unsuitable class
 * does nothing or gives an empty result. Drawing takes two steps: Surface hands out the image a
 * PixelMapWidget keeps, and after painting in it the caller calls SurfaceChanged, which schedules
 * the repaint that shows it.
 */
#include "platform/ui/window_service_qt.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QVBoxLayout>

#include "platform/ansi_text.h"
#include "platform/ui/dialog_controls.h"

namespace quorra {
namespace {

constexpr const char* kControlIdProperty = "quorraControlId";

QWidget* AsWidget(WindowHandle window)
{
  return qobject_cast<QWidget*>(window);
}

}  // namespace

PixelMapWidget::PixelMapWidget(QWidget* parent) : QWidget(parent)
{
  // Qt does not erase the background before paintEvent, so the image must cover the whole widget;
  // FitImage keeps the two the same size.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PixelMapWidget::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  painter.drawImage(0, 0, image_);
}

QImage& PixelMapWidget::Image()
{
  FitImage();  // a widget not shown yet has had no resize event
  return image_;
}

void PixelMapWidget::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  FitImage();
}

void PixelMapWidget::FitImage()
{
  // Old pixels keep their place at the top left. Growing from 100 to 150 wide leaves 50 background
  // columns on the right; shrinking drops what lies outside for good.
  if (image_.size() == size()) return;
  QImage resized(size(), QImage::Format_RGB32);
  resized.fill(palette().color(backgroundRole()));
  if (!image_.isNull()) {
    QPainter painter(&resized);
    painter.drawImage(0, 0, image_);
  }
  image_ = resized;
}

void SetControlId(QWidget* control, int id)
{
  control->setProperty(kControlIdProperty, id);
}

QVBoxLayout* MakeRangeBarPictures(QWidget* parent, int titleId, int scaleId, PixelMapWidget** title)
{
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (const int id : {titleId, scaleId}) {
    auto* picture = new PixelMapWidget(parent);
    SetControlId(picture, id);
    picture->setFixedHeight(id == titleId ? 14 : 20);
    column->addWidget(picture);
    if (id == titleId && title) *title = picture;
  }
  // The pictures belong to `parent`, but the column is not installed anywhere yet: the caller has
  // to put it into a layout.
  return column;
}

WindowHandle QtWindowService::Control(WindowHandle dialog, int id)
{
  QWidget* widget = AsWidget(dialog);
  if (!widget) return nullptr;
  // A control carries its id as a property, or as its object name as the dialog pages give it.
  const QString name = ControlName(id);
  for (QWidget* child : widget->findChildren<QWidget*>()) {
    const QVariant value = child->property(kControlIdProperty);
    // An id property, once set, decides alone; the object name counts only for a child without
    // one. The search covers all nested children and the first match wins.
    if (value.isValid() ? value.toInt() == id : child->objectName() == name) return child;
  }
  return nullptr;
}

void QtWindowService::SetText(WindowHandle window, const std::string& text)
{
  const QString qtext = AnsiToQString(text);
  // The same text again changes nothing: no repaint, and the cursor of an edit stays.
  if (auto* edit = qobject_cast<QLineEdit*>(window)) {
    if (edit->text() != qtext) edit->setText(qtext);
  } else if (auto* label = qobject_cast<QLabel*>(window)) {
    if (label->text() != qtext) label->setText(qtext);
  } else if (auto* button = qobject_cast<QAbstractButton*>(window)) {
    button->setText(qtext);
  } else if (auto* group = qobject_cast<QGroupBox*>(window)) {
    if (group->title() != qtext) group->setTitle(qtext);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(window))
    plain->setPlainText(qtext);
  else if (auto* rich = qobject_cast<QTextEdit*>(window))
    rich->setPlainText(qtext);
  else if (QWidget* widget = AsWidget(window))
    widget->setWindowTitle(qtext);
}

void QtWindowService::Show(WindowHandle window, bool show)
{
  if (QWidget* widget = AsWidget(window)) widget->setVisible(show);
}

bool QtWindowService::IsVisible(WindowHandle window)
{
  const QWidget* widget = AsWidget(window);
  // Qt reports a control as visible only when its ancestors are too, so one shown inside a hidden
  // dialog gives false.
  return widget && widget->isVisible();
}

void QtWindowService::Enable(WindowHandle window, bool enable)
{
  if (QWidget* widget = AsWidget(window)) widget->setEnabled(enable);
}

void QtWindowService::SetScrollRange(WindowHandle window, int minimum, int maximum)
{
  if (auto* slider = qobject_cast<QAbstractSlider*>(window)) {
    // A new range can move the value: at 80, a range of 0 to 50 pulls it to 50, which would
    // otherwise be signalled like an operator's move.
    const QSignalBlocker quiet(slider);
    slider->setRange(minimum, maximum);
  }
}

void QtWindowService::SetScrollPos(WindowHandle window, int position)
{
  if (auto* slider = qobject_cast<QAbstractSlider*>(window)) {
    const QSignalBlocker quiet(slider);
    // The slider holds the value within its current range, so a new range has to be set before a
    // position that needs it.
    slider->setValue(position);
  }
}

QRect QtWindowService::Geometry(WindowHandle window)
{
  QWidget* widget = AsWidget(window);
  if (!widget) return QRect();
  // The climb starts at the parent, so a pixel map is measured in the one around it, not in
  // itself. Without any, the topmost ancestor serves. A control at (10, 5) in a panel at (20, 30)
  // of the map gives (30, 35).
  QWidget* host = widget->parentWidget();
  while (host && !qobject_cast<PixelMapWidget*>(host) && host->parentWidget()) host = host->parentWidget();
  if (!host) return QRect(QPoint(0, 0), widget->size());
  return QRect(widget->mapTo(host, QPoint(0, 0)), widget->size());
}

QImage* QtWindowService::Surface(WindowHandle window)
{
  auto* map = qobject_cast<PixelMapWidget*>(window);
  return map ? &map->Image() : nullptr;
}

void QtWindowService::SurfaceChanged(WindowHandle window)
{
  if (QWidget* widget = AsWidget(window)) widget->update();
}

}  // namespace quorra
