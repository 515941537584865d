#pragma once
// The registered message "yx4746kaewyhz" as queued calls: a window registers its handler for
// its target, and senders on any thread post a message that carries its data by value.
#include <cstdint>
#include <functional>

namespace quorra {

inline constexpr const char* kPrivateMessageName = "yx4746kaewyhz";

enum class PrivateMessageTarget { PointSpectroscopyPage, ElectrochemistryPage, BufferAssignWindow };

struct PrivateMessage {
  int32_t wParam = 0;
  int32_t lParam = 0;
  int32_t slowPoint[6] = {};  // wParam 1 to a spectroscopy page: the point's six words
  int32_t approachState = 0;  // to the Buffer Assignment window: the state that changed
};

using PrivateMessageHandler = std::function<void(const PrivateMessage&)>;

// UI thread. An empty handler removes the target's handler.
void SetPrivateMessageHandler(PrivateMessageTarget target, PrivateMessageHandler handler);
// Any thread; the handler runs on the UI thread. A target without a handler drops the message.
void PostPrivateMessage(PrivateMessageTarget target, const PrivateMessage& message);
// UI thread: runs the target's handler at once (the message is sent, not queued).
void SendPrivateMessage(PrivateMessageTarget target, const PrivateMessage& message);

}  // namespace quorra
