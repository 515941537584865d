#pragma once
// The two rich-text message windows. CRichTextOkDlg is modeless (the statistics report shows its
// text there); CRichTextSkipDlg is modal with OK and, by m_buttons, Cancel and Skip (the scripting
// message box).
#include <cstdint>
#include <memory>

#include "platform/dialog_service.h"
#include "platform/window_handle.h"

namespace quorra {

inline constexpr int kIdSkip = 1114;

struct RichTextDlgMembers {
  static constexpr int kTitleSize = 100;
  static constexpr int kTextSize = 500;

  char m_title[kTitleSize] = {};
  char m_text[kTextSize] = {};
  int32_t m_buttons = 0;  // read by CRichTextSkipDlg only
};

// Cancel is shown for an odd mode and for 1114, Skip for 1114 only; OK always.
RichTextSkipButtons SkipDlgButtons(int32_t buttons);

class CRichTextOkDlg : public RichTextDlgMembers {
 public:
  // Creates the window once, as a child of parent; later calls do nothing.
  void Create(WindowHandle parent);
  bool IsCreated() const { return m_view != nullptr; }
  WindowHandle Window() const;
  bool IsVisible() const;
  void Show(bool show);
  // Puts m_title and m_text into the window (a repaint).
  void Refresh();

 private:
  std::unique_ptr<RichTextView> m_view;
};

class CRichTextSkipDlg : public RichTextDlgMembers {
 public:
  // 1 OK, 2 Cancel, 1114 Skip.
  int DoModal();
};

extern CRichTextOkDlg g_richTextOkDlg;
extern CRichTextSkipDlg g_richTextSkipDlg;

}  // namespace quorra
