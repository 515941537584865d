/*
 * Holds the current handler in one atomic pointer that is never null, so texts can be shown while
 * another thread swaps the handler.
 */
#include "debug_box.h"

#include <atomic>
#include <cstdio>

namespace {

void WriteToStandardError(const char* text, const char* caption)
{
  std::fprintf(stderr, "%s: %s\n", caption, text);
}

std::atomic<DebugBoxHandler> gDebugBoxHandler{WriteToStandardError};

}  // namespace

void SetDebugBoxHandler(DebugBoxHandler handler)
{
  gDebugBoxHandler.store(handler != nullptr ? handler : WriteToStandardError);
}

void ShowDebugBox(const char* text)
{
  gDebugBoxHandler.load()(text, "Debug");
}
