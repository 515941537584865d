// acq_send_DSP_command: a small text protocol through which scripts reach controller settings that
// have no export of their own (custom spectroscopy and scanning, direct DAC values, the position
// sensors and the Z closed loop). The answer is queued and returned by the next process_io.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "TarvixCmd.h"
#include "acquisition.h"

namespace {

constexpr size_t kTextCommandMax = 120;
// GetCustomCommandParameter's end of the list.
constexpr int32_t kEndOfParameters = -1;
// A parameter field that is not an integer: no module knows this id.
constexpr int32_t kNotAnId = std::numeric_limits<int32_t>::max();

constexpr const char* kAnswerOk = "OK";
constexpr const char* kAnswerUnknownModule = "Unknown module";
constexpr const char* kAnswerUnknownParameter = "Unknown Parameter";
constexpr const char* kAnswerWrongVersion = "Wrong version";
constexpr const char* kAnswerBadStructure = "Bad command structure";
constexpr const char* kAnswerModuleList =
    "Supported Modules\nModule 3 Version 0.20 - Custom Spectroscopy\nModule 4 Version 0.30 - Custom Scanning\n"
    "Module 5 Version 0.10 - Custom DAC\n";

// Walks the caller's copy of the text. The position is kept per text, not in a static, so two
// threads sending commands never share it.
class TextCommandTokens {
 public:
  explicit TextCommandTokens(char* text) : next(text) {}

  // The characters up to the delimiter, which becomes a terminator; the rest of the text when the
  // delimiter is missing; nothing at the end of the text.
  char* GetToken(char delimiter)
  {
    if (*next == '\0') return nullptr;
    char* token = next;
    char* stop = std::strchr(next, delimiter);
    if (stop == nullptr) {
      next += std::strlen(next);
    } else {
      *stop = '\0';
      next = stop + 1;
    }
    return token;
  }

  // Lines end with CR LF; the CR was the last token's delimiter, the LF must follow it.
  bool TakeLineFeed()
  {
    if (*next != '\n') return false;
    ++next;
    return true;
  }

  int32_t GetCustomCommandParameter()
  {
    const char* token = GetToken('\t');
    if (token == nullptr) return kEndOfParameters;
    int32_t id = 0;
    return ParseInt(token, id) ? id : kNotAnId;
  }

  // n values separated by tabs, the last one ending the line. A value that is not a finite number
  // cannot be sent, so the line counts as unreadable.
  bool GetCustomCommandValues(int n, float* values)
  {
    for (int i = 0; i < n; ++i) {
      const char* token = GetToken(i + 1 < n ? '\t' : '\r');
      if (token == nullptr || !ParseFloat(token, values[i])) return false;
    }
    return TakeLineFeed();
  }

  float value = 0.0f;
  // One value for the parameter line, into `value`.
  bool GetValue() { return GetCustomCommandValues(1, &value); }

  static bool ParseInt(const char* token, int32_t& out)
  {
    const char* end = token + std::strlen(token);
    const auto [stop, error] = std::from_chars(token, end, out);
    return error == std::errc{} && stop == end && stop != token;
  }

  static bool ParseFloat(const char* token, float& out)
  {
    const char* end = token + std::strlen(token);
    const auto [stop, error] = std::from_chars(token, end, out);
    return error == std::errc{} && stop == end && stop != token && std::isfinite(out);
  }

 private:
  char* next;
};

// trunc(v) as an integer; the values are finite, and the far ends of the float range are held at
// the integer range instead of overflowing.
int32_t TruncToInt(float v)
{
  const double t = std::trunc(static_cast<double>(v));
  return static_cast<int32_t>(std::clamp(t, -2147483648.0, 2147483647.0));
}

bool Sent(int32_t result)
{
  return result == ceOK;
}

// Module 3: custom spectroscopy.
bool CustomSpectroscopyLine(int32_t id, TextCommandTokens& tokens)
{
  if (id >= 1 && id <= 10) {
    float p[6];
    if (!tokens.GetCustomCommandValues(6, p)) return false;
    float level = p[1];
    // After a Z sweep the levels are Z positions and travel normalised like the sweep itself.
    if (gSpectroscopyZ != 0) {
      level =
          gZCLForceDistance == 0 ? level / gZVoltageMax : VoltsToNormal(level * gZSensitivity / gZSensorSensitivity);
    }
    const TCustomPlotSegment segment{TruncToInt(p[0]), level,           p[2], TruncToInt(p[3]),
                                     TruncToInt(p[4]), TruncToInt(p[5])};
    return Sent(gTarvixCmd.SetCustomPlotSegment(segment, id - 1));
  }
  if (id < 1000 || id > 1009 || !tokens.GetValue()) return false;
  const float v = tokens.value;
  switch (id) {
    case 1000:
      return v != 1.0f || Sent(gTarvixCmd.SetCustomPlotParameter(id, true));
    case 1001:
      gCustomSpectroscopy = TruncToInt(v) != 0 ? 1 : 0;
      return Sent(gTarvixCmd.SetCustomPlotParameter(id, gCustomSpectroscopy != 0));
    case 1003:
    case 1006:
    case 1008:
      return Sent(gTarvixCmd.SetCustomPlotParameter(id, TruncToInt(v) != 0));
    default:
      return Sent(gTarvixCmd.SetCustomPlotParameter(id, static_cast<double>(v)));
  }
}

// Module 4: custom (interleaved) scanning.
bool CustomScanningLine(int32_t id, TextCommandTokens& tokens)
{
  const bool known = (id >= 1 && id <= 30) || (id >= 1000 && id <= 1009) || id == 2000 || id == 2001;
  if (!known || !tokens.GetValue()) return false;
  const float v = tokens.value;
  if (id <= 30) return Sent(gTarvixCmd.SetCustomScanBuffer(id - 1, TruncToInt(v) != 0));
  switch (id) {
    case 1000:
      return v != 1.0f || Sent(gTarvixCmd.SetCustomScanParameter(id, true));
    case 1001:
    case 2000:
    case 2001:
      return Sent(gTarvixCmd.SetCustomScanParameter(id, TruncToInt(v) != 0));
    case 1007:
      return Sent(gTarvixCmd.SetCustomScanParameter(id, TruncToInt(v)));
    default:
      return Sent(gTarvixCmd.SetCustomScanParameter(id, static_cast<double>(v)));
  }
}

// Module 5: direct DAC values in volts. A value the DAC cannot take (beyond +-10 V) is refused.
bool CustomDacLine(int32_t id, TextCommandTokens& tokens)
{
  if (id > CTarvixCmd::kMaxDacId || !tokens.GetValue()) return false;
  return Sent(gTarvixCmd.ChangeDAC(id, static_cast<float>(tokens.value * 0.1)));
}

// Servo and scan parameter ids of the position sensors.
enum : int32_t {
  kSensorServoZSensorAsTopo = 20,
  kSensorServoOnZSensor = 25,
  kSensorScanXYClosedLoop = 25,
  kSensorInputZ = 1,
  kSensorInputX = 15,
  kSensorInputY = 16,
};

// The sensor scan parameters; ids 22, 23, 32 and 33 carry ten times the value the controller takes.
struct SensorScanParameter {
  int32_t id;
  int32_t scanId;
  double scale;
};
constexpr SensorScanParameter kSensorScanParameters[] = {
    {20, 5, 1.0}, {21, 6, 1.0}, {22, 9, 0.1}, {23, 10, 0.1}, {30, 7, 1.0}, {31, 8, 1.0}, {32, 11, 0.1}, {33, 12, 0.1},
};

// A sensor's gain, or its offset given in volts, then the input calibration with the pair.
bool SensorCalibration(int32_t input, bool isGain, float v, float& gain, float& offset)
{
  (isGain ? gain : offset) = isGain ? v : VoltsToNormal(v);
  return Sent(gTarvixCmd.CalibrateADC(input, offset, gain));
}

// Module 6: position sensors and the Z closed loop.
bool PositionSensorLine(int32_t id, TextCommandTokens& tokens)
{
  const bool known = (id >= 1 && id <= 6) || (id >= 10 && id <= 17) || (id >= 20 && id <= 23) ||
                     (id >= 30 && id <= 33) || id == 40 || id == 41;
  if (!known || !tokens.GetValue()) return false;
  const float v = tokens.value;
  const uint8_t set = v != 0.0f ? 1 : 0;
  switch (id) {
    case 1:
    case 2:
      return Sent(gTarvixCmd.ServoParameter(id + 7, -v));
    case 3:
      gZSensorRelativeSetpoint = static_cast<float>(v * 1e-9);
      return Sent(SendZSensorSetpoint());
    case 4:
      gZSensorAsTopo.store(set);
      return Sent(gTarvixCmd.ServoParameter(kSensorServoZSensorAsTopo, int32_t{set}));
    case 5:
      gZCLPositioning = set;
      gZSensorRelativeSetpoint = 0.0f;
      return Sent(gTarvixCmd.ServoParameter(kSensorServoZSensorAsTopo,
                                            int32_t{set != 0 ? uint8_t{1} : gZSensorAsTopo.load()})) &&
             Sent(gTarvixCmd.ServoParameter(kSensorServoOnZSensor, int32_t{set}));
    case 6:
      gZCLForceDistance = set;
      return true;
    case 10:
    case 11:
      return SensorCalibration(kSensorInputZ, id == 10, v, gZSensorGain, gZSensorOffset);
    case 12:
    case 13: {
      // A zero sensitivity would make the setpoint and the topography ratio infinite.
      const float sensitivity = static_cast<float>(v * (id == 12 ? 1e-9 : 1e-10));
      if (sensitivity == 0.0f) return false;
      if (id == 13) {
        gZSensitivity = sensitivity;
        RecomputeTopographyRatio();
        return true;
      }
      gZSensorSensitivity = sensitivity;
      const bool sent = Sent(SendZSensorSetpoint());
      RecomputeTopographyRatio();
      return sent;
    }
    case 14:
    case 15:
      return SensorCalibration(kSensorInputX, id == 14, v, gXSensorGain, gXSensorOffset);
    case 16:
    case 17:
      return SensorCalibration(kSensorInputY, id == 16, v, gYSensorGain, gYSensorOffset);
    case 20:
    case 21:
    case 22:
    case 23:
    case 30:
    case 31:
    case 32:
    case 33:
      for (const SensorScanParameter& p : kSensorScanParameters) {
        if (p.id == id) return Sent(gTarvixCmd.ScanParameter(p.scanId, static_cast<float>(v * p.scale)));
      }
      return false;
    case 40:
      return Sent(gTarvixCmd.ScanParameter(kSensorScanXYClosedLoop, TruncToInt(v)));
    default:  // 41
      gImageXYSensors = set;
      return true;
  }
}

struct TextCommandModule {
  int32_t number;
  const char* version;
  bool (*line)(int32_t id, TextCommandTokens& tokens);
};

constexpr TextCommandModule kTextCommandModules[] = {
    {3, "0.20", CustomSpectroscopyLine},
    {4, "0.30", CustomScanningLine},
    {5, "0.10", CustomDacLine},
    {6, "0.10", PositionSensorLine},
};

// "Module" or "Version", a tab, the value, CR LF.
const char* HeaderLine(TextCommandTokens& tokens, const char* key)
{
  const char* name = tokens.GetToken('\t');
  if (name == nullptr || std::strcmp(name, key) != 0) return nullptr;
  const char* value = tokens.GetToken('\r');
  return value != nullptr && tokens.TakeLineFeed() ? value : nullptr;
}

// The answer to the text, or nothing for module 1.
const char* InterpretTextCommand(char* text)
{
  TextCommandTokens tokens(text);
  const char* moduleText = HeaderLine(tokens, "Module");
  if (moduleText == nullptr) return kAnswerBadStructure;
  const char* version = HeaderLine(tokens, "Version");
  if (version == nullptr) return kAnswerBadStructure;
  int32_t number = 0;
  if (!TextCommandTokens::ParseInt(moduleText, number)) return kAnswerUnknownModule;
  if (number == 1) return nullptr;
  if (number == 2) return kAnswerModuleList;
  for (const TextCommandModule& module : kTextCommandModules) {
    if (module.number != number) continue;
    if (std::strcmp(version, module.version) != 0) return kAnswerWrongVersion;
    // Lines before a failing one stay sent.
    for (int32_t id = tokens.GetCustomCommandParameter(); id != kEndOfParameters;
         id = tokens.GetCustomCommandParameter()) {
      if (!module.line(id, tokens)) return kAnswerUnknownParameter;
    }
    return kAnswerOk;
  }
  return kAnswerUnknownModule;
}

}  // namespace

void CTarvix::acq_send_DSP_command(const char* text)
{
  if (text == nullptr) return;
  const size_t length = strnlen(text, kTextCommandMax + 1);
  if (length > kTextCommandMax) return;
  char copy[kTextCommandMax + 1];
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  if (const char* answer = InterpretTextCommand(copy)) QueueCustomString(answer);
}
