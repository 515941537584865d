/*
 * Arranges the viewer windows of one kind in two passes. The first brings each qualifying slot
 * into the wanted view, compact or normal; the second moves the slots, in ascending order, to
 * positions computed from their number alone. The slot list is taken once, so both passes work on
 * the same windows and index i of the list matches index i of the positions.
 */
#include "app/window_arrangement.h"

#include <cmath>

namespace quorra {

std::vector<ArrangePosition> TilePositions(int n)
{
  std::vector<ArrangePosition> out;
  if (n < 1) return out;
  // Four viewers get 2 + 1 = 3 columns, so the fourth opens the second row at x 0, y 44 + 227 =
  // 271.
  const int columns = static_cast<int>(std::sqrt(static_cast<double>(n))) + 1;
  for (int i = 0; i < n; ++i)
    out.push_back({(i % columns) * kCompactWidth, kArrangeTop + (i / columns) * kCompactHeight});
  return out;
}

std::vector<ArrangePosition> CascadePositions(int n)
{
  std::vector<ArrangePosition> out;
  for (int i = 0; i < n; ++i) out.push_back({14 * i, kArrangeTop + 20 * i});
  return out;
}

namespace {

std::vector<int> QualifyingSlots(const ViewerSlotOps& ops, int kind)
{
  std::vector<int> slots;
  // kind doubles as the first slot; steps of two keep its parity, so 1 visits 1, 3, up to 31.
  for (int slot = kind; slot < kViewerSlots; slot += 2)
    if (ops.Qualifies(slot)) slots.push_back(slot);
  return slots;
}

}  // namespace

void TileSpectroscopyWindows(ViewerSlotOps& ops, int kind)
{
  if (kind < 0 || kind >= kViewerSlots) return;
  const std::vector<int> slots = QualifyingSlots(ops, kind);
  for (int slot : slots)
    if (!ops.IsCompact(slot)) {
      if (ops.IsMinimized(slot)) ops.Restore(slot);
      ops.ToggleCompact(slot);
    }
  const std::vector<ArrangePosition> at = TilePositions(static_cast<int>(slots.size()));
  for (size_t i = 0; i < slots.size(); ++i) ops.MoveOnTop(slots[i], at[i].x, at[i].y);
}

void CascadeSpectroscopyWindows(ViewerSlotOps& ops, int kind)
{
  if (kind < 0 || kind >= kViewerSlots) return;
  const std::vector<int> slots = QualifyingSlots(ops, kind);
  for (int slot : slots)
    if (ops.IsCompact(slot)) ops.ToggleCompact(slot);
  const std::vector<ArrangePosition> at = CascadePositions(static_cast<int>(slots.size()));
  for (size_t i = 0; i < slots.size(); ++i) {
    if (ops.IsMinimized(slots[i])) ops.Restore(slots[i]);
    // Each move puts its frame on top, so the highest slot ends up frontmost.
    ops.MoveOnTop(slots[i], at[i].x, at[i].y);
  }
}

}  // namespace quorra
