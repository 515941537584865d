#pragma once
// What the other subsystems ask of the script editor window. The editor registers the implementation
// when it is created; until then its members reach the recording stand-in.
#include "platform/service_stand_in.h"

namespace quorra {

// result, member, parameters, stand-in result, the window that serves it
#define QUORRA_SCRIPTING_SERVICES(M)                                                              \
  /* Terminates a running script process and releases its handles. */                             \
  M(void, AbortScript, (), , ScriptEditor)                                                        \
  /* Loads the current script (the script name of g_settingsFileNames) from "Scripts/". */        \
  M(void, LoadScript, (), , ScriptEditor)                                                         \
  /* Runs a script (name relative to "Scripts/"); 1 when started or handled, 0 when */            \
  /* abandoned. */                                                                                \
  M(int, RunScript, (const char* name, int debug), 0, ScriptEditor)                               \
  /* Offers to save a changed script; whether the script may be replaced. */                      \
  M(int, SaveIfChanged, (int ask), 1, ScriptEditor)                                               \
  /* The editor's tool states (Run shown pressed while a script runs). */                         \
  M(void, UpdateTools, (int blink), , ScriptEditor)                                               \
  /* Watches the script process: while it runs the tools blink with `blink`; once it has ended */ \
  /* the process is forgotten and the tools updated with 0. */                                    \
  M(void, WatchScriptProcess, (int blink), , ScriptEditor)

QUORRA_DECLARE_SERVICES(ScriptingServices, QUORRA_SCRIPTING_SERVICES, scripting)

}  // namespace quorra
