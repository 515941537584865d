#pragma once
// The viewer slots' rules that need no window: which slot takes the next data file, and which
// items of a viewer's menu are enabled for the page it shows.
#include <string>
#include <vector>

namespace quorra {

// What the slot search needs to know of a slot.
class ViewerSlotProbe {
 public:
  virtual ~ViewerSlotProbe() = default;
  virtual bool HasFrame(int slot) const = 0;
  virtual bool IsHidden(int slot) const = 0;
  // Any valid point in the slot's spectroscopy page or its recorder.
  virtual bool HoldsData(int slot) const = 0;
};

// The first free slot of the kind (0 point spectroscopy, 1 electrochemistry): one without a frame,
// with a hidden frame, or whose pages hold no data. The live slots 0 and 1 are only offered while
// the program only displays data (viewOnly). -1 when every slot of the kind is busy.
int FindFreeSlot(int kind, bool viewOnly, const ViewerSlotProbe& probe);

// Several files chosen in the open dialog, put in the order they are opened. The open dialogs of
// system versions 5.0 and 5.1 hand several names over in an order of their own: with 5.1 the
// first name moves to the end, with 5.0 the first and the last change places. Other versions keep
// the dialog's order.
void OrderChosenNames(std::vector<std::string>& names, int systemMajor, int systemMinor);

// The sheet's pages in their order.
enum class ViewerPage { Spectroscopy = 0, MultiBuffer = 1, Recorder = 2 };

// Command ids of the viewer's menu.
enum ViewerCommand : int {
  kCmdPrintWindow = 101,
  kCmdPrintData = 32828,
  kCmdCopy = 32874,
  kCmdCopyRoi = 32845,
  kCmdModifyProfile = 32897,
  kCmdCompactView = 32933,
  kCmdRecentFirst = 32915,  // .. 32918
  kCmdOpenData = 40005,
  kCmdSaveDataAs = 40004,
  kCmdSaveAsText = 32875,
  kCmdSaveAllBuffers = 32876,
  kCmdFilenameIncrement = 32877,
  kCmdAutoSave = 32878,
  kCmdEnable2ndChannel = 32888,
  kCmdXvsT = 32912,
  kCmdEnable3rdChannel = 32898,
  kCmdModeFirst = 10000,  // the profile items of the Mode menu
};

// Items enabled and greyed for the visible page; items not listed keep their states.
struct ViewerMenuStates {
  std::vector<int> enabled;
  std::vector<int> greyed;
};
ViewerMenuStates MenuStatesFor(ViewerPage visible, bool viewOnly, bool autoSave);

}  // namespace quorra
