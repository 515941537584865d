#include "scripting/automation_object.h"

namespace quorra::automation {

std::span<const MemberHandler> RampMemberHandlers() { return {}; }

}  // namespace quorra::automation
