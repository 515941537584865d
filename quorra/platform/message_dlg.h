#pragma once
// A short modal message that can flash and close itself, or offer "don't show this message
// again". The instances keep their members between uses, so a ticked box stays remembered.
#include <cstdint>

namespace quorra {

// Show commands of the display members.
inline constexpr int32_t kSwHide = 0;
inline constexpr int32_t kSwShow = 5;

class CMessageDlg {
 public:
  static constexpr int kTextSize = 256;

  char m_text[kTextSize] = {};       // the message, up to 255 characters
  int32_t m_dontShowAgain = 0;       // 1 while "don't show this message again" is ticked
  int32_t m_showControls = kSwShow;  // OK, Cancel and the check box
  int32_t m_showIcon = kSwShow;      // the exclamation icon
  int32_t m_flashSeconds = 0;        // 1 or more: flash and close after that many seconds

  // 1 OK, 2 Cancel, 0 closed by its own timer.
  int DoModal();
};

// The long-lived instances, one per use.
enum MessageDlgIndex {
  kOverwriteMessageDlg,   // "This action will overwrite your old data!" before a new scan
  kControllerMessageDlg,  // controller messages at connection
  kViewModeMessageDlg,    // the notice before a page enters VIEW mode
  kMessageDlgCount
};
extern CMessageDlg g_messageDlgs[kMessageDlgCount];

}  // namespace quorra
