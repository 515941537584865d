// The in-program PC-link driver: a byte-wide link to the controller's communication processor
// through the card's ports. Every multi-byte item goes least significant byte first.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/progress_dlg.h"
#include "app/services.h"
#include "control/acquisition_pump.h"
#include "control/controller_records.h"
#include "control/controller_state.h"
#include "control/drivers/hex_word_file.h"
#include "control/drivers/in_program_drivers.h"
#include "control/lib_controller.h"
#include "control/line_trip.h"
#include "control/services.h"
#include "control/setpoint_conversion.h"
#include "data/buffer_banks.h"
#include "data/scan_settings.h"
#include "data/settings_names.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "platform/ui_calls.h"
#include "spectroscopy/spectroscopy_page.h"
#include "spectroscopy/spectroscopy_sweep_definition.h"

namespace quorra {

namespace {

// Moves bytes over the link ports and uses that transport to restart, boot and flash the
// controller. Typed reads and writes split into single bytes, and each byte is preceded by a wait
// for the matching status bit. A wait that runs out sets the View flag, after which later
// transfers do nothing until a boot step clears it, so callers judge success by View.
// BootController selects the flash or the soft route; both open the link, ask the controller for
// its boot state and reset it or load code according to the one-byte answer. Flash programming
// sends its data as ordinary parameter commands over the same writes.
constexpr int kFastPolls = 10000;
// With the fast polls used up, a normal wait sleeps up to 300 rounds of 100 ticks, about 30
// seconds, before the link counts as dead.
constexpr int kWaitRounds = 300;
constexpr int kWaitRoundTicks = 100;

uint32_t LinkFloatBits(float v)
{
  uint32_t w;
  std::memcpy(&w, &v, 4);
  return w;
}

}  // namespace

// BootController can point this at another flag. The target is not owned here and has to outlive
// its use by the driver.
std::atomic<int32_t>* g_linkViewFlag = &g_viewMode;

CPCLinkDriver g_pcLinkDriver;

CPCLinkDriver::CPCLinkDriver(DriverClock& clock) : InProgramDriver(clock) {}

bool CPCLinkDriver::Newer() const
{
  // The split lies between 99 and 100 and is evaluated anew at each call, so a changed model
  // number changes the item layouts at once. The model must therefore match the connected
  // controller.
  return g_controllerModel >= 100;
}

int32_t CPCLinkDriver::Initialize(WindowHandle mainWindow)
{
  // Touches no port: it resets state and keeps the window for the progress dialog, and the link is
  // opened later by the boot.
  ResetCommonState();
  reserved[0] = 0;
  window = mainWindow;
  return 1;
}

void CPCLinkDriver::Report(const std::string& text)
{
  // The text is recorded in either case; the message box depends on the setting passed to
  // BootController.
  linkReports.push_back(text);
  if (linkMessages) ShowWarning(nullptr, text.c_str());
}

// The wait between the slow polls: 100 ticks of the clock (a millisecond each).
void CPCLinkDriver::BusyWait()
{
  Clock().Sleep(kWaitRoundTicks);
}

bool CPCLinkDriver::PollLink(bool output, int polls)
{
  // Polls without sleeping and returns at the first ready status, so its duration depends on how
  // fast the port answers.
  for (int i = 0; i < polls; ++i)
    if ((output ? ReadLinkOutputStatus() : ReadLinkInputStatus()) & 1) return true;
  return false;
}

int32_t CPCLinkDriver::WaitLink(bool output)
{
  // A responsive link is served by the fast polls and never pays for a sleep. The slow rounds then
  // poll once per 100 ticks, and running out of them sets View for the later transfers.
  if (PollLink(output, kFastPolls)) return 1;
  for (int round = 0; round < kWaitRounds; ++round) {
    BusyWait();
    if (PollLink(output, 1)) return 1;
  }
  View() = 1;
  return 0;
}

int32_t CPCLinkDriver::WaitOutputReady()
{
  // With a fault already flagged this answers 1 at once without polling, whereas the input wait
  // answers 0. The result alone therefore does not mean ready, and WriteBytes tests View itself.
  return View().load() != 0 ? 1 : WaitLink(true);
}
int32_t CPCLinkDriver::WaitInputReady()
{
  return View().load() != 0 ? 0 : WaitLink(false);
}

int32_t CPCLinkDriver::WaitOutputReadySlow()
{
  // The boot's wait: 1000 fast polls, then 20 sleeps of 100 ticks, about two seconds, moving the
  // progress bar if there is one. It gives up far sooner than the normal wait.
  if (View().load() != 0) return 0;
  if (PollLink(true, 1000)) return 1;
  for (int round = 0; round < 20; ++round) {
    if (g_progressDlg.IsCreated()) g_progressDlg.StepIt();
    Clock().Sleep(100);
    if (PollLink(true, 1)) return 1;
  }
  View() = 1;
  return 0;
}

int32_t CPCLinkDriver::WaitInputReadyQuick()
{
  if (View().load() != 0) return 0;
  // Has no sleeping rounds, so a caller that expects a slow answer must sleep before it reads.
  if (PollLink(false, kFastPolls)) return 1;
  View() = 1;
  return 0;
}

int32_t CPCLinkDriver::WriteBytes(uint32_t value, int n, int32_t (CPCLinkDriver::*wait)())
{
  for (int i = 0; i < n; ++i) {
    (this->*wait)();
    // View is tested for each byte because the wait just before may have set it; the remaining
    // bytes are then skipped. The value 0x12345678 goes out as 78, 56, 34, 12. The return value is
    // the flag, so 0 means success.
    if (View().load() == 0) WriteLinkData(static_cast<int16_t>((value >> (8 * i)) & 0xFFu));
  }
  return View().load();
}

uint32_t CPCLinkDriver::ReadBytes(int n, int32_t (CPCLinkDriver::*wait)())
{
  // With a fault already flagged the item reads as 0 without touching the port. A fault may also
  // arise within the item, so the value counts only if View is still 0 afterwards. Bytes 34 and 12
  // combine to 0x1234.
  if (View().load() != 0) return 0;
  uint32_t value = 0;
  for (int i = 0; i < n; ++i) {
    (this->*wait)();
    value |= static_cast<uint32_t>(ReadLinkData() & 0xFFu) << (8 * i);
  }
  return value;
}

int32_t CPCLinkDriver::WriteByte(uint8_t v)
{
  return WriteBytes(v, 1, &CPCLinkDriver::WaitOutputReady);
}
int32_t CPCLinkDriver::WriteWord(uint16_t v)
{
  return WriteBytes(v, 2, &CPCLinkDriver::WaitOutputReady);
}
int32_t CPCLinkDriver::WriteLong(int32_t v)
{
  return WriteBytes(static_cast<uint32_t>(v), 4, &CPCLinkDriver::WaitOutputReady);
}
int32_t CPCLinkDriver::WriteFloat(float v)
{
  return WriteBytes(LinkFloatBits(v), 4, &CPCLinkDriver::WaitOutputReady);
}
int32_t CPCLinkDriver::WriteByteSlow(uint8_t v)
{
  return WriteBytes(v, 1, &CPCLinkDriver::WaitOutputReadySlow);
}
int32_t CPCLinkDriver::WriteWordSlow(uint16_t v)
{
  return WriteBytes(v, 2, &CPCLinkDriver::WaitOutputReadySlow);
}
int32_t CPCLinkDriver::WriteLongSlow(int32_t v)
{
  return WriteBytes(static_cast<uint32_t>(v), 4, &CPCLinkDriver::WaitOutputReadySlow);
}
uint8_t CPCLinkDriver::ReadByte()
{
  return static_cast<uint8_t>(ReadBytes(1, &CPCLinkDriver::WaitInputReady));
}
uint16_t CPCLinkDriver::ReadWord()
{
  return static_cast<uint16_t>(ReadBytes(2, &CPCLinkDriver::WaitInputReady));
}
int32_t CPCLinkDriver::ReadLong()
{
  return static_cast<int32_t>(ReadBytes(4, &CPCLinkDriver::WaitInputReady));
}
float CPCLinkDriver::ReadFloat()
{
  const uint32_t bits = ReadBytes(4, &CPCLinkDriver::WaitInputReady);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}
uint8_t CPCLinkDriver::ReadByteQuick()
{
  return static_cast<uint8_t>(ReadBytes(1, &CPCLinkDriver::WaitInputReadyQuick));
}
uint16_t CPCLinkDriver::ReadWordQuick()
{
  return static_cast<uint16_t>(ReadBytes(2, &CPCLinkDriver::WaitInputReadyQuick));
}

void CPCLinkDriver::ResetLink(uint8_t value)
{
  // The control port is left alone when there is no controller.
  if (!g_controllerAbsent.load()) WriteLinkControl(value);
}

// ---- Boot ---------------------------------------------------------------------------------------

int32_t CPCLinkDriver::Restart(bool flashBoot)
{
  if (flashBoot) {
    // The flash route uses fixed pauses of two seconds and one second between its three control
    // words, without moving the progress bar.
    WriteLinkControl(0x101);
    Clock().Sleep(2000);
    WriteLinkControl(0xF0F);
    Clock().Sleep(1000);
    WriteLinkControl(0xE0E);
  } else if (!Newer()) {
    WriteLinkControl(0);
    Clock().Sleep(5000);
    WriteLinkControl(0xF0F);
    Clock().Sleep(5000);
    WriteLinkControl(0xE0E);
  } else {
    WriteLinkControl(0x101);
    // Ten rounds of 100 ticks make one second per unit of restartHold, so a hold of 4 runs 40
    // rounds. A negative restartProgress keeps the bar still.
    for (int i = 0; i < 10 * restartHold; ++i) {
      if (restartProgress >= 0 && g_progressDlg.IsCreated()) g_progressDlg.StepIt();
      Clock().Sleep(100);
    }
    WriteLinkControl(0xF0F);
    Clock().Sleep(1000);
    WriteLinkControl(0xE0E);
    for (int i = 0; i < 20; ++i) {
      if (restartProgress >= 0 && g_progressDlg.IsCreated()) g_progressDlg.StepIt();
      Clock().Sleep(100);
    }
  }
  // Bytes left from before the reset are thrown away so that none is mistaken for a boot answer.
  // The limit of 100000 ends the loop if the status bit stays set.
  int drained = 0;
  while (ReadLinkInputStatus() & 1) {
    ReadLinkData();
    if (++drained >= 100000) {
      View() = 1;
      Report("INIT INPUT LINK FAULT");
      return 0;
    }
  }
  // The output side has to be ready at this moment; there is no further wait for it after the
  // pauses above.
  if (!(ReadLinkOutputStatus() & 1)) {
    View() = 1;
    Report("INIT OUTPUT LINK FAULT");
    return 0;
  }
  // A fault flagged before the call also fails the restart, which is why callers clear View first.
  if (View().load() != 0) {
    Report("LINK NOT WORKING");
    return 0;
  }
  return 1;
}

bool CPCLinkDriver::OpenLink(bool flashBoot)
{
  // Clears an earlier fault, so that the first boot bytes are not suppressed by it.
  View() = 0;
  shell().DrawTitleBitmap();
  if (g_controllerAbsent.load()) {
    View() = 1;
    return false;
  }
  // A device that is already open is reused, so repeated boots do not open it twice.
  if (!LinkDeviceOpen() && !OpenLinkDevice(0)) {
    // Saved at once, since building the message could overwrite errno.
    const int error = errno;
    ShowWarning(nullptr,
                FormatC(flashBoot ? "Unable to open WinRTdev0, error code %u" : "Unable open WinRTdev0, error code %u",
                        static_cast<unsigned>(error))
                    .c_str());
    View() = 1;
    return false;
  }
  return true;
}

int32_t CPCLinkDriver::BootController(int32_t, std::atomic<int32_t>* viewFlag, int32_t messages)
{
  linkMessages = messages;
  // The flag is switched before the boot begins, because both routes use View from their first
  // step. A null pointer keeps the flag in use so far.
  if (viewFlag) g_linkViewFlag = viewFlag;
  return g_controllerModel == 305 ? FlashBoot() : SoftBoot();
}

int32_t CPCLinkDriver::FlashBoot()
{
  if (!OpenLink(true)) return 0;
  // Up to four inquiries with three restarts between them: rounds 0 to 2 end in a restart, and a
  // failure in round 3 gives up.
  for (int restarts = 0;; ++restarts) {
    Report("INQUIRE BOOT sending ..");
    WriteByteSlow(0x33);
    if (View().load() != 0) Report("FAULT WHEN SENDING 1>INQUIRE BOOT (33h)<");
    // If the inquiry could not be sent, View is set and this returns 0 at once, so the failed send
    // leads into the fault branch below.
    const uint8_t answer = ReadByteQuick();
    if (View().load() != 0) {
      Report("FAULT TRYING TO RECEIVE RESPONSE TO >INQUIRE BOOT<");
    } else if (answer == 'x') {
      return 1;
    } else if (answer == 'S') {
      Report("OK RAZEV RECEIVED");
      break;
    } else if (answer == 'F') {
      int line = -1;
      // Takes the first of ten boot table lines that begins with 'A', the kind BootOnce also gives
      // to LoadBootFile.
      for (int i = 0; i < 10 && line < 0; ++i)
        if (!bootTable[i].empty() && bootTable[i][0] == 'A') line = i;
      if (line < 0) {
        ShowWarning(nullptr, "no bootfile for servo found");
        // Setting the flag makes the code after the loop report a failed boot, although the link
        // itself did not fail.
        View() = 1;
        break;
      }
      char c[4] = {};
      int number = 0;
      char file[256] = {};
      // The width of 255 leaves room for the terminating zero in the 256-byte buffer. The cleared
      // variables keep their zeros if the line has fewer fields.
      std::sscanf(bootTable[line].c_str(), "%c %c %c %c %d %255s", &c[0], &c[1], &c[2], &c[3], &number, file);
      Report(FormatC("OK RAZEV RECEIVED > need servocode: booting %s", file));
      LoadBootFile(file);
      break;
    } else {
      Report(FormatC("UNKNOWN BOOT RESPONSE FROM CONTROLLER %x", answer));
    }
    if (restarts == 3) {
      Report("BOOT TRANSFER DONE: boot fault");
      return 0;
    }
    // Must precede Restart, which fails whenever the flag is set.
    View() = 0;
    Report("RESTARTING CONTROLLER");
    if (!Restart(true)) return 0;
  }
  if (View().load() == 0) {
    if (Newer()) Report("BOOT TRANSFER DONE: RAZEV OK");
    return 1;
  }
  Report("BOOT TRANSFER DONE: fault in acq link");
  return 0;
}

int32_t CPCLinkDriver::SoftBoot()
{
  if (!OpenLink(false)) return 0;
  if (!g_progressDlg.IsCreated()) g_progressDlg.Create(window);
  g_progressDlg.ShowWindow(true);
  // The bar is set to one unit per step, and both the pauses in Restart and the slow output waits
  // advance it.
  g_progressDlg.SetStep(1);
  g_progressDlg.SetPos(0);
  g_progressDlg.SetRange(0, 260);
  g_progressDlg.SetWindowText("Searching for Controller ...");
  bool booted = false;
  WriteByteSlow(0x33);
  if (View().load() != 0) Report("FAULT WHEN SENDING 1>INQUIRE BOOT (33h)<");
  const uint8_t answer = ReadByteQuick();
  if (View().load() != 0) {
    Report("FAULT TRYING TO RECEIVE RESPONSE TO >INQUIRE BOOT<");
  } else if (answer == 'x') {
    // The answer 'x' needs no boot, so the dialog is hidden and nothing is loaded. The answer 'S'
    // also skips loading but passes through the closing steps below.
    g_progressDlg.ShowWindow(false);
    return 1;
  } else if (answer == 'S') {
    Report("OK RAZEV RECEIVED");
    booted = true;
  } else {
    Report(FormatC("UNKNOWN BOOT RESPONSE FROM CONTROLLER %x", answer));
  }
  // Three attempts at most, each beginning with a hold of four seconds on a newer model. BootOnce
  // clears View, so a failed inquiry does not spoil the first attempt.
  for (int attempt = 1; attempt <= 3 && !booted; ++attempt) booted = BootOnce(4, attempt) != 0;
  g_progressDlg.ShowWindow(false);
  shell().DrawTitleBitmap();
  if (!booted) {
    Report("BOOT TRANSFER DONE: boot fault");
    return 0;
  }
  if (View().load() != 0) {
    Report("BOOT TRANSFER DONE: fault in acq link");
    return 0;
  }
  if (Newer()) {
    Report("BOOT TRANSFER DONE: RAZEV OK");
    return 1;
  }
  WriteByteSlow(0x58);
  for (int i = 0; i < 5; ++i) {
    WriteByteSlow(27);
    // Cleared after each byte, so a timeout on one does not suppress the next; the flag is
    // therefore 0 when the final 34 goes out.
    View() = 0;
  }
  WriteByteSlow(34);
  // The older model answers with 27 once it is ready; a link that stops answering ends the
  // read after a bounded number of bytes.
  for (int i = 0; i < 100000; ++i) {
    const uint8_t b = ReadByteQuick();
    if (b == 27) return 1;
    if (View().load() != 0) return 0;
    // Other bytes are recorded and skipped, so output still in the link does not end the wait for
    // 27.
    Report(FormatC("%d", b));
  }
  return 0;
}

int32_t CPCLinkDriver::BootOnce(int32_t hold, int32_t progress)
{
  View() = 0;
  if (progress >= 0 && g_progressDlg.IsCreated()) g_progressDlg.SetWindowText("Resetting Controller ... ");
  // Stored in members because Restart reads them there for its pause length and its progress
  // steps; they must be set before the call.
  restartHold = hold;
  restartProgress = progress;
  if (!Restart(false)) return 0;
  if (g_progressDlg.IsCreated()) g_progressDlg.SetWindowText("Attempting to boot Controller ...");
  for (const std::string& line : bootTable) {
    if (View().load() != 0) break;
    // Empty lines and those beginning with ';' or '.' are not boot entries. The empty test comes
    // first, so the first character exists when it is looked at.
    if (line.empty() || line[0] == ';' || line[0] == '.') continue;
    char c[4] = {};
    int number = 0;
    char file[256] = {};
    // Four single characters, a number and a file name: "F 0 P 1 2 x.bin" gives F, 0, P, 1, then 2
    // and x.bin. The blanks in the format also accept fields written without spaces between them.
    std::sscanf(line.c_str(), "%c %c %c %c %d %255s", &c[0], &c[1], &c[2], &c[3], &number, file);
    // Only a loader or a processor boot is waited for; any other line is passed over at once.
    const bool loader = c[0] == 'A' || c[0] == 'D';
    if (!loader && !(c[0] == 'F' && c[1] == '0')) continue;
    // Two seconds pass before each load, which gives the stage loaded before time to start.
    Clock().Sleep(2000);
    const std::string path = ProgramFile("", file);
    if (loader) {
      const bool ok = c[0] == 'A' ? LoadBootFile(file) : LoadSecondBootFile(file);
      Report(FormatC(ok ? "BOOT ONCE loded ok: %s" : "Fault in BOOT ONCE: %s", file));
    } else {
      // A third character of 'P' or 'S' selects the DSP load, with the fourth taken as a digit:
      // '1' becomes link 1. Otherwise the fourth character is passed on as the raw marker, where
      // 'Y' leaves out the framing.
      const bool ok =
          (c[2] == 'P' || c[2] == 'S') ? DspBoot(path, number, c[2], c[3] - '0') : TransputerBoot(path, '0', c[3]);
      if (!ok) {
        Report(FormatC("BOOT FAULT: %s", file));
        break;
      }
    }
  }
  return View().load() == 0 ? 1 : 0;
}

namespace {
constexpr const char* kLoaderEof = "attempt to read past eof (loader loop), l= %i)";
constexpr const char* kProgramEof = "attempt to read past eof (program loop), l= %i)";
}  // namespace

bool CPCLinkDriver::SendBootWords(std::FILE* file, int32_t count, bool send, const char* eofText)
{
  // A count of zero or less sends nothing and succeeds. With send off, the words are read just to
  // move the file forward. The read is tested before sending, so a missing word never goes out as
  // 0.
  for (int32_t l = 0; l < count; ++l) {
    uint16_t w = 0;
    if (!ReadHexWord(file, w)) {
      Report(FormatC(eofText, l));
      return false;
    }
    if (send) WriteWordSlow(w);
  }
  return true;
}

FileCloser CPCLinkDriver::OpenBootFile(const std::string& name, const char* missingText)
{
  // The returned handle owns the file and closes it on leaving the caller's scope, early returns
  // included. The text needs exactly one %s, for the name.
  FileCloser file(std::fopen(ProgramFile("", name.c_str()).c_str(), "rb"), std::fclose);
  if (!file) ShowWarning(nullptr, FormatC(missingText, name.c_str()).c_str());
  return file;
}

bool CPCLinkDriver::LoadBootFile(const std::string& name)
{
  const FileCloser file = OpenBootFile(name, "the following file in BOOTTAB/DEF cant be opened: %s");
  if (!file) return false;
  const int32_t lines = CountLines(file.get());
  WriteByteSlow(24);
  WriteByteSlow(32);
  // A file shorter than the loader has no program: neither its code nor a count below zero goes
  // out, and the load fails.
  if (!SendBootWords(file.get(), 768, true, kLoaderEof)) return false;
  // The loader has already been sent when this is found out; the load still fails, because no
  // program follows it.
  if (lines == 768) {
    ShowWarning(nullptr, "no program to boot");
    return false;
  }
  WriteByteSlow(34);
  // The count covers the program words alone: a file of 1000 lines announces 232 after the 768
  // loader words.
  WriteLongSlow(lines - 768);
  // A program cut short is a failed load, whatever the link says.
  if (!SendBootWords(file.get(), lines - 768, true, kProgramEof)) return false;
  return View().load() == 0;
}

bool CPCLinkDriver::LoadSecondBootFile(const std::string& name)
{
  const FileCloser file = OpenBootFile(name, "the following file in BOOTTAB/DEF can not be opened: %s");
  if (!file) return false;
  const int32_t lines = CountLines(file.get());
  // These 768 words are read and not sent, so that the file stands at the program when sending
  // begins.
  if (!SendBootWords(file.get(), 768, false, kLoaderEof)) return false;
  // An exact 1536 lines leaves no program, yet the final 432 words are still sent, unlike in
  // LoadBootFile. With 2000 lines, 768 are skipped, 464 go as program and 432 follow.
  if (lines == 1536)
    ShowWarning(nullptr, "no program to boot");
  else if (!SendBootWords(file.get(), lines - 1536, true, kProgramEof))
    return false;
  if (!SendBootWords(file.get(), 432, true, kLoaderEof)) return false;
  return View().load() == 0;
}

bool CPCLinkDriver::TransputerBoot(const std::string& path, char link, char raw)
{
  Report(FormatC("BOOTING TRANSPUTER, FILE: %s", path.c_str()));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    Report(FormatC("BOOT: FILE NOT FOUND, FILE: %s", path.c_str()));
    return false;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
  // '0' is the one link identifier accepted, and BootOnce passes just that.
  if (link != '0') {
    Report("BOOT: UNSUPPORTED LINK ID");
    return false;
  }
  std::fseek(file, 0, SEEK_END);
  const long length = std::ftell(file);
  std::rewind(file);
  // A file not marked 'Y' is framed: 'L', '0', its length, the bytes, and a closing zero long. A
  // raw file goes as its bytes alone, so both ends of the frame depend on the same test.
  if (raw != 'Y') {
    WriteByteSlow('L');
    WriteByteSlow('0');
    WriteLongSlow(static_cast<int32_t>(length));
  }
  long sent = 0;
  int c;
  // View is tested before the next byte is taken from the file, so nothing more is read once the
  // link has failed.
  while (View().load() == 0 && (c = std::fgetc(file)) != EOF) {
    WriteByteSlow(static_cast<uint8_t>(c));
    ++sent;
  }
  if (raw != 'Y') WriteLongSlow(0);
  if (View().load() != 0) {
    Report("T LINK FAULT");
    return false;
  }
  // With the link still up, a shortfall means that reading the file stopped early.
  if (sent < length) {
    Report(FormatC("T #BYTES NOT TRANSFERRED: %d", static_cast<int>(length - sent)));
    return false;
  }
  return true;
}

bool CPCLinkDriver::DspBoot(const std::string& path, int32_t number, char kind, int32_t linkNumber)
{
  (void)number;
  Report(FormatC("BOOTING DSP, FILE: %s", path.c_str()));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    ShowWarning(nullptr, FormatC("BOOT: FILE NOT FOUND= %s", path.c_str()).c_str());
    return false;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
  int first = 0, second = 0;
  // The file opens with two decimal numbers that become header items. The blank and newline in the
  // format skip any run of white space, so the payload must begin with a byte that is not white
  // space.
  if (std::fscanf(file, "%d \n", &first) != 1 || std::fscanf(file, "%d \n", &second) != 1) {
    Report("DSP LINK FAULT");
    return false;
  }
  WriteByteSlow('D');
  WriteLongSlow(linkNumber);
  // Kind 'P' goes as 1, and 'S', the other kind BootOnce passes here, as 0.
  WriteByteSlow(kind == 'P' ? 1 : 0);
  WriteLongSlow(first);
  WriteLongSlow(second);
  int c;
  while (View().load() == 0 && (c = std::fgetc(file)) != EOF) WriteByteSlow(static_cast<uint8_t>(c));
  if (View().load() != 0) {
    Report("DSP LINK FAULT");
    return false;
  }
  return true;
}

uint16_t CPCLinkDriver::QueryFirmwareVersion()
{
  WriteByteSlow('1');
  if (View().load() != 0) return static_cast<uint16_t>(-1);
  // The quick read below polls without sleeping, so the time for the controller to answer has to
  // pass first. A failed send returns 0xFFFF; after a failed read, View tells that the result is
  // no version.
  Clock().Sleep(2000);
  return ReadWordQuick();
}

// ---- Flash --------------------------------------------------------------------------------------

void CPCLinkDriver::ProgramByte(uint32_t address, uint8_t byte)
{
  WriteByte(17);
  WriteByte('G');
  // Packs both into one long, the address in the upper 24 bits and the byte in the lowest 8:
  // address 0x20001 with 0xAB gives 0x020001AB. Addresses must stay below 0x1000000.
  WriteLong(static_cast<int32_t>(byte | address << 8));
}

void CPCLinkDriver::ProgramFlash(const char* primary, int32_t, const char* secondary, int32_t sector, const char*,
                                 int32_t)
{
  if (!g_progressDlg.IsCreated()) g_progressDlg.Create(window);
  g_progressDlg.ShowWindow(true);
  g_progressDlg.SetPos(0);
  g_progressDlg.SetStep(1);
  // The three block commands in WriteFlash take 60 of these steps; the primary file adds one per
  // 1024 bytes.
  g_progressDlg.SetRange(0, 220);
  g_progressDlg.SetStatusText(FormatC("sector address for %s is %x", primary ? primary : "", sector).c_str());
  g_progressDlg.SetWindowText("Programming FLASH EPROM ... Please Wait !");
  WriteFlash(primary, 0, secondary, sector, nullptr, 0);
  Clock().Sleep(2000);
  g_progressDlg.ShowWindow(false);
}

int32_t CPCLinkDriver::WriteFlash(const char* primary, int32_t, const char* secondary, int32_t sector, const char*,
                                  int32_t)
{
  const std::string primaryName = primary ? primary : "";
  std::FILE* file = primaryName.empty() ? nullptr : std::fopen(ProgramFile("", primaryName.c_str()).c_str(), "rb");
  // An empty name and a file that cannot be opened are handled alike, before any command touches
  // the flash.
  if (!file) {
    ShowWarning(nullptr, FormatC("BOOT: FILE NOT FOUND, FILE: %s", primaryName.c_str()).c_str());
    return 0;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
  const uint32_t base = static_cast<uint32_t>(sector) * 0x10000u;
  // For sector 2 the addresses are 0x20000, 0x30000 and 0x40000; the last is fixed and holds the
  // secondary file. Ten pauses of a second follow each command, about 30 seconds in total, before
  // programming begins.
  for (uint32_t address : {base, base + 0x10000u, 0x40000u}) {
    WriteByte(17);
    WriteByte('F');
    WriteLong(static_cast<int32_t>(address));
    for (int i = 0; i < 10; ++i) {
      g_progressDlg.StepIt();
      g_progressDlg.StepIt();
      Clock().Sleep(1000);
    }
  }
  uint32_t address = base;
  for (;;) {
    uint8_t pair[2];
    const size_t got = std::fread(pair, 1, 2, file);
    if (got == 2) {
      // The bytes of each pair are swapped: 12 34 in the file puts 34 at the address and 12 after
      // it. A single byte left at the end goes to its address unswapped.
      ProgramByte(address, pair[1]);
      ProgramByte(address + 1, pair[0]);
    } else if (got == 1) {
      ProgramByte(address, pair[0]);
    }
    // A pair the link stopped in is not programmed: it counts with the bytes left over.
    if (View().load() != 0) break;
    address += static_cast<uint32_t>(got);
    if (got < 2) break;
    if (address % 1024 == 0) g_progressDlg.StepIt();
  }
  if (View().load() != 0) {
    std::fseek(file, 0, SEEK_END);
    // The address moves on only after a pair went through, so address - base is the number of
    // bytes programmed: a 100-byte file stopped in the pair at 40 reports 60 left.
    const long left = std::ftell(file) - static_cast<long>(address - base);
    ShowWarning(nullptr, FormatC("T #BYTES NOT TRANSFERRED: %d", static_cast<int>(left)).c_str());
    return 0;
  }
  const std::string secondaryName = secondary ? secondary : "";
  std::FILE* second =
      secondaryName.empty() ? nullptr : std::fopen(ProgramFile("", secondaryName.c_str()).c_str(), "rb");
  if (!second) {
    ShowWarning(nullptr, FormatC("FLASH program: file %s not found", secondaryName.c_str()).c_str());
    return 0;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closeSecond(second, std::fclose);
  const int32_t lines = CountLines(second);
  // The word count goes first, in four bytes from 0x40000 with the lowest leading: 1000 lines give
  // E8, 03, 00, 00. The words themselves therefore start at 0x40004.
  for (int k = 0; k < 4; ++k) ProgramByte(0x40000u + k, static_cast<uint8_t>(lines >> (8 * k)));
  address = 0x40004u;
  for (int32_t l = 0; l < lines; ++l) {
    uint16_t w = 0;
    if (!ReadHexWord(second, w)) {
      ShowWarning(nullptr, "FLASH: attempting to read past eof");
      return 0;
    }
    // The low byte takes the lower address, so the word 0x1234 is stored as 34, 12.
    ProgramByte(address++, static_cast<uint8_t>(w & 0xFFu));
    ProgramByte(address++, static_cast<uint8_t>(w >> 8));
  }
  // For sector 2 the last four bytes below 0x40000 are set to 0x12. This comes after both files,
  // so it is the final write to those addresses.
  if (sector == 2)
    for (uint32_t a = 0x3FFFCu; a <= 0x3FFFFu; ++a) ProgramByte(a, 0x12);
  Clock().Sleep(1000);
  return 1;
}

}  // namespace quorra
