/*
 * Implements the scripted dialog back-end and the switch that selects the current one. Each modal
 * call stores a record of what it was shown with, then takes the next queued reply and plays it
 * through the callbacks before returning. The current back-end is a single global pointer, which
 * the scoped guard replaces and later restores.
 */
#include "platform/dialog_service.h"

namespace quorra {

// All kinds of dialog share this queue, so replies must be queued in the order the dialogs will
// appear. An empty result leaves the default to the caller.
std::optional<DialogReply> TestDialogService::NextReply()
{
  if (m_replies.empty()) return std::nullopt;
  DialogReply reply = std::move(m_replies.front());
  m_replies.pop_front();
  return reply;
}

int TestDialogService::RunInputRequest(const std::string& title, const std::string& prompt, const std::string& answer,
                                       const std::function<void(const std::string&)>& answerChanged)
{
  DialogRecord record;
  record.kind = DialogKind::InputRequest;
  record.title = title;
  record.text = prompt;
  record.answer = answer;
  // Recorded before the callback runs, so a dialog opened from the callback is listed after this
  // one, and it also takes the next reply.
  dialogs.push_back(record);
  const std::optional<DialogReply> reply = NextReply();
  if (!reply) return 1;
  // The typed text is reported once, even when the reply's result is Cancel. Without a reply the
  // callback isn't called.
  if (reply->typed && answerChanged) answerChanged(*reply->typed);
  return reply->result;
}

int TestDialogService::RunMessageDialog(const MessageDialogContent& content,
                                        const std::function<void(bool)>& checkChanged)
{
  DialogRecord record;
  record.kind = DialogKind::Message;
  record.title = content.caption;
  record.text = content.text;
  record.message = content;
  record.beepsBefore = beeps;
  dialogs.push_back(record);
  const std::optional<DialogReply> reply = NextReply();
  if (!reply) return content.flashSeconds >= 1 ? 0 : 1;
  // The clicks are played before the result is returned, so the caller has seen the final state of
  // the box by then.
  for (bool checked : reply->checkClicks)
    if (checkChanged) checkChanged(checked);
  return reply->result;
}

int TestDialogService::RunRichTextSkip(const std::string& title, const std::string& text, RichTextSkipButtons buttons)
{
  DialogRecord record;
  record.kind = DialogKind::RichTextSkip;
  record.title = title;
  record.text = text;
  record.skipButtons = buttons;
  dialogs.push_back(record);
  const std::optional<DialogReply> reply = NextReply();
  return reply ? reply->result : 1;
}

// The record is filled before any event is played, so it keeps the note as first shown even if a
// selection changes it. A reply that selects 2 with result 1 leads to SelectionEnded(2), any check
// clicks, then Ok(2).
void TestDialogService::RunListChooser(ListChooser& chooser)
{
  DialogRecord record;
  record.kind = DialogKind::ListChooser;
  record.title = chooser.Title();
  record.text = chooser.Prompt();
  record.entries = chooser.Entries();
  record.preselected = chooser.Preselected();
  record.note = chooser.Note();
  record.checkBoxShown = chooser.CheckBoxShown();
  dialogs.push_back(record);
  int selected = chooser.Preselected();
  const std::optional<DialogReply> reply = NextReply();
  if (reply && reply->select) {
    selected = *reply->select;
    chooser.SelectionEnded(selected);
  }
  if (reply)
    for (bool checked : reply->checkClicks) chooser.CheckClicked(checked);
  // Without a selection this passes the preselected entry, which may be -1.
  if (!reply || reply->result == 1) chooser.Ok(selected);
}

std::unique_ptr<RichTextView> TestDialogService::CreateRichTextOk(WindowHandle parent)
{
  viewParents.push_back(parent);
  auto view = std::make_unique<TestRichTextView>();
  // The caller owns the view, so this pointer is valid only while the caller keeps it.
  lastRichText = view.get();
  return view;
}

std::unique_ptr<ProgressView> TestDialogService::CreateProgress(WindowHandle parent)
{
  viewParents.push_back(parent);
  // The parent is recorded even for a refused window, and lastProgress keeps its earlier value.
  if (failProgressWindow) return nullptr;
  auto view = std::make_unique<TestProgressView>();
  // Copied at creation, so changing pressAbort later doesn't affect this view. AbortRequested
  // stays false until the button is shown.
  view->abortPressed = pressAbort;
  lastProgress = view.get();
  return view;
}

void TestDialogService::EnableWindow(WindowHandle window, bool enable)
{
  // Only the call is noted; visibleWindows is not changed by it.
  enableCalls.emplace_back(window, enable);
}

bool TestDialogService::IsWindowVisible(WindowHandle window) const
{
  return visibleWindows.count(window) != 0;
}

namespace {

// Null selects the built-in service. The pointer doesn't own its target, which must outlive its
// installation.
DialogService* g_dialogService = nullptr;

DialogService& BuiltInDialogService()
{
  static TestDialogService service;
  return service;
}

}  // namespace

void InstallDialogService(DialogService* service)
{
  g_dialogService = service;
}

DialogService& CurrentDialogService()
{
  return g_dialogService ? *g_dialogService : BuiltInDialogService();
}

// The previous pointer is saved before the new one is installed. Guards must end in reverse order
// of creation, or an earlier service is put back too soon.
ScopedDialogService::ScopedDialogService(DialogService& service) : m_previous(g_dialogService)
{
  InstallDialogService(&service);
}

ScopedDialogService::~ScopedDialogService()
{
  InstallDialogService(m_previous);
}

}  // namespace quorra
