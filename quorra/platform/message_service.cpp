/*
 * Decides which service answers a message box and supplies the simple services.
 * CurrentMessageService prefers the calling thread's HeldMessages, then the installed service,
 * then a built-in one that picks the default button. HeldMessages and ScopedMessageService take
 * over when constructed and restore the earlier state when destroyed, so nested ones must end in
 * reverse order.
 */
#include "platform/message_service.h"

#include <atomic>

namespace quorra {

std::vector<int> ButtonResults(BoxButtons buttons)
{
  switch (buttons) {
    case BoxButtons::Ok:
      return {kIdOk};
    case BoxButtons::OkCancel:
      return {kIdOk, kIdCancel};
    case BoxButtons::YesNo:
      return {kIdYes, kIdNo};
    case BoxButtons::YesNoCancel:
      return {kIdYes, kIdNo, kIdCancel};
    case BoxButtons::AbortRetryIgnore:
      return {kIdAbort, kIdRetry, kIdIgnore};
    case BoxButtons::RetryCancel:
      return {kIdRetry, kIdCancel};
  }
  return {};
}

int DefaultResult(const MessageBoxRequest& request)
{
  const std::vector<int> results = ButtonResults(request.buttons);
  // An index outside the list falls back to the first button: for YesNo, 1 gives kIdNo but 2 gives
  // kIdYes.
  if (request.defaultButton < 0 || request.defaultButton >= static_cast<int>(results.size())) return results.front();
  return results[static_cast<size_t>(request.defaultButton)];
}

int TestMessageService::Show(const MessageBoxRequest& request)
{
  std::lock_guard lock(m_mutex);
  m_boxes.push_back(request);
  // Queued answers are used once each, oldest first, and are not checked against the request's
  // buttons; an empty queue gives the default.
  if (m_answers.empty()) return DefaultResult(request);
  const int answer = m_answers.front();
  m_answers.pop_front();
  return answer;
}

void TestMessageService::QueueAnswer(int result)
{
  std::lock_guard lock(m_mutex);
  m_answers.push_back(result);
}

std::vector<MessageBoxRequest> TestMessageService::Boxes() const
{
  std::lock_guard lock(m_mutex);
  return m_boxes;
}

void TestMessageService::Clear()
{
  std::lock_guard lock(m_mutex);
  m_boxes.clear();
  m_answers.clear();
}

namespace {

// Before a back-end is installed a box answers as if Enter were pressed, and nothing is kept, so a
// long run without a window cannot grow a record of boxes.
class DefaultAnswerService : public MessageService {
 public:
  int Show(const MessageBoxRequest& request) override { return DefaultResult(request); }
};

MessageService& BuiltInMessageService()
{
  static DefaultAnswerService service;
  return service;
}

std::atomic<MessageService*> g_messageService{nullptr};

// One pointer per thread, so holding messages on one thread leaves boxes raised by others alone.
thread_local HeldMessages* t_held = nullptr;

}  // namespace

HeldMessages::HeldMessages() : m_outer(t_held)
{
  t_held = this;
}

HeldMessages::~HeldMessages()
{
  t_held = m_outer;
}

int HeldMessages::Show(const MessageBoxRequest& request)
{
  m_texts.push_back(request.text);
  return DefaultResult(request);
}

void InstallMessageService(MessageService* service)
{
  // Only the pointer is kept, so the service must outlive its installation; null brings back the
  // built-in service.
  g_messageService.store(service);
}

MessageService& CurrentMessageService()
{
  if (t_held) return *t_held;
  MessageService* service = g_messageService.load();
  return service ? *service : BuiltInMessageService();
}

ScopedMessageService::ScopedMessageService(MessageService& service) : m_previous(g_messageService.load())
{
  InstallMessageService(&service);
}

ScopedMessageService::~ScopedMessageService()
{
  InstallMessageService(m_previous);
}

}  // namespace quorra
