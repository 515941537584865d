#pragma once
// The ".vbs" engine of the script host: the VBScript interpreter with CreateObject("Tarvix")
// reaching the program's automation object, and MsgBox and InputBox served by its members.
#include <memory>
#include <string>

#include <QString>

#include "host_session.h"
#include "scripting/vbscript/vbs_interpreter.h"

namespace quorra::scripthost {

// A script string (UTF-16 units, see vbs_text.h) as Qt text, and back; both engines use them.
QString TextOfScript(const std::string& s);
std::string ScriptTextOf(const QString& s);

// A refused automation call as the error a script sees (438 for an unknown member, ...).
vbs::ScriptError ReplyError(const automation::Reply& reply);

// Values across the automation boundary.
automation::Value ToWire(const vbs::Value& value);
vbs::Value FromWire(const automation::Value& value);

// The automation object "Tarvix" as the interpreter sees it: one connection to the program.
class TarvixObject : public vbs::ScriptObject {
 public:
  explicit TarvixObject(std::shared_ptr<automation::AutomationClient> client) : client_(std::move(client)) {}
  vbs::Value Call(const std::string& name, std::vector<vbs::Value>& args) override;
  void Put(const std::string& name, const vbs::Value& value) override;

 private:
  std::shared_ptr<automation::AutomationClient> client_;
};

class VbsHost : public vbs::ScriptHost {
 public:
  VbsHost(const HostSettings& settings, HostConsole& console) : settings_(settings), console_(console) {}
  std::shared_ptr<vbs::ScriptObject> CreateObject(const std::string& progId) override;
  std::shared_ptr<vbs::ScriptObject> GetObject(const std::string& progId) override;
  void Echo(const std::string& line) override;
  vbs::Value MsgBox(std::vector<vbs::Value>& args) override;
  vbs::Value InputBox(std::vector<vbs::Value>& args) override;
  void Sleep(int milliseconds) override;
  std::vector<std::string> Arguments() override;

 private:
  // The object the boxes are shown through: the script's first one, or one made for them.
  TarvixObject& BoxObject();
  // A new connection to the program as "Tarvix" under `settings`; null for other ids.
  std::shared_ptr<vbs::ScriptObject> TarvixObjectOf(const std::string& progId, const HostSettings& settings);

  HostSettings settings_;
  HostConsole& console_;
  std::shared_ptr<TarvixObject> boxes_;
};

}  // namespace quorra::scripthost
