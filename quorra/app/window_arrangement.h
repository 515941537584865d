#pragma once
// Arranging the open spectroscopy viewer windows: "compact and tile" packs the compact viewers of
// one kind into a grid below the bar, "restore and cascade" stacks the full-size viewers down and
// to the right. Only viewers that show loaded data (the view-only layout) take part.
#include <vector>

namespace quorra {

inline constexpr int kViewerSlots = 32;
inline constexpr int kCompactWidth = 270;
inline constexpr int kCompactHeight = 227;
inline constexpr int kArrangeTop = 44;

// What the arrangement needs of one viewer slot (slot 0 the live point-spectroscopy viewer, slot 1
// the live electrochemistry viewer, even slots point spectroscopy, odd ones electrochemistry).
class ViewerSlotOps {
 public:
  virtual ~ViewerSlotOps() = default;
  // A frame and a page exist, the frame is visible and the page shows the view-only layout.
  virtual bool Qualifies(int slot) const = 0;
  virtual bool IsCompact(int slot) const = 0;
  virtual bool IsMinimized(int slot) const = 0;
  virtual void Restore(int slot) = 0;
  // Switches between the compact and the normal view.
  virtual void ToggleCompact(int slot) = 0;
  // Moves the frame keeping its size and puts it on top without activating it.
  virtual void MoveOnTop(int slot, int x, int y) = 0;
};

struct ArrangePosition {
  int x, y;
};

// Positions of n tiled viewers: columns = integer part of the square root of n, plus one.
std::vector<ArrangePosition> TilePositions(int n);
// Positions of n cascaded viewers.
std::vector<ArrangePosition> CascadePositions(int n);

// kind 0 point spectroscopy, 1 electrochemistry; a kind of 32 or more does nothing.
void TileSpectroscopyWindows(ViewerSlotOps& ops, int kind);
void CascadeSpectroscopyWindows(ViewerSlotOps& ops, int kind);

}  // namespace quorra
