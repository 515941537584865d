#pragma once
// The message service on QMessageBox. A box is always shown on the UI thread: called from another
// thread, a box with only an OK button is posted and the caller goes on at once (the answer can
// only be OK); a question waits for its answer.
#include "platform/message_service.h"

namespace quorra {

class QtMessageService : public MessageService {
 public:
  int Show(const MessageBoxRequest& request) override;
};

}  // namespace quorra
