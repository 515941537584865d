#pragma once
// The automation object "Tarvix" as the program serves it: one AutomationObject per client
// connection, all acting on the program's one live state. Dispatch finds the member in the member
// table, converts the arguments to their declared types (refusing wrong counts and unconvertible
// values before the member runs), runs it on the UI thread and converts its result.
#include <span>
#include <string>

#include "scripting/automation_protocol.h"
#include "scripting/member_table.h"

namespace quorra::automation {

class AutomationObject;

// One call of a member: its arguments already converted to the declared types.
// Thrown by MemberCall's number readers: the call is refused with Overflow, as a number given
// straight as an argument that its type cannot hold is.
struct NumberOverflow {};

class MemberCall {
 public:
  // `given`: the arguments as the script gave them, before their conversion into `args`.
  MemberCall(AutomationObject& self, std::vector<Value>& args, const std::vector<Value>& given)
      : self(self), m_args(args), m_given(given)
  {}

  AutomationObject& self;

  size_t Count() const { return m_args.size(); }
  int16_t Short(size_t i) const { return int16_t(m_args.at(i).number); }
  int32_t Long(size_t i) const { return int32_t(m_args.at(i).number); }
  float Single(size_t i) const { return float(m_args.at(i).number); }
  bool Bool(size_t i) const { return m_args.at(i).number != 0; }
  // A String argument in the program's 8-bit code page.
  std::string Ansi(size_t i) const;
  const Value& Arg(size_t i) const { return m_args.at(i); }
  // A number read out of a Variant or an array element (Value::AsNumber). NaN and the infinities,
  // and for a Single a number beyond its largest, refuse the whole call with Overflow: read every
  // number before storing any.
  static double Number(const Value& v);
  static float SingleNumber(const Value& v);
  // A Single setting moved by `step`; a sum no Single can hold refuses the call with Overflow.
  static float SingleSum(float value, float step);
  // A number (as Number reads it) truncated to a whole one; one outside [low, high] refuses the
  // call with Overflow.
  static double Truncated(const Value& v, double low, double high);
  // Argument `i` as the script gave it, before its conversion to the declared type, truncated to a
  // whole number; one outside [low, high] refuses the call with Overflow. A Single holds
  // -2147483649 as -2147483648: the range is checked before that rounding, alike at both ends.
  double GivenTruncated(size_t i, double low, double high) const;
  // A by-reference argument: what the member writes reaches the caller's variable.
  Value& Out(size_t i) { return m_args.at(i); }
  // The script stays suspended in this call: its answer waits until every suspend is lifted.
  void HoldReplyWhileSuspended();
  // The answer waits `milliseconds` on a timer; the program goes on meanwhile.
  void HoldReplyFor(int milliseconds);

 private:
  std::vector<Value>& m_args;
  const std::vector<Value>& m_given;
};

using Getter = Value (*)(MemberCall&);
using Setter = void (*)(MemberCall&);   // the new value is argument 0
using Method = Value (*)(MemberCall&);  // Empty for members without a result

// The implementation of one member: get and put for properties, call for methods.
struct MemberHandler {
  int id;
  Getter get;
  Setter put;
  Method call;
};

// Handlers by family; each family file defines its list.
std::span<const MemberHandler> BufferMemberHandlers();
std::span<const MemberHandler> MessageMemberHandlers();
std::span<const MemberHandler> RampMemberHandlers();
std::span<const MemberHandler> ScanMemberHandlers();
std::span<const MemberHandler> ControllerMemberHandlers();
std::span<const MemberHandler> FileMemberHandlers();
std::span<const MemberHandler> ServoMemberHandlers();
std::span<const MemberHandler> DisplayMemberHandlers();
std::span<const MemberHandler> SpectroscopyMemberHandlers();
std::span<const MemberHandler> ImageTransferMemberHandlers();
std::span<const MemberHandler> CalibrationMemberHandlers();
std::span<const MemberHandler> SweepDataMemberHandlers();
std::span<const MemberHandler> WindowMemberHandlers();

// GetImageData streams a picture from where its previous call stopped; a new run starts at 0.
void ResetImageReadPosition();

// The handler of dispatch id `id`; nullptr while the member has none.
const MemberHandler* HandlerOf(int id);

// Converts a value to a table type letter; nothing when it cannot be converted, and then
// `refusal` (when given) says why: kOverflow for a number the type cannot hold (NaN and the
// infinities included), kTypeMismatch for anything else.
std::optional<Value> ConvertTo(char type, const Value& value, AutomationError* refusal = nullptr);

class AutomationObject {
 public:
  AutomationObject();
  ~AutomationObject();
  AutomationObject(const AutomationObject&) = delete;
  AutomationObject& operator=(const AutomationObject&) = delete;

  Reply Dispatch(const Request& request);

  // Scratch text of the file members (a path they build; the DataPath getter's folder).
  std::string pathBuffer;
  // The last value given to the Zbias setter.
  float lastZbias = 0.0f;

  // Live objects, for the application lock of a start by an automation client.
  static int LiveCount();

  // How the answer of the last dispatched member is to wait (see MemberCall); clears the request.
  enum class Hold { None, WhileSuspended, ForTime };
  Hold TakeHoldRequest(int* milliseconds = nullptr);

 private:
  friend class MemberCall;
  Hold m_hold = Hold::None;
  int m_holdMs = 0;
};

}  // namespace quorra::automation
