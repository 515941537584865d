#pragma once
// The steps start-up has run, in order, so that tests can compare the order with the one the
// program must keep. Each step starts with its number in the start-up order ("8 program folder");
// the steps of the data-and-controller start-up and of the preference start-up carry the number of
// the step that runs them and their own ("25.10 startup file"). Recording costs a string per step
// and happens once per run.
#include <functional>
#include <string>
#include <vector>

namespace quorra {

void TraceStartupStep(const char* step);
const std::vector<std::string>& StartupTrace();
void ClearStartupTrace();

// With a probe set, each traced step also records what the probe reads as the step begins: what
// the steps before it left behind. StartupStates holds one entry per entry of StartupTrace.
void SetStartupStateProbe(std::function<std::string()> probe);
const std::vector<std::string>& StartupStates();
// What the probe reads now; empty without a probe.
std::string ProbeStartupState();

}  // namespace quorra
