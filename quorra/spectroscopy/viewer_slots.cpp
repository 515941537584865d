#include "spectroscopy/viewer_slots.h"

#include <algorithm>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

int FindFreeSlot(int kind, bool viewOnly, const ViewerSlotProbe& probe)
{
  // Slots of a kind alternate, so the search steps by two from the kind's first slot.
  const int start = viewOnly ? kind : kind + 2;
  for (int slot = start; slot < kSpectroscopySlots; slot += 2)
    if (!probe.HasFrame(slot) || probe.IsHidden(slot) || !probe.HoldsData(slot)) return slot;
  return -1;
}

void OrderChosenNames(std::vector<std::string>& names, int systemMajor, int systemMinor)
{
  if (names.size() < 2 || systemMajor != 5) return;
  if (systemMinor == 1)
    std::rotate(names.begin(), names.begin() + 1, names.end());
  else if (systemMinor == 0)
    std::swap(names.front(), names.back());
}

ViewerMenuStates MenuStatesFor(ViewerPage visible, bool viewOnly, bool autoSave)
{
  ViewerMenuStates s;
  switch (visible) {
    case ViewerPage::Spectroscopy:
      s.enabled = {kCmdPrintData, kCmdCopyRoi, kCmdSaveAsText, kCmdSaveAllBuffers};
      // A page that shows files saves nothing by itself.
      (viewOnly ? s.greyed : s.enabled).push_back(kCmdAutoSave);
      // Automatic saving numbers its files itself and picks their names.
      (autoSave || viewOnly ? s.greyed : s.enabled).push_back(kCmdFilenameIncrement);
      (autoSave ? s.greyed : s.enabled).push_back(kCmdSaveDataAs);
      break;
    case ViewerPage::Recorder:
      s.enabled = {kCmdSaveAsText, kCmdSaveDataAs};
      s.greyed = {kCmdPrintData, kCmdCopyRoi, kCmdSaveAllBuffers, kCmdFilenameIncrement, kCmdAutoSave};
      break;
    case ViewerPage::MultiBuffer:
      s.enabled = {kCmdSaveDataAs};
      s.greyed = {kCmdPrintData, kCmdCopyRoi, kCmdSaveAsText, kCmdSaveAllBuffers, kCmdFilenameIncrement, kCmdAutoSave};
      break;
  }
  return s;
}

}  // namespace quorra
