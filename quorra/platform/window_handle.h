#pragma once
// A window as the GUI-free code sees it: an opaque pointer that only the Qt side turns back into a
// widget. Empty means "no window" (for example before the main window exists).
class QObject;

namespace quorra {

using WindowHandle = QObject*;

}  // namespace quorra
