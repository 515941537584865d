/*
 * Turns controller operations into text: the overrides format their arguments, append one line to
 * a vector the caller owns and do nothing else, so none of the base class's own work runs for
 * them. Operations with arguments pass through Log, while those without push a fixed string.
 * Operations that are not overridden here keep the base class's behaviour and leave no line.
 */
#pragma once
// A controller that writes each operation the parameter sends use, with its arguments, as one
// line of a shared log, so a test can check the exact order and values, interleaved with the
// window calls the test itself logs.
#include <cstdio>
#include <string>
#include <vector>

#include "control/controller_base.h"
#include "spectroscopy/spectroscopy_sweep_definition.h"

namespace quorra::testing {

class CommandLogController : public CControllerBase {
 public:
  // Holds a reference, so the vector must outlive this object; clearing it between two steps of a
  // test takes effect here at once.
  explicit CommandLogController(std::vector<std::string>& log) : log_(log) {}

  void SendBufferParameters(int32_t buffer) override { Log("SendBufferParameters(%d)", buffer); }
  void DefineBoolParameter(int32_t id, int32_t value) override { Log("DefineBoolParameter(%d, %d)", id, value); }
  void DefineApproach(int32_t direction, int32_t command) override
  {
    Log("DefineApproach(%d, %d)", direction, command);
  }
  void DefineFloatParameter(int32_t buffer, int32_t letter, float value) override
  {
    // The letter arrives as an integer and is printed as a character: buffer 2, letter 65, value
    // 0.5 gives DefineFloatParameter(2, 'A', 0.5). %g keeps six significant digits, so values that
    // differ only beyond those log alike.
    Log("DefineFloatParameter(%d, '%c', %g)", buffer, static_cast<char>(letter), value);
  }
  void DefineSetpoint(int32_t buffer, float setpoint) override { Log("DefineSetpoint(%d, %g)", buffer, setpoint); }
  void SetDac(int32_t output, float value) override { Log("SetDac(%d, %g)", output, value); }
  void DefineDataSources() override { log_.push_back("DefineDataSources()"); }
  void DefineNewScanArea(int32_t buffer, float a, float b, float c, float d) override
  {
    Log("DefineNewScanArea(%d, %g, %g, %g, %g)", buffer, a, b, c, d);
  }
  void CenterZ(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g) override
  {
    Log("CenterZ(%d, %d, %d, %d, %d, %d, %d)", a, b, c, d, e, f, g);
  }
  void DefineTipPositions() override { log_.push_back("DefineTipPositions()"); }
  void DefineScan(int32_t command) override { Log("DefineScan(%d)", command); }
  void DefineTest(int32_t test) override { Log("DefineTest(%d)", test); }
  void SetRelay(int32_t state) override { Log("SetRelay(%d)", state); }
  void PositionTip(int32_t x, int32_t y, int32_t mode) override { Log("PositionTip(%d, %d, %d)", x, y, mode); }
  void DefineSpectroscopy(const SpectroscopySweepDefinition* d) override
  {
    // A null definition logs 0, the same text as a definition whose command is 0.
    Log("DefineSpectroscopy(%d)", d ? d->command : 0);
  }
  void DefineSlowSpectroscopy(const SpectroscopySweepDefinition* d) override
  {
    Log("DefineSlowSpectroscopy(%d)", d ? d->command : 0);
  }

 private:
  template <typename... A>
  void Log(const char* format, A... args)
  {
    char line[160];
    // Text beyond 159 characters is cut off. The format must match the argument types, with floats
    // promoted to double for %g.
    std::snprintf(line, sizeof line, format, args...);
    log_.push_back(line);
  }

  std::vector<std::string>& log_;
};

}  // namespace quorra::testing
