#include "spectroscopy/viewer_slots.h"

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

int FindFreeSlot(int kind, bool viewOnly, const ViewerSlotProbe& probe) {
  // Slots of a kind alternate, so the search steps by two from the kind's first slot.
  const int start = viewOnly ? kind : kind + 2;
  for (int slot = start; slot < kSpectroscopySlots; slot += 2)
    if (!probe.HasFrame(slot) || probe.IsHidden(slot) || !probe.HoldsData(slot)) return slot;
  return -1;
}

ViewerMenuStates MenuStatesFor(ViewerPage visible, bool viewOnly, bool autoSave) {
  ViewerMenuStates s;
  switch (visible) {
    case ViewerPage::Spectroscopy:
      s.enabled = {kCmdPrintData, kCmdCopyRoi, kCmdSaveAsText, kCmdSaveAllBuffers};
      // A view-only page keeps both greyed, as its viewer was made.
      if (!viewOnly) s.enabled.insert(s.enabled.end(), {kCmdFilenameIncrement, kCmdAutoSave});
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
