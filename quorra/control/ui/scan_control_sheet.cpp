#include "control/ui/scan_control_sheet.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "control/services.h"
#include "control/ui/advanced_scan_page.h"
#include "control/ui/esd_page.h"
#include "control/ui/inchworm_page.h"
#include "control/ui/motor_approach_page.h"
#include "control/ui/scan_page.h"

CScanCntrlPropertyFrame::CScanCntrlPropertyFrame(QWidget* owner)
    : CMiniFrame(QStringLiteral("Scan and Approach Control"), owner)
{
  quorra::BuildScanControlSheet(Sheet());
}

void CScanCntrlPropertyFrame::showEvent(QShowEvent* event)
{
  CMiniFrame::showEvent(event);
  quorra::control().UpdateScanControlTitle();
}

namespace quorra {

void BuildScanControlSheet(QTabWidget* sheet)
{
  QWidget* frame = sheet->parentWidget();
  if (frame && !frame->layout()) {
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sheet);
  }
  sheet->addTab(new CScanCntrlPage1(sheet), QStringLiteral("Approach"));
  sheet->addTab(new CScanCntrlPage2(sheet), QStringLiteral("Scan"));
  sheet->addTab(new CScanCntrlPage3(sheet), QStringLiteral("Advanced Scan"));
  // The inchworm and ESD pages wait outside the tab row, hidden, until their device is chosen; the
  // device is known once start-up has read the microscope definition.
  (new CScanCntrlPageIW(sheet))->hide();
  (new CScanCntrlPageCustomZ(sheet))->hide();
}

void PlaceApproachPage(QTabWidget* sheet, QWidget* current, QWidget* page, const char* caption, int device)
{
  const bool motor = device == 2 || device == 3 || device == 6;
  const bool other = device == 1 || device == 4 || device == 5;
  if (!motor && !other) return;
  if (current && current != page) sheet->removeTab(sheet->indexOf(current));
  // The new approach page joins the end of the tab row; a motor page's sheet then shows its first
  // page, the others the approach page (index 2).
  if (sheet->indexOf(page) < 0) sheet->addTab(page, QString::fromLatin1(caption));
  sheet->setCurrentIndex(motor ? 0 : 2);
}

}  // namespace quorra
