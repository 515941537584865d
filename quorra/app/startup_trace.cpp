#include "app/startup_trace.h"

namespace quorra {

namespace {
std::vector<std::string>& Trace()
{
    static std::vector<std::string> steps;
    return steps;
}
}  // namespace

void TraceStartupStep(const char* step) { Trace().emplace_back(step); }
const std::vector<std::string>& StartupTrace() { return Trace(); }
void ClearStartupTrace() { Trace().clear(); }

}  // namespace quorra
