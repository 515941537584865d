#include "control/private_message.h"

#include "platform/ui_calls.h"

namespace quorra {

namespace {
// Only the UI thread reads or writes the table: posts reach it through the UI queue.
PrivateMessageHandler g_handlers[3];
}  // namespace

void SetPrivateMessageHandler(PrivateMessageTarget target, PrivateMessageHandler handler)
{
  g_handlers[static_cast<int>(target)] = std::move(handler);
}

void SendPrivateMessage(PrivateMessageTarget target, const PrivateMessage& message)
{
  const PrivateMessageHandler& handler = g_handlers[static_cast<int>(target)];
  if (handler) handler(message);
}

void PostPrivateMessage(PrivateMessageTarget target, const PrivateMessage& message)
{
  PostToUi([target, message] { SendPrivateMessage(target, message); });
}

}  // namespace quorra
