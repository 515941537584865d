#include "spectroscopy/spectroscopy_profile.h"

#include <cstdlib>
#include <cstring>

#include "control/services.h"
#include "data/microscope_file.h"
#include "data/settings_names.h"
#include "platform/cformat.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"
#include "platform/window_registry.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_refresh.h"
#include "spectroscopy/page_tools.h"
#include "spectroscopy/services.h"
#include "spectroscopy/text_lines.h"

namespace quorra {
namespace {

template <size_t N>
void TakeText(char (&field)[N], const std::string& value)
{
  std::memset(field, 0, N);
  std::strncpy(field, value.c_str(), N - 1);
}

// A code the writer wrote as "%c%i" (numbers 9 and up) comes back as the byte; any other text is
// taken as it stands.
void TakeCode(char (&code)[4], const std::string& value)
{
  const bool number = value.size() >= 3 && value.find_first_not_of("0123456789", 1) == std::string::npos;
  if (number && std::atoi(value.c_str() + 1) >= 9) {
    ParseProfileCode(0, value, code);
    return;
  }
  TakeText(code, value);
}

// Two-letter keys, matched when the key text contains them, in this order.
enum ProfileKey { LA, UN, MO, MI, MA, OM, CD, OP, XS, YS, GD, OF, CB, FI, SW, FO, F5, F8, CT, kTwoLetterKeys };
constexpr const char* kKeyNames[kTwoLetterKeys] = {"LA", "UN", "MO", "MI", "MA", "OM", "CD", "OP", "XS", "YS",
                                                   "GD", "OF", "CB", "FI", "SW", "FO", "F5", "F8", "CT"};

void StoreValue(SpectroscopyProfile& p, int key, int index, const std::string& value)
{
  const int number = LeadingIntC(value.c_str());
  const float real = static_cast<float>(LeadingDoubleC(value.c_str()));
  switch (key) {
    case LA:
      TakeText(p.labels[index], value);
      break;
    case UN:
      TakeText(p.units[index], value);
      break;
    case MO:
      p.modes[index] = number;
      break;
    case MI:
      p.minimum[index] = real;
      break;
    case MA:
      p.maximum[index] = real;
      break;
    case OM:
      p.maxOutput[index] = real;
      break;
    case CD:
      TakeCode(p.codes[index], value);
      break;
    case OP:
      for (int i = 0; i < 10; ++i) p.displayModes[i] = i < static_cast<int>(value.size()) ? value[i] : 'N';
      break;
    case XS:
      TakeText(p.xSymbol, value);
      break;
    case YS:
      TakeText(p.ySymbol, value);
      break;
    case GD:
      p.gainDependent[index] = number;
      break;
    case OF:
      p.optionFlags = number;
      break;
    case CB:
      TakeText(p.digitalControl, value);
      break;
    case FI:
      p.fixAllowed[index] = static_cast<uint8_t>(number);
      break;
    case SW:
      p.sweepAllowed[index] = static_cast<uint8_t>(number);
      break;
    // The formula lines carry the kind in the index column.
    case FO:
      p.formulaKind[1] = static_cast<int16_t>(index);
      p.formulaFactor[1] = real;
      break;
    case F5:
      p.formulaKind[5] = static_cast<int16_t>(index);
      p.formulaFactor[5] = real;
      break;
    case F8:
      p.formulaKind[8] = static_cast<int16_t>(index);
      p.formulaFactor[8] = real;
      break;
    case CT:
      p.corvan2Only[index] = number;
      break;
    default:
      break;
  }
}

// Control 2 is only the sweep field's label.
void ClearSweepField(SpectroscopyProfile& p)
{
  std::memset(p.units[2], 0, sizeof p.units[2]);
  std::memset(p.codes[2], 0, sizeof p.codes[2]);
  p.modes[2] = 0;
  p.minimum[2] = p.maximum[2] = p.maxOutput[2] = 0;
}

}  // namespace

const char* ProfileExtension(const SpectroscopyPage& page)
{
  return page.pageKind == 1 ? ".pec" : ".pro";
}
const char* DataFileExtension(const SpectroscopyPage& page)
{
  return page.pageKind == 1 ? ".ech" : ".ivs";
}

int ReadProfileFile(const std::string& path, SpectroscopyProfile& p, ProfileReader reader)
{
  FileStream file(path, "r");
  if (!file.IsOpen()) return -1;
  const bool editor = reader == ProfileReader::Editor;
  for (int c = 0; c < kProfileControls; ++c) {
    p.labels[c][0] = '\0';
    p.gainDependent[c] = 0;
    p.corvan2Only[c] = 0;
    if (editor) p.fixAllowed[c] = 0;
  }
  // The page keeps B8 and the editor B12 from before; B11 defaults on.
  const int kept = editor ? 11 : 7;
  for (int b = 0; b < kProfileOptions; ++b)
    if (b != kept) p.options[b] = b == 10 ? 1 : 0;
  std::memcpy(p.displayModes, "NNNNNNNNNN", 11);
  if (editor) std::memcpy(p.digitalControl, "000000000", 10);

  std::string line;
  const int headerLength = editor ? 254 : 511;
  for (int header = 0; header < 2; ++header)
    if (ReadTextLine(file, line, headerLength) != TextLineStatus::Line) return 0;
  while (ReadTextLine(file, line, 511) == TextLineStatus::Line) {
    char key[32] = {};
    int index = 0;
    int consumed = 0;
    if (ScanC(line.c_str(), "%31s %d%n", key, &index, &consumed) < 1) continue;
    // The index is checked on every line, the closing one too.
    if (index < 0 || index > 8) {
      ShowWarning(nullptr, editor ? "Load SPS/EC profile aborted: index out of range" : "index out of range");
      break;
    }
    if (std::strstr(key, "END")) break;
    // The value runs from after the blank behind the index to the end of the line.
    std::string value = consumed > 0 && consumed < static_cast<int>(line.size()) ? line.substr(consumed + 1) : "";
    int matched = -1;
    for (int k = 0; k < kTwoLetterKeys && matched < 0; ++k)
      if (std::strstr(key, kKeyNames[k])) matched = k;
    if (matched == CB && editor) {
      // The editor never takes the cell's "EC" switch from a file.
      for (size_t i = 0; i < 9 && i < value.size(); ++i)
        if (i != 1) p.digitalControl[i] = value[i];
      continue;
    }
    if (matched >= 0) {
      StoreValue(p, matched, index, value);
      continue;
    }
    if (key[0] == 'B') {
      const int option = LeadingIntC(key + 1);
      if (option >= 1 && option <= kProfileOptions && FormatC("B%d", option) == key)
        p.options[option - 1] = LeadingIntC(value.c_str());
    }
  }
  if (editor) ClearSweepField(p);
  return 0;
}

std::string FormatProfileCode(const char (&code)[4])
{
  if (!code[0]) return std::string();
  const auto digit = static_cast<uint8_t>(code[1]);
  if (digit == 0) return std::string(1, code[0]);
  if (digit >= '0') return std::string{code[0], code[1]};
  return FormatC("%c%i", code[0], int(digit));
}

void ParseProfileCode(int control, const std::string& text, char (&code)[4])
{
  std::memset(code, 0, sizeof code);
  if (text.empty()) return;
  code[0] = text[0];
  if (text.size() == 1) return;
  char letter = 0;
  int n = control;
  if (ScanC(text.c_str(), "%c%i", &letter, &n) < 2) n = control;
  code[1] = n < 9 ? static_cast<char>('0' + n) : static_cast<char>(static_cast<uint8_t>(n));
}

void ApplyProfile(SpectroscopyPage& page, const SpectroscopyProfile& profile)
{
  page.profile = profile;
  SpectroscopyProfile& p = page.profile;
  // The "EC" switch of the cell stays the page's own; a point-spectroscopy page has no cell.
  if (page.pageKind == 1) {
    for (int i = 0; i < 9 && p.digitalControl[i]; ++i)
      if (i != 1) page.digitalStates[i] = p.digitalControl[i];
  }
  page.slowSweep = p.optionFlags & 1;
  page.gainDependence = (p.optionFlags & 2) ? 1 : 0;
  if (!page.gainDependence) page.y_gain = 1.0f;
  if (!AveragingOffered(page)) page.averaging_mode = 0;
  const int fixed = page.fixed_index;
  if (fixed < 0 || fixed > 8 || p.fixAllowed[fixed] == 0) page.fixed_index = -1;
  ClearSweepField(p);
  const bool corvan2 = page.viewOnly ? page.fileMicroscopeType != 0 : g_corvan2Electronics != 0;
  if (!corvan2) {
    for (int c : {5, 8})
      if (p.corvan2Only[c]) std::strcpy(p.labels[c], "-");
  } else if (p.codes[1][1] == '3') {
    p.codes[1][1] = '1';
    if (p.codes[4][1] == '3') p.codes[4][1] = '1';
    p.gainDependent[1] = 0;
    p.maxOutput[1] = p.maxOutput[4] = 10.0f;
  }
}

bool AveragingOffered(const SpectroscopyPage& page)
{
  return page.pageKind == 0 && page.profile.options[1] != 0 && !page.slowSweep;
}

void SetMissingProfileDefaults(SpectroscopyProfile& p)
{
  for (int c = 0; c <= 5; ++c) {
    std::strcpy(p.labels[c], "LABEL");
    p.modes[c] = 0;
    p.minimum[c] = 0;
    p.maximum[c] = 10.0f;
    p.maxOutput[c] = 10.0f;
  }
}

int LoadProfile(SpectroscopyPage& page, const char* name)
{
  const std::string path = std::string(g_programFolder) + "Plots/" + name + ProfileExtension(page);
  SpectroscopyProfile profile = page.profile;
  if (ReadProfileFile(path, profile) < 0) {
    ShowError(nullptr, FormatC("Spectroscopy: unable to load >%s<", path.c_str()).c_str());
    SetMissingProfileDefaults(page.profile);
    return -1;
  }
  ApplyProfile(page, profile);
  FinishProfileLoad(page, name);
  return 0;
}

void FinishProfileLoad(SpectroscopyPage& page, const char* name)
{
  // An AC-mode frequency sweep works within the frequencies the AC-mode controller offers.
  if (RegisteredWindow(WindowId::AcMode) && page.profile.codes[SweptControl(page)][0] == 'M' && !page.viewOnly)
    control().CopyAcModeFrequencyLimits();
  UpdateControlVisibility(page);
  // The cell follows the live page; a page that only shows a file leaves the live cell alone.
  if (page.pageKind == 1) SendECControl(page);
  if (page.viewerSlot == 0 || page.viewerSlot == 1) spectroscopy().SetViewerTitle(page.viewerSlot, name);
}

int SaveProfile(const SpectroscopyProfile& profile, const std::string& path, std::string* reason)
{
  // Written through the checked write: a failure leaves the old file.
  FileStream file;
  if (!file.OpenChecked(path, true, reason)) return -1;
  const SpectroscopyProfile& p = profile;
  auto label = [&](int c) { return p.labels[c][0] ? p.labels[c] : "-"; };
  file.Print("SPECTROSCOPY PROFILE 5.1\n-\n");
  for (int c = 0; c < kProfileControls; ++c) {
    file.Print("LA %2d %s\n", c, label(c));
    if (c == 2) continue;
    file.Print("UN %2d %s\n", c, p.units[c]);
    file.Print("MO %2d %d\n", c, p.modes[c]);
    file.Print("MI %2d %f\n", c, static_cast<double>(p.minimum[c]));
    file.Print("MA %2d %f\n", c, static_cast<double>(p.maximum[c]));
    file.Print("OM %2d %f\n", c, static_cast<double>(p.maxOutput[c]));
    file.Print("CD %2d %s\n", c, FormatProfileCode(p.codes[c]).c_str());
    file.Print("GD %2d %d\n", c, p.gainDependent[c]);
  }
  file.Print("CT %2d %d\n", 5, p.corvan2Only[5]);
  file.Print("CT %2d %d\n", 8, p.corvan2Only[8]);
  const char* formulaKeys[3] = {"FO", "F5", "F8"};
  const int outputs[3] = {1, 5, 8};
  for (int k = 0; k < 3; ++k) {
    const int c = outputs[k];
    file.Print("%s %2d %f\n", formulaKeys[k], p.formulaKind[c], static_cast<double>(p.formulaFactor[c]));
    file.Print("FI %2d %d\n", c, p.fixAllowed[c]);
    file.Print("SW %2d %d\n", c, p.sweepAllowed[c]);
  }
  file.Print("OP 0 %s\n", p.displayModes);
  file.Print("OF 0 %d\n", p.optionFlags);
  file.Print("XS 0 %s\n", p.xSymbol);
  file.Print("YS 0 %s\n", p.ySymbol);
  file.Print("CB 0 %s\n", p.digitalControl);
  for (int b = 0; b < kProfileOptions; ++b) file.Print("B%d 0 %d\n", b + 1, p.options[b]);
  file.Print("END 0 0\n");
  return file.Commit(reason) ? 0 : -1;
}

// The I-V profile of a fresh machine: the bias swept on output 1 against the tunnelling current
// of input 1, the time per point in milliseconds.
SpectroscopyProfile DefaultIvProfile()
{
  SpectroscopyProfile p;
  const char* labels[9] = {"Time per point", "Bias", "Bias sweep", "Current", "Bias", "-", "-", "-", "-"};
  const char* units[9] = {"ms", "V", "", "nA", "V", "", "", "", ""};
  const char* codes[9] = {"C0", "S1", "", "I1", "X1", "", "", "", ""};
  for (int c = 0; c < 9; ++c) {
    std::strcpy(p.labels[c], labels[c]);
    std::strcpy(p.units[c], units[c]);
    std::strcpy(p.codes[c], codes[c]);
    p.minimum[c] = -10.0f;
    p.maximum[c] = 10.0f;
    p.maxOutput[c] = 10.0f;
  }
  // The time axis is logarithmic: min and max are decades. 10 us to 10 s per point, so that no time
  // per point reaches the controller as 0 us and the field never shows a bound it cannot write.
  p.minimum[0] = -2.0f;
  p.maximum[0] = 4.0f;
  p.modes[0] = 6;
  p.fixAllowed[1] = p.sweepAllowed[1] = 1;
  std::strcpy(p.displayModes, "YYYYYYYYYY");
  std::strcpy(p.xSymbol, "V");
  std::strcpy(p.ySymbol, "I");
  return p;
}

SpectroscopyProfile DefaultEcProfile()
{
  SpectroscopyProfile p = DefaultIvProfile();
  const char* labels[5] = {"Time per point", "E", "Potential sweep", "Iec", "E"};
  for (int c = 0; c < 5; ++c) std::strcpy(p.labels[c], labels[c]);
  std::strcpy(p.ySymbol, "I");
  p.optionFlags = 1;  // the cell answers point by point
  return p;
}

}  // namespace quorra
