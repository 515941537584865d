#pragma once
// The path by which the common small dialogs (input request, message, rich-text and progress
// windows) reach the screen. The dialogs' logic lives in the GUI-free code and talks to a back-end
// through this interface: the program installs the Qt back-end, tests a TestDialogService that
// records each dialog and answers from a script. Texts are Windows-1252. UI thread only.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QObject>

#include "platform/window_handle.h"

namespace quorra {

// A modeless progress window: a bar drawn into a grey rectangle, a percentage text above it and
// a status text below it.
class ProgressView {
 public:
  virtual ~ProgressView() = default;
  virtual WindowHandle Window() const = 0;
  virtual int BarWidth() const = 0;  // client width of the bar rectangle, pixels
  virtual int BarHeight() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetPercentText(const std::string& text) = 0;
  // Fills the bar green from its left edge to `right` pixels; what lies beyond stays grey.
  virtual void FillBar(int right) = 0;
  virtual void Show(bool show) = 0;
  virtual bool IsVisible() const = 0;
  // The window's "Abort" button (hidden unless shown) and whether it was pressed or the window
  // closed since it was shown.
  virtual void ShowAbort(bool show) = 0;
  virtual bool AbortRequested() const = 0;
};

// A modeless rich-text window with an OK button.
class RichTextView {
 public:
  virtual ~RichTextView() = default;
  virtual WindowHandle Window() const = 0;
  virtual void SetContent(const std::string& title, const std::string& text) = 0;
  virtual void Show(bool show) = 0;
  virtual bool IsVisible() const = 0;
};

struct MessageDialogContent {
  std::string caption;
  std::string text;           // an empty text leaves the message box as it is
  bool controlsShown = true;  // OK, Cancel and the "don't show this message again" box
  bool iconShown = true;      // the exclamation icon
  int flashSeconds = 0;       // 1 or more: flash the caption and close after that many seconds
};

// Buttons of the rich-text dialog with Skip.
struct RichTextSkipButtons {
  bool cancelShown = false;
  bool skipShown = false;  // Skip is enabled exactly when shown
};

// A modal chooser of one entry of a list: a prompt, a drop-down list, a read-only note below it,
// an optional check box and a single OK button. The logic behind it fills the list and answers the
// dialog's events; the back-end only shows it.
class ListChooser {
 public:
  virtual ~ListChooser() = default;
  virtual std::string Title() const = 0;
  virtual std::string Prompt() const = 0;
  virtual const std::vector<std::string>& Entries() const = 0;
  virtual int Preselected() const = 0;  // index into Entries(), -1 for none
  virtual std::string Note() const = 0;
  virtual bool CheckBoxShown() const = 0;
  // The selection ended on another entry: the note may change.
  virtual void SelectionEnded(int index) = 0;
  virtual void CheckClicked(bool checked) = 0;
  // OK with the selected entry (-1 for none). Closing the dialog otherwise calls nothing.
  virtual void Ok(int index) = 0;
};

class DialogService {
 public:
  virtual ~DialogService() = default;

  // Runs the input request modally with the given caption, prompt and preset answer.
  // `answerChanged` receives the answer box's text at each change and once more on OK.
  // Returns 1 for OK and 27 for Cancel, Escape or closing the window.
  virtual int RunInputRequest(const std::string& title, const std::string& prompt, const std::string& answer,
                              const std::function<void(const std::string&)>& answerChanged) = 0;

  // Runs the message dialog modally; `checkChanged` receives every change of the "don't show
  // this message again" box. Returns 1 (OK), 2 (Cancel) or 0 (closed by its own timer).
  virtual int RunMessageDialog(const MessageDialogContent& content,
                               const std::function<void(bool checked)>& checkChanged) = 0;

  // Runs the rich-text dialog with OK, Cancel and Skip modally: 1 OK, 2 Cancel, 1114 Skip.
  virtual int RunRichTextSkip(const std::string& title, const std::string& text, RichTextSkipButtons buttons) = 0;

  // Runs the list chooser modally.
  virtual void RunListChooser(ListChooser& chooser) = 0;

  virtual std::unique_ptr<RichTextView> CreateRichTextOk(WindowHandle parent) = 0;
  virtual std::unique_ptr<ProgressView> CreateProgress(WindowHandle parent) = 0;

  virtual void EnableWindow(WindowHandle window, bool enable) = 0;
  virtual bool IsWindowVisible(WindowHandle window) const = 0;

  // The system's warning sound, which calls the operator's attention to a dialog about to show.
  virtual void Beep() = 0;
};

// One scripted answer of a modal dialog.
struct DialogReply {
  int result = 1;
  std::optional<std::string> typed;  // input request: the text the operator types (each change)
  std::vector<bool> checkClicks;     // message dialog and list chooser: states of the check box, click by click
  std::optional<int> select;         // list chooser: the entry the operator selects before OK
};

enum class DialogKind { InputRequest, Message, RichTextSkip, ListChooser };

// What a modal dialog was shown with.
struct DialogRecord {
  DialogKind kind = DialogKind::InputRequest;
  std::string title;
  std::string text;    // prompt of the input request, message of the others
  std::string answer;  // preset answer of the input request
  MessageDialogContent message;
  RichTextSkipButtons skipButtons;
  // List chooser: the list, the preselected entry, the note and the check box as shown.
  std::vector<std::string> entries;
  int preselected = -1;
  std::string note;
  bool checkBoxShown = false;
  int beepsBefore = 0;  // beeps asked for before this dialog was shown
};

class TestProgressView : public ProgressView {
 public:
  WindowHandle Window() const override { return m_window; }
  int BarWidth() const override { return barWidth; }
  int BarHeight() const override { return barHeight; }
  void SetCaption(const std::string& text) override { caption = text; }
  void SetStatusText(const std::string& text) override { status = text; }
  void SetPercentText(const std::string& text) override { percent = text; }
  void FillBar(int right) override { fills.push_back(right); }
  void Show(bool show) override { visible = show; }
  bool IsVisible() const override { return visible; }
  void ShowAbort(bool show) override { abortShown = show; }
  bool AbortRequested() const override { return abortShown && abortPressed; }

  int barWidth = 200;
  bool abortShown = false;
  bool abortPressed = false;  // set by a test: the operator pressed Abort
  int barHeight = 16;
  std::string caption, status, percent;
  std::vector<int> fills;
  bool visible = false;

 private:
  QObject m_object;  // stands in for the window, so each view has a handle of its own
  WindowHandle m_window = &m_object;
};

class TestRichTextView : public RichTextView {
 public:
  WindowHandle Window() const override { return m_window; }
  void SetContent(const std::string& t, const std::string& x) override
  {
    title = t;
    text = x;
    ++paints;
  }
  void Show(bool show) override { visible = show; }
  bool IsVisible() const override { return visible; }

  std::string title, text;
  int paints = 0;
  bool visible = false;

 private:
  QObject m_object;
  WindowHandle m_window = &m_object;
};

// Records each modal dialog and answers from a queue of replies; with the queue empty, an input
// request answers OK unchanged, a message dialog closes itself (0) when it flashes and is
// confirmed (1) otherwise, a rich-text dialog answers OK. The views it creates stay owned by their
// callers; the service keeps a pointer to the last of each kind for inspection.
class TestDialogService : public DialogService {
 public:
  int RunInputRequest(const std::string& title, const std::string& prompt, const std::string& answer,
                      const std::function<void(const std::string&)>& answerChanged) override;
  int RunMessageDialog(const MessageDialogContent& content, const std::function<void(bool)>& checkChanged) override;
  int RunRichTextSkip(const std::string& title, const std::string& text, RichTextSkipButtons buttons) override;
  // With no reply queued, or a reply with result 1, OK is pressed on the (selected) entry;
  // another result closes the chooser without OK.
  void RunListChooser(ListChooser& chooser) override;
  std::unique_ptr<RichTextView> CreateRichTextOk(WindowHandle parent) override;
  std::unique_ptr<ProgressView> CreateProgress(WindowHandle parent) override;
  void EnableWindow(WindowHandle window, bool enable) override;
  bool IsWindowVisible(WindowHandle window) const override;
  void Beep() override { ++beeps; }

  void QueueReply(DialogReply reply) { m_replies.push_back(std::move(reply)); }

  std::vector<DialogRecord> dialogs;
  int beeps = 0;
  std::vector<std::pair<WindowHandle, bool>> enableCalls;
  std::set<WindowHandle> visibleWindows;
  std::vector<WindowHandle> viewParents;  // parents given to CreateRichTextOk / CreateProgress
  TestProgressView* lastProgress = nullptr;
  bool failProgressWindow = false;  // CreateProgress makes no window, as when the system refuses one
  bool pressAbort = false;          // each progress window made has its Abort pressed
  TestRichTextView* lastRichText = nullptr;

 private:
  std::optional<DialogReply> NextReply();
  std::deque<DialogReply> m_replies;
};

// The installed service; nullptr restores the built-in back-end (a TestDialogService).
void InstallDialogService(DialogService* service);
DialogService& CurrentDialogService();

class ScopedDialogService {
 public:
  explicit ScopedDialogService(DialogService& service);
  ~ScopedDialogService();
  ScopedDialogService(const ScopedDialogService&) = delete;
  ScopedDialogService& operator=(const ScopedDialogService&) = delete;

 private:
  DialogService* m_previous;
};

}  // namespace quorra
