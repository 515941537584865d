#pragma once
// What the other subsystems ask of the script editor window. The window registers itself in
// g_scriptEditor when it is created and clears it when destroyed; null means it does not exist.
namespace quorra {

class CScriptEditorDlg {
public:
    virtual ~CScriptEditorDlg() = default;
    // Terminates a running script process and releases its handles.
    virtual void AbortScript() = 0;
    // Loads the current script (the script name of g_settingsFileNames) from "Scripts/".
    virtual void LoadScript() = 0;
    // Runs a script (name relative to "Scripts/"); 1 when started or handled, 0 when abandoned.
    virtual int RunScript(const char* name, int debug) = 0;
    // Offers to save a changed script; whether the script may be replaced.
    virtual int SaveIfChanged(int ask) = 0;
};

extern CScriptEditorDlg* g_scriptEditor;

}  // namespace quorra
