#pragma once
// The wait cursor over a stretch of work on the user-interface thread: shown while the object
// lives, the cursor before it back when it ends. Stretches nest: an inner one ending leaves the
// outer one's wait cursor shown. Without a GUI application (the command-line tools) it does nothing.

namespace quorra {

class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
  // Ends the stretch before the object does (a later call and the destructor do nothing).
  void Restore();

 private:
  bool m_shown = false;
};

}  // namespace quorra
