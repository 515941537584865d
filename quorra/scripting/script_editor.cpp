/*
 * Defines the shared editor pointer, null until a window registers itself.
 */
#include "scripting/script_editor.h"

namespace quorra {

CScriptEditorDlg* g_scriptEditor = nullptr;

}  // namespace quorra
