#include "control/ui/page_controls.h"

#include <cstdio>
#include <iterator>

#include <QBoxLayout>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QPushButton>
#include <QSize>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVariant>

#include "data/view_only_state.h"
#include "platform/number_format.h"
#include "platform/number_text.h"

namespace quorra {

namespace {

QString TipText(const char* tip)
{
  return QString::fromLatin1(tip);
}

}  // namespace

void DescribeControl(QWidget* w, int id, const char* tip)
{
  w->setObjectName(QString::number(id));
  w->setToolTip(TipText(tip));
  w->setAccessibleName(TipText(tip).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

QLineEdit* MakePageEdit(QWidget* parent, int id, const char* tip, int width)
{
  auto* e = new QLineEdit(parent);
  DescribeControl(e, id, tip);
  e->setFixedWidth(width);
  return e;
}

void ShowWidestWhole(QLineEdit* edit, const QString& widest)
{
  // The edit keeps two pixels beside its text on either side and one for the cursor, inside its text
  // and contents margins; the style adds its frame.
  const QMargins text = edit->textMargins(), contents = edit->contentsMargins();
  const QFontMetrics metrics = edit->fontMetrics();
  const QSize inner(
      metrics.horizontalAdvance(widest) + 2 * 2 + 1 + text.left() + text.right() + contents.left() + contents.right(),
      metrics.height());
  QStyleOptionFrame frame;
  frame.initFrom(edit);
  frame.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit);
  frame.state |= QStyle::State_Sunken;
  const int width = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, inner, edit).width();
  if (width > edit->minimumWidth()) edit->setFixedWidth(width);
}

void ShowApproachPicture(QPushButton* indicator, int picture)
{
  static constexpr QStyle::StandardPixmap kPictures[] = {
      QStyle::SP_ArrowDown, QStyle::SP_ArrowUp, QStyle::SP_MediaPause, QStyle::SP_MediaPlay, QStyle::SP_MediaStop};
  if (picture < 0 || picture >= static_cast<int>(std::size(kPictures))) return;
  // The status tick shows the picture twice a second: a new icon repaints the button, so only a
  // changed picture is set.
  // The icon set last is known by its key, so a button whose icon was changed elsewhere is set again.
  static const char *const kPicture = "quorraApproachPicture", *const kIconKey = "quorraApproachIconKey";
  if (indicator->property(kPicture) == QVariant(picture) &&
      indicator->property(kIconKey) == QVariant(indicator->icon().cacheKey()))
    return;
  indicator->setIcon(indicator->style()->standardIcon(kPictures[picture]));
  indicator->setProperty(kPicture, picture);
  indicator->setProperty(kIconKey, indicator->icon().cacheKey());
}

void ShowCoarseZ(QLabel* readout, const std::string& text)
{
  // Setting a style sheet restyles and repaints the label even when it is the same, and the status
  // tick comes twice a second: set it once, and the text only when it changes.
  static const QString kStyle = QStringLiteral("QLabel { color: rgb(0, 0, 255); background-color: white; }");
  if (readout->styleSheet() != kStyle) readout->setStyleSheet(kStyle);
  const QString shown = QString::fromLatin1(text.c_str());
  if (readout->text() != shown) readout->setText(shown);
}

QPushButton* MakePageButton(QWidget* parent, int id, const char* caption, const char* tip)
{
  auto* b = new QPushButton(QString::fromLatin1(caption), parent);
  b->setObjectName(QString::number(id));
  if (tip) b->setToolTip(TipText(tip));
  return b;
}

PageSpin::PageSpin(QWidget* parent, int id, const char* tip, bool horizontal) : QWidget(parent)
{
  setObjectName(QString::number(id));
  setToolTip(TipText(tip));
  QBoxLayout* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const QString name = TipText(tip).replace(QLatin1Char('\n'), QLatin1Char(' '));
  for (int direction : {+1, -1}) {
    auto* arrow = new QToolButton(this);
    arrow->setArrowType(horizontal ? (direction > 0 ? Qt::RightArrow : Qt::LeftArrow)
                                   : (direction > 0 ? Qt::UpArrow : Qt::DownArrow));
    arrow->setAutoRepeat(true);
    arrow->setFixedSize(16, 12);
    arrow->setAccessibleName(name + (direction > 0 ? QStringLiteral(" up") : QStringLiteral(" down")));
    connect(arrow, &QToolButton::clicked, this, [this, direction] {
      if (!g_viewOnly) Q_EMIT Stepped(direction);
    });
    if (horizontal && direction > 0)
      layout->addWidget(arrow);
    else if (horizontal)
      layout->insertWidget(0, arrow);
    else
      layout->addWidget(arrow);
  }
}

QString GeneralNumberText(float value)
{
  char text[kValueTextSize];
  FormatValue(&value, text);
  return QString::fromLatin1(text);
}

QString PrintedNumber(const char* format, double value)
{
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return QString::fromStdString(ReadableNumberText(text));
}

QCheckBox* MakePageCheck(QWidget* parent, int id, const char* caption, const char* tip)
{
  auto* c = new QCheckBox(QString::fromLatin1(caption), parent);
  c->setObjectName(QString::number(id));
  if (tip) c->setToolTip(TipText(tip));
  return c;
}

}  // namespace quorra
