/*
 * Keeps the step names and the probe readings in two function-local statics, created on first use,
 * so tracing does not depend on the initialisation order of globals.
 */
#include "app/startup_trace.h"

#include <utility>

namespace quorra {

namespace {
std::vector<std::string>& Trace()
{
  static std::vector<std::string> steps;
  return steps;
}
std::vector<std::string>& States()
{
  static std::vector<std::string> states;
  return states;
}
std::function<std::string()>& Probe()
{
  static std::function<std::string()> probe;
  return probe;
}
}  // namespace

void TraceStartupStep(const char* step)
{
  Trace().emplace_back(step);
  // Without a probe no state is added, so entries of both lists match by index only when the probe
  // is set before the first step.
  if (Probe()) States().push_back(Probe()());
}
const std::vector<std::string>& StartupTrace()
{
  return Trace();
}
void ClearStartupTrace()
{
  Trace().clear();
  States().clear();
}

void SetStartupStateProbe(std::function<std::string()> probe)
{
  Probe() = std::move(probe);
}
const std::vector<std::string>& StartupStates()
{
  return States();
}
std::string ProbeStartupState()
{
  return Probe() ? Probe()() : std::string();
}

}  // namespace quorra
