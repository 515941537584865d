#pragma once
// What the buffer code needs of the scan, servo and approach pages. The page frame registers
// itself in g_scanControlPages when it is created; null means no page exists.
namespace quorra {

class ScanControlPages {
 public:
  virtual ~ScanControlPages() = default;
  // Refreshes each existing, visible page from the buffer records and settings: Scan, Advanced
  // Scan, Advanced Servo, Servo, Approach, inchworm and stick-slip, ESD.
  virtual void RefreshVisiblePages() = 0;
  // Redraws the Scan page's drawing of the scan area when the page is visible.
  virtual void DrawScanArea() = 0;
  // Tells the Scan page that the scan area of `buffer` does not fit the scanner's range.
  virtual void ReportAreaDoesNotFit(int buffer) = 0;
};

extern ScanControlPages* g_scanControlPages;

}  // namespace quorra
