#pragma once
// The sheet of the Scan and Approach Control window: one approach page chosen by the approach
// device, the Scan page and the Advanced Scan page.
#include "app/ui/main_frame.h"

class QTabWidget;
class QWidget;

// The "Scan and Approach Control" window: titled by the current buffer's mode whenever it is shown.
class CScanCntrlPropertyFrame : public CMiniFrame {
  Q_OBJECT
 public:
  explicit CScanCntrlPropertyFrame(QWidget* owner);

 protected:
  void showEvent(QShowEvent* event) override;
};

namespace quorra {

// Adds the motor Approach, Scan and Advanced Scan pages to the frame's sheet, lets the sheet fill
// the frame and shows the approach page of the live approach device.
void BuildScanControlSheet(QTabWidget* sheet);
// Puts the approach page of the device into the sheet in place of the one present: the motor page
// (devices 2, 3 and 6) goes first and is shown; the inchworm and stick-slip page (1, 4) and the
// ESD page (5) go last and are shown. Other devices change nothing.
void PlaceApproachPage(QTabWidget* sheet, QWidget* current, QWidget* page, const char* caption, int device);

}  // namespace quorra
