#include "platform/service_stand_in.h"

#include <algorithm>
#include <cstdio>

namespace quorra {

namespace {

// Built on first use, because points are static objects that may be constructed before this file's
// own statics. The list does not own them and drops none, so a point must outlive every listing.
std::vector<ServicePointBase*>& Points()
{
  static std::vector<ServicePointBase*> points;
  return points;
}

std::string Describe(const ServicePointBase& point, const ServiceMemberInfo& member)
{
  return std::string(point.Name()) + "::" + member.name + " (" + DescribeWindow(member.owner).name + ")";
}

}  // namespace

std::vector<std::string> ServiceStandInBase::Calls() const
{
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_calls;
}

int ServiceStandInBase::CallCount(const std::string& member) const
{
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(std::count(m_calls.begin(), m_calls.end(), member));
}

void ServiceStandInBase::ClearCalls()
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_calls.clear();
  m_reported.clear();
}

void ServiceStandInBase::Record(const char* member)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_calls.emplace_back(member);
  // Compared as text: three calls of one member give three log entries but one line on stderr.
  if (std::find(m_reported.begin(), m_reported.end(), member) != m_reported.end()) return;
  m_reported.emplace_back(member);
  std::fprintf(stderr, "quorra: %s::%s is not served by a window yet\n", m_interface, member);
}

ServicePointBase::ServicePointBase(const char* name, std::vector<ServiceMemberInfo> members)
    : m_name(name), m_members(std::move(members))
{
  Points().push_back(this);
}

std::vector<ServiceMemberInfo> ServicePointBase::Unserved() const
{
  // The flag tells "nothing registered" from "everything served", since m_unserved can be empty in
  // both.
  if (!m_registered) return m_members;
  std::vector<ServiceMemberInfo> out;
  for (const ServiceMemberInfo& member : m_members)
    if (std::any_of(m_unserved.begin(), m_unserved.end(),
                    [&](const char* name) { return std::string(name) == member.name; }))
      out.push_back(member);
  return out;
}

void ServicePointBase::SetUnserved(bool registered, std::vector<const char*> unserved)
{
  m_registered = registered;
  m_unserved = std::move(unserved);
}

std::vector<std::string> UnservedServiceMembers()
{
  std::vector<std::string> out;
  for (const ServicePointBase* point : Points())
    for (const ServiceMemberInfo& member : point->Unserved()) out.push_back(Describe(*point, member));
  // Points join in static initialization order, which can vary with linking; sorting keeps the
  // output stable.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> UnservedMembersOfExistingWindows()
{
  std::vector<std::string> out;
  for (const ServicePointBase* point : Points())
    for (const ServiceMemberInfo& member : point->Unserved())
      if (RegisteredWindow(member.owner)) out.push_back(Describe(*point, member));
  std::sort(out.begin(), out.end());
  return out;
}

void ResetAllServices()
{
  for (ServicePointBase* point : Points()) point->Reset();
}

}  // namespace quorra
