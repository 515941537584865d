/*
 * Runs a one-line question through the current dialog service, using fixed char buffers to pass
 * texts in and the answer out. AskForNumber fills the shared g_inputRequestDlg, so each question
 * replaces the texts of the one before.
 */
#include "platform/input_request_dlg.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/cformat.h"
#include "platform/dialog_service.h"
#include "platform/message_boxes.h"

namespace quorra {

CInputRequestDlg g_inputRequestDlg;

namespace {

// The members are fixed buffers that callers fill directly; never read past their end.
std::string Member(const char (&text)[CInputRequestDlg::kTextSize])
{
  return std::string(text, strnlen(text, CInputRequestDlg::kTextSize));
}

}  // namespace

int CInputRequestDlg::DoModal()
{
  const int result = CurrentDialogService().RunInputRequest(
      Member(m_title), Member(m_prompt), Member(m_answer), [this](const std::string& text) {
        // At most 254 characters are taken, leaving index 254 for the terminator: a text of 300 is
        // cut to its first 254.
        const size_t length = std::min(text.size(), static_cast<size_t>(kTextSize - 1));
        std::memcpy(m_answer, text.data(), length);
        m_answer[length] = '\0';
      });
  return result == 1 ? 1 : kCancelAnswer;
}

void AskForNumber(WindowHandle, float* value, unsigned char* cancelled, const char* prompt)
{
  CInputRequestDlg& dlg = g_inputRequestDlg;
  FormatCInto(dlg.m_answer, sizeof dlg.m_answer, "%f", value ? *value : 0.0f);
  FormatCInto(dlg.m_title, sizeof dlg.m_title, "%s", kBoxCaption);
  FormatCInto(dlg.m_prompt, sizeof dlg.m_prompt, "%s", prompt ? prompt : "");
  const bool wasCancelled = dlg.DoModal() == kCancelAnswer;
  // Even an untouched answer passes through "%f", so a preset of 0.1234567 comes back as 0.123457.
  if (value) *value = static_cast<float>(LeadingDoubleC(dlg.m_answer));
  if (cancelled) *cancelled = wasCancelled ? 1 : 0;
}

}  // namespace quorra
