#pragma once
// The one table of the automation object's 215 members: dispatch id (the position in the
// interface order, from 1), name, property or method, and the types of the arguments and result.
// Names are found without regard to case, as a late-bound script call finds them.
#include <optional>
#include <span>

#include <QString>

namespace quorra::automation {

// Type letters of the table: h Short, l Long, f Single, b Boolean, s String, v Variant (by value,
// may be omitted at the end of the list), V Variant by reference, L Long by reference, - nothing.
struct MemberInfo {
  int id;
  const char* name;
  bool property;  // 1..102: a getter and a setter of `result`'s type
  char result;
  const char* args;  // one letter per argument; empty for properties
};

inline constexpr int kMemberCount = 215;

std::span<const MemberInfo> MemberTable();
// The member of dispatch id `id`, or nullptr.
const MemberInfo* MemberById(int id);
// Case-insensitive lookup by name.
const MemberInfo* MemberByName(const QString& name);

inline bool IsByReference(char type)
{
  return type == 'V' || type == 'L';
}

}  // namespace quorra::automation
