#pragma once
// The controller interface: every part of the program reaches the microscope controller through
// g_controller. The slot order of the 58 operations is fixed; the base bodies do nothing, so the
// no-controller object is simply an instance of this class.
#include <atomic>
#include <cstdint>

#include "platform/window_handle.h"

namespace quorra {

struct SpectroscopySweepDefinition;

class CControllerBase {
 public:
  CControllerBase() = default;
  CControllerBase(const CControllerBase&) = delete;
  CControllerBase& operator=(const CControllerBase&) = delete;

  virtual int32_t Initialize(WindowHandle mainWindow);                                 // 0
  virtual void SendInitCommand();                                                      // 1
  virtual uint16_t ReadWordQuick();                                                    // 2
  virtual uint8_t ReadByteQuick();                                                     // 3
  virtual int32_t WriteLongSlow(int32_t value);                                        // 4
  virtual int32_t WriteWordSlow(uint16_t value);                                       // 5
  virtual int32_t WriteByteSlow(uint8_t value);                                        // 6
  virtual int32_t WaitOutputReady();                                                   // 7
  virtual int32_t WriteByte(uint8_t value);                                            // 8
  virtual int32_t WaitInputReady();                                                    // 9
  virtual int32_t WaitOutputReadySlow();                                               // 10
  virtual int32_t WaitInputReadyQuick();                                               // 11
  virtual int32_t WriteWord(uint16_t value);                                           // 12
  virtual int32_t WriteLong(int32_t value);                                            // 13
  virtual int32_t WriteFloat(float value);                                             // 14
  virtual uint8_t ReadByte();                                                          // 15
  virtual uint16_t ReadWord();                                                         // 16
  virtual int32_t ReadLong();                                                          // 17
  virtual float ReadFloat();                                                           // 18
  virtual int32_t BootController(int32_t a, std::atomic<int32_t>* b, int32_t c);       // 19
  virtual int32_t BootOnce(int32_t a, int32_t b);                                      // 20
  virtual void SendDSPCommand(const char* text);                                       // 21
  virtual void ProcessReplies();                                                       // 22
  virtual void ResetLink(uint8_t value);                                               // 23
  virtual void PositionTip(int32_t x, int32_t y, int32_t mode);                        // 24
  virtual void ArrangeBuffers();                                                       // 25
  virtual void SetRelay(int32_t state);                                                // 26
  virtual void DefineSetpoint(int32_t buffer, float setpoint);                         // 27
  virtual void DefineTipPositions();                                                   // 28
  virtual void SetDac(int32_t output, float value);                                    // 29
  virtual void DefineDataSources();                                                    // 30
  virtual void DefineTest(int32_t test);                                               // 31
  virtual void SendBufferParameters(int32_t buffer);                                   // 32
  virtual void DefineApproach(int32_t direction, int32_t command);                     // 33
  virtual void DefineNewScanArea(int32_t buffer, float a, float b, float c, float d);  // 34
  virtual void DefineScan(int32_t command);                                            // 35
  virtual void DefineBoolParameter(int32_t id, int32_t value);                         // 36
  virtual void DefineFloatParameter(int32_t buffer, int32_t letter, float value);      // 37
  virtual void EnableData();                                                           // 38
  virtual void DisableData();                                                          // 39
  virtual void DefineSlowSpectroscopy(const SpectroscopySweepDefinition* definition);  // 40
  virtual void DefineSpectroscopy(const SpectroscopySweepDefinition* definition);      // 41
  virtual void CenterZ(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f,
                       int32_t g);                                                     // 42
  virtual void ApplyPulse(int32_t output, float duration, float amplitude, float dz);  // 43
  virtual void ApplyZPulse(float duration, float dz);                                  // 44
  virtual void ApplyTipPulse(float duration, float amplitude);                         // 45
  // The flash files by name (below the program folder), each with its sector.
  virtual void ProgramFlash(const char* primary, int32_t primarySector, const char* secondary, int32_t secondarySector,
                            const char* tertiary,
                            int32_t tertiarySector);  // 46
  virtual int32_t WriteFlash(const char* primary, int32_t primarySector, const char* secondary, int32_t secondarySector,
                             const char* tertiary,
                             int32_t tertiarySector);             // 47
  virtual void Close();                                           // 48
  virtual int32_t Connect();                                      // 49
  virtual uint16_t QueryFirmwareVersion();                        // 50
  virtual int32_t QueryMaster(void* moduleTable);                 // 51
  virtual int32_t StartFirmware();                                // 52
  virtual int32_t EraseFlash(int32_t module);                     // 53
  virtual int32_t UploadFlash(int32_t module, const char* path);  // 54
  virtual int32_t UpdateUsbFirmware(const char* path);            // 55
  virtual void SendCommand47(int32_t a, int32_t b, int32_t c);    // 56
  virtual void Standby();                                         // 57

  virtual ~CControllerBase() = default;
};

class CLibController;

// The current controller: the no-controller object until start-up makes the library-backed
// controller current, once, before the worker thread is started (so a plain pointer is safe).
extern CControllerBase* g_controller;
extern CControllerBase g_nullController;

// Controller flags. The pump sets g_viewMode from the worker thread while the UI thread tests
// it, so the two flags that cross threads are atomics.
extern std::atomic<int32_t> g_viewMode;          // 1 VIEW (no traffic), 0 online
extern std::atomic<int32_t> g_controllerAbsent;  // 1 the program runs without a controller
extern int32_t g_interfaceType;                  // 1 FireWire, 2 PC-link, 3 USB, 4 simulation, 99 none
extern int32_t g_controllerModel;                // 300, 305 (200 an older model)

// Back to the state before start-up (tests start from here).
void ResetControllerFlags();

}  // namespace quorra
