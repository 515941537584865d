#pragma once
// "INPUT REQUEST": a one-line question for a text or a number. Callers fill the members of
// g_inputRequestDlg, run it, and act only when the result is not 27 (and usually only when
// m_answer is not empty).
#include <cstdint>

#include "platform/window_handle.h"

namespace quorra {

class CInputRequestDlg {
 public:
  static constexpr int kTextSize = 255;  // each member, terminator included

  char m_title[kTextSize] = {};   // caption while the dialog is open
  char m_prompt[kTextSize] = {};  // the question
  char m_answer[kTextSize] = {};  // preset answer on entry, the typed text on return

  // 1 for OK; 27 for Cancel, Escape or closing the window. m_answer always holds what the
  // answer box holds (at most 254 characters).
  int DoModal();
};

extern CInputRequestDlg g_inputRequestDlg;

// Asks for one number, preset with *value ("%f"). The answer read as a decimal number (0 when
// nothing can be read) is stored in *value however the dialog ended; *cancelled is 1 when it was
// cancelled, else 0, and callers take the number only when it is 0. The window argument is ignored.
void AskForNumber(WindowHandle window, float* value, unsigned char* cancelled, const char* prompt);

}  // namespace quorra
