#pragma once
// The one path by which every message box of the program reaches the operator. The program
// installs the Qt back-end at start-up; tests install a TestMessageService, which records each box
// and answers from a queue. Until something is installed every box answers with its default button,
// so GUI-free code never blocks on a box.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window_handle.h"

namespace quorra {

// Message-box results, the numbers callers compare with.
inline constexpr int kBoxFailed = 0;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

enum class BoxButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class BoxIcon { None, Exclamation, Stop, Question, Information };

struct MessageBoxRequest {
  WindowHandle owner = nullptr;
  std::string caption;
  std::string text;  // Windows-1252, as the program keeps its texts
  BoxButtons buttons = BoxButtons::Ok;
  BoxIcon icon = BoxIcon::Exclamation;
  int defaultButton = 0;  // 0 the first button, 1 the second, 2 the third
  bool topmost = true;
};

// Results of the buttons of a set, in the order the box shows them.
std::vector<int> ButtonResults(BoxButtons buttons);

// The result a box gives when Enter is pressed: that of its default button.
int DefaultResult(const MessageBoxRequest& request);

class MessageService {
 public:
  virtual ~MessageService() = default;
  // Shows the box and returns the result of the pressed button, kBoxFailed when it cannot be shown.
  // May be called from any thread.
  virtual int Show(const MessageBoxRequest& request) = 0;
};

// Records every box and answers from a queue; with the queue empty it answers with the default
// button, as an operator pressing Enter would. Thread-safe: the acquisition thread raises boxes too.
class TestMessageService : public MessageService {
 public:
  int Show(const MessageBoxRequest& request) override;

  void QueueAnswer(int result);
  std::vector<MessageBoxRequest> Boxes() const;
  void Clear();

 private:
  mutable std::mutex m_mutex;
  std::vector<MessageBoxRequest> m_boxes;
  std::deque<int> m_answers;
};

// The installed service; nullptr restores the built-in default-answer back-end.
void InstallMessageService(MessageService* service);
MessageService& CurrentMessageService();

// While one lives, every box raised on its thread is held back: recorded and answered with its
// default button, not shown. Boxes of other threads are shown as ever. For reading a file the
// operator has only highlighted: what is wrong with it is said where the file is shown.
class HeldMessages : public MessageService {
 public:
  HeldMessages();
  ~HeldMessages() override;
  HeldMessages(const HeldMessages&) = delete;
  HeldMessages& operator=(const HeldMessages&) = delete;

  // The texts held back, in the order raised.
  const std::vector<std::string>& Texts() const { return m_texts; }

 private:
  int Show(const MessageBoxRequest& request) override;
  HeldMessages* m_outer;
  std::vector<std::string> m_texts;
};

// Installs a service for the lifetime of a scope (tests), restoring the previous one afterwards.
class ScopedMessageService {
 public:
  explicit ScopedMessageService(MessageService& service);
  ~ScopedMessageService();
  ScopedMessageService(const ScopedMessageService&) = delete;
  ScopedMessageService& operator=(const ScopedMessageService&) = delete;

 private:
  MessageService* m_previous;
};

}  // namespace quorra
