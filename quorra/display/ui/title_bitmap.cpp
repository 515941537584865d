#include "display/ui/title_bitmap.h"

#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include "app/app_info.h"
#include "platform/message_boxes.h"

namespace quorra {

QImage TitlePicture()
{
  QImage picture(480, 160, QImage::Format_RGB32);
  QPainter dc(&picture);
  QLinearGradient shade(0, 0, 0, picture.height());
  shade.setColorAt(0.0, QColor(32, 32, 104));
  shade.setColorAt(1.0, QColor(0, 0, 40));
  dc.fillRect(picture.rect(), shade);
  dc.setPen(QPen(QColor(195, 195, 195), 2));
  dc.drawRect(picture.rect().adjusted(1, 1, -2, -2));
  dc.setPen(QColor(255, 255, 255));
  QFont name("Arial", 1, QFont::Bold);
  name.setPixelSize(64);
  dc.setFont(name);
  dc.drawText(QRect(0, 10, picture.width(), 90), Qt::AlignCenter, QString::fromLatin1(kBoxCaption));
  QFont small("Arial");
  small.setPixelSize(16);
  dc.setFont(small);
  dc.setPen(QColor(255, 255, 0));
  dc.drawText(QRect(0, 100, picture.width(), 24), Qt::AlignCenter,
              QStringLiteral("Version %1").arg(QString::fromLatin1(kProgramVersion)));
  dc.setPen(QColor(195, 195, 195));
  dc.drawText(QRect(0, 126, picture.width(), 24), Qt::AlignCenter, QStringLiteral("Veltrane Corporation"));
  return picture;
}

namespace {

// The label draws its picture as it is: the main window is disabled while the preference-set
// chooser is up during the title's second, and a plain label would show the picture greyed then.
class TitleLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter dc(this);
    dc.drawPixmap(0, 0, pixmap());
  }
};

}  // namespace

void DrawTitleBitmap(QWidget* window)
{
  if (!window) return;
  auto* title = new TitleLabel(window);
  title->setObjectName(QStringLiteral("TitleBitmap"));
  title->setAccessibleName(QStringLiteral("Title"));
  const QPixmap picture = QPixmap::fromImage(TitlePicture());
  title->setPixmap(picture);
  title->setGeometry((window->width() - picture.width()) / 2, 100, picture.width(), picture.height());
  title->show();
  title->raise();
  title->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // Held for its second by a timer rather than a pause, so that start-up goes on meanwhile.
  QTimer::singleShot(1000, title, &QObject::deleteLater);
}

}  // namespace quorra
