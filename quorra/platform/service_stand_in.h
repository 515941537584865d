#pragma once
// The machinery behind each subsystem's services interface (quorra/<subsystem>/services.h): what the
// other subsystems ask of that subsystem's windows. A subsystem lists its members once, in a macro
// QUORRA_XXX_SERVICES(M) whose lines, continued with backslashes, read
//     M(void, RedrawBufferWindow, (int buffer, int clear, int allGroups), , DataBuffers)
//     M(bool, IsSweeping, (int slot), false, PointSpectroscopyPage)
// (result, name, parameters, the stand-in's result, the window that serves it), and
// QUORRA_DECLARE_SERVICES / QUORRA_DEFINE_SERVICES make of the list the abstract interface, a
// recording stand-in, the accessor and the registration.
//
// Until the windows register their implementation, the accessor gives the stand-in: it records each
// call by member name (tests assert on it) and reports the first call of each member on stderr, so a
// step whose window does not exist yet is never skipped without a word. An implementation derives
// from the stand-in and overrides the members its windows serve; registration works out at compile
// time which members it leaves to the stand-in, and UnservedServiceMembers() lists them.
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/window_registry.h"

namespace quorra {

struct ServiceMemberInfo {
  const char* name;
  WindowId owner;  // the window (or page) whose existence means the member must be served
};

// Records and reports the calls that reached a stand-in. Calls may come from any thread.
class ServiceStandInBase {
 public:
  explicit ServiceStandInBase(const char* interfaceName) : m_interface(interfaceName) {}
  // The members called so far, in order; ClearCalls also forgets which were reported.
  std::vector<std::string> Calls() const;
  int CallCount(const std::string& member) const;
  void ClearCalls();

 protected:
  void Record(const char* member);

 private:
  const char* m_interface;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_calls;
  std::vector<std::string> m_reported;
};

// The registration state of one interface, kept for the listing of unserved members.
class ServicePointBase {
 public:
  ServicePointBase(const char* name, std::vector<ServiceMemberInfo> members);
  const char* Name() const { return m_name; }
  const std::vector<ServiceMemberInfo>& Members() const { return m_members; }
  // The members left to the stand-in: all of them while nothing is registered.
  std::vector<ServiceMemberInfo> Unserved() const;
  virtual void Reset() = 0;

 protected:
  void SetUnserved(bool registered, std::vector<const char*> unserved);

 private:
  const char* m_name;
  std::vector<ServiceMemberInfo> m_members;
  bool m_registered = false;
  std::vector<const char*> m_unserved;
};

template <typename Interface, typename StandIn>
class ServicePoint : public ServicePointBase {
 public:
  using ServicePointBase::ServicePointBase;
  Interface& Get() { return m_current ? *m_current : m_standIn; }
  StandIn& GetStandIn() { return m_standIn; }
  void Set(Interface* impl, std::vector<const char*> unserved)
  {
    m_current = impl;
    SetUnserved(impl != nullptr, std::move(unserved));
  }
  void Reset() override
  {
    Set(nullptr, {});
    m_standIn.ClearCalls();
  }

 private:
  Interface* m_current = nullptr;
  StandIn m_standIn;
};

// "Interface::Member (Owner)" for every member still served by a stand-in, interface by interface.
std::vector<std::string> UnservedServiceMembers();
// Members still served by a stand-in although the window that owns them is registered.
std::vector<std::string> UnservedMembersOfExistingWindows();
// Every interface back to its stand-in, with its recorded calls forgotten (tests).
void ResetAllServices();

}  // namespace quorra

// The arguments of these macros are types, names and parameter lists, which cannot be put in
// parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QUORRA_SERVICE_PURE(R, name, params, fallback, owner) virtual R name params = 0;
#define QUORRA_SERVICE_STAND_IN(R, name, params, fallback, owner) \
  R name params override                                          \
  {                                                               \
    Record(#name);                                                \
    return fallback;                                              \
  }
#define QUORRA_SERVICE_INFO(R, name, params, fallback, owner) \
  ::quorra::ServiceMemberInfo{#name, ::quorra::WindowId::owner},
#define QUORRA_SERVICE_UNSERVED(R, name, params, fallback, owner) \
  if (std::is_same_v<decltype(&Impl::name), R(StandInType::*) params>) unserved.push_back(#name);

// In the subsystem's services.h: the interface, its stand-in, the accessor and the registration.
// Register(nullptr) puts the stand-in back.
#define QUORRA_DECLARE_SERVICES(Interface, LIST, accessor)                                                         \
  class Interface {                                                                                                \
   public:                                                                                                         \
    virtual ~Interface() = default;                                                                                \
    LIST(QUORRA_SERVICE_PURE)                                                                                      \
  };                                                                                                               \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wunused-parameter\"") class Interface##StandIn \
      : public Interface,                                                                                          \
        public ::quorra::ServiceStandInBase {                                                                      \
   public:                                                                                                         \
    Interface##StandIn() : ::quorra::ServiceStandInBase(#Interface) {}                                             \
    LIST(QUORRA_SERVICE_STAND_IN)                                                                                  \
  };                                                                                                               \
  _Pragma("GCC diagnostic pop") Interface& accessor();                                                             \
  Interface##StandIn& Interface##StandInObject();                                                                  \
  void Register##Interface##Members(Interface* impl, std::vector<const char*> unserved);                           \
  template <typename Impl>                                                                                         \
  void Register##Interface(Impl* impl)                                                                             \
  {                                                                                                                \
    static_assert(std::is_base_of_v<Interface, Impl>);                                                             \
    using StandInType = Interface##StandIn;                                                                        \
    std::vector<const char*> unserved;                                                                             \
    if constexpr (std::is_base_of_v<StandInType, Impl>) {                                                          \
      LIST(QUORRA_SERVICE_UNSERVED)                                                                                \
    }                                                                                                              \
    Register##Interface##Members(impl, std::move(unserved));                                                       \
  }                                                                                                                \
  inline void Register##Interface(std::nullptr_t)                                                                  \
  {                                                                                                                \
    Register##Interface##Members(nullptr, {});                                                                     \
  }

// In the subsystem's services.cpp.
#define QUORRA_DEFINE_SERVICES(Interface, LIST, accessor)                                                        \
  namespace {                                                                                                    \
  ::quorra::ServicePoint<Interface, Interface##StandIn>& Interface##Point()                                      \
  {                                                                                                              \
    static ::quorra::ServicePoint<Interface, Interface##StandIn> point(#Interface, {LIST(QUORRA_SERVICE_INFO)}); \
    return point;                                                                                                \
  }                                                                                                              \
  [[maybe_unused]] const bool Interface##Listed = (Interface##Point(), true);                                    \
  }                                                                                                              \
  Interface& accessor()                                                                                          \
  {                                                                                                              \
    return Interface##Point().Get();                                                                             \
  }                                                                                                              \
  Interface##StandIn& Interface##StandInObject()                                                                 \
  {                                                                                                              \
    return Interface##Point().GetStandIn();                                                                      \
  }                                                                                                              \
  void Register##Interface##Members(Interface* impl, std::vector<const char*> unserved)                          \
  {                                                                                                              \
    Interface##Point().Set(impl, std::move(unserved));                                                           \
  }
// NOLINTEND(bugprone-macro-parentheses)
