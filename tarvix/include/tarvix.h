/* tarvix: the controller library's exported interface.
 *
 * A caller loads libtarvix.so at run time and takes the 28 functions below by name. Every record is
 * passed by value as a run of 32-bit words; word order and word count are part of the binary
 * interface, so each record carries static assertions on its size and on the offsets callers rely on.
 * Failures are negative TControllerError codes; 0 is success. */
#ifndef TARVIX_TARVIX_H
#define TARVIX_TARVIX_H

#include <stddef.h>
#include <stdint.h>

#if defined(TARVIX_BUILDING)
#define TARVIX_API __attribute__((visibility("default")))
#else
#define TARVIX_API
#endif

#ifdef __cplusplus
#define TARVIX_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
extern "C" {
#else
#define TARVIX_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* The version word LibraryVersion returns: 5.3.13. */
#define TARVIX_LIBRARY_VERSION 0x0005030D

/* ---- Codes ------------------------------------------------------------------------------------ */

/* Kind of controller connection (argument of Open). */
typedef int32_t TController;
enum {
  ctPCLinkSoftBoot = 1,  /* PC-link card, DSP programs loaded from the loader files */
  ctPCLinkFlashBoot = 2, /* PC-link card, program started from flash, flash updated on a new version */
  ctUsb = 3,             /* USB controller, module firmware checked and updated */
  ctDemo = 4             /* simulated controller inside the library */
};

/* Status codes. 0 is success; a positive status is a system error code of a USB request or
 * transfer, passed on unchanged. */
typedef int32_t TControllerError;
enum {
  ceOK = 0,
  ceBadValue = -2,           /* kind, parameter id or scan command outside the defined values */
  ceNotOpen = -3,            /* nothing open; DAC, line or input id out of range; no USB controller */
  ceRange = -4,              /* value out of range; link I/O failure or time-out */
  ceBusy = -5,               /* a scan is running; time-out waiting for the controller */
  ceFirmwareMissing = -6,    /* a firmware file is missing */
  cePathTooLong = -7,        /* firmware folder too long; out of memory */
  ceUsbFirmwareWritten = -8, /* USB interface firmware written: switch the controller off and on */
  ceNoDriverDevice = -9,     /* the PC-link card's driver device cannot be opened */
  ceBootHandshake = -10,     /* PC-link boot handshake failed */
  ceFlashImageShort = -11,   /* flash image file not read to its end */
  ceSlaveLoaderShort = -12,  /* slave loader file shorter at the second reading */
  ceUnknownReply = -13,      /* a reply with a code outside the reply table arrived */
  ceNoProgress = -14,        /* USB transport created without progress callbacks */
  ceUsbFileSeek = -15,       /* USB interface firmware file cannot be positioned */
  ceUsbFileTooLarge = -16,   /* USB interface firmware file larger than 1,792 bytes */
  ceUsbProduct = -17,        /* USB product identifier not handled */
  ceUsbFileVersion = -18,    /* version word of the USB interface firmware file unreadable */
  ceUserDataRange = -19,     /* user-data range beyond 256 bytes */
  ceUsbWriteNothing = -20,   /* a USB write transferred nothing */
  ceUsbEepromWrite = -21     /* the USB interface chip refused an EEPROM byte */
};

/* First word of every reply. */
typedef int32_t TResponseCode;
enum {
  rcNone = 0,
  rcSlowPlot = 24,
  rcFastPlot = 26,
  rcScanInProgress = 35,
  rcScanLine = 38,
  rcMeter = 39,
  rcHardwareInfo = 47,
  rcScanPrepared = 64,
  rcEndOfScan = 65,
  rcFrameCompleted = 66,
  rcCustomAnswer = 160,
  rcModuleTable = 162,
  rcModuleTableSize = 163,
  rcDebugText = 256
};

/* First word of every host command; the code fixes the command's length. */
typedef int32_t TCommandCode;
enum {
  ccFlashErase = 1,
  ccFlashUpload = 2,
  ccFlashRun = 3,
  ccModuleQuery = 4,
  ccApproach = 18,
  ccTest = 21,
  ccTipPositions = 29,
  ccScanArea = 31,
  ccTipMove = 33,
  ccHighVoltage = 35,
  ccBufferInputs = 38,
  ccBufferDirections = 39,
  ccBufferParameters1 = 43,
  ccBufferParameters2 = 45,
  ccCenterZ = 48,
  ccResolution = 50,
  ccCustomPlotParameter = 161,
  ccCustomPlotSegment = 162,
  ccCustomScanParameter = 163,
  ccCustomScanBuffer = 164,
  ccStandby = 240,
  ccActivate = 256,
  ccSuspend = 257,
  ccScan = 512,
  ccScanParameter = 513,
  ccScanAngle = 514,
  ccServoParameter = 768,
  ccFastPlot = 1280,
  ccSlowPlot = 1281,
  ccChangeDac = 1536,
  ccPulse = 1537,
  ccDigitalLine = 1538,
  ccCalibrateOutput = 1792,
  ccCalibrateInput = 1793
};

/* Scan command of acq_def_scan. */
typedef int32_t TScanCommand;
enum {
  scKeepState = -1, /* passed on without a change of the scan state */
  scStop = 0,
  scStart = 1,
  scContinue = 2,
  scPrepare = 3
};

/* The caller's historic source and channel codes; the library translates them into controller ids. */
typedef int32_t TImageMode;
typedef int32_t TChannelIn;
typedef int32_t TChannelOut;
typedef int32_t TOutputID;

/* ---- Records ---------------------------------------------------------------------------------- */

/* Progress callbacks used on the calling thread while Open connects and boots. */
typedef struct TConnectProgress {
  void (*SetRange)(int32_t low, int32_t high);
  void (*SetStep)(int32_t step);
  void (*SetPos)(int32_t pos);
  void (*StepIt)(int32_t amount);
  void (*SetText)(char* text);
} TConnectProgress;
TARVIX_STATIC_ASSERT(sizeof(TConnectProgress) == 5 * sizeof(void (*)(void)), "TConnectProgress: five callbacks");

/* Tip-approach settings (16 words). The library sends words 0-4, 6, 7, 8, 12, 14 and 15. */
typedef struct TApproachDefinition {
  float motorType;      /* 0 */
  float speed;          /* 1 */
  float coarseStep;     /* 2 */
  float motor;          /* 3 */
  float deflectionGain; /* 4 */
  float word5;          /* 5, not read */
  float acMode;         /* 6, non-zero selects the amplitude set-point */
  float advanceSteps;   /* 7 */
  float retractSteps;   /* 8 */
  float word9;          /* 9-11, not read */
  float word10;
  float word11;
  float range;     /* 12, non-zero means incremental */
  float word13;    /* 13, not read */
  int32_t move;    /* 14, 0 move, else approach */
  int32_t command; /* 15, '0' stop, '1' advance, '2' retract, 'E' single step, 'V' reset */
} TApproachDefinition;
TARVIX_STATIC_ASSERT(sizeof(TApproachDefinition) == 16 * 4, "TApproachDefinition: 16 words");
TARVIX_STATIC_ASSERT(offsetof(TApproachDefinition, acMode) == 6 * 4, "TApproachDefinition word 6");
TARVIX_STATIC_ASSERT(offsetof(TApproachDefinition, range) == 12 * 4, "TApproachDefinition word 12");
TARVIX_STATIC_ASSERT(offsetof(TApproachDefinition, command) == 15 * 4, "TApproachDefinition word 15");

/* Scan parameters and calibrations of the current buffer group (40 words). */
typedef struct TBufferParamsDefinition {
  int32_t word0;   /* 0, not read */
  float xVToAngs0; /* 1-6 scanner calibration */
  float xVToAngs1;
  float yVToAngs0;
  float yVToAngs1;
  float maxXVolt;
  float maxYVolt;
  float maxZVolt;       /* 7 maximum Z voltage */
  float word8;          /* 8, not read */
  float conversCoeff;   /* 9 */
  float servoSense;     /* 10 servo sign */
  float word11;         /* 11, not read */
  float biasOffset;     /* 12 sample-bias output offset in volts */
  float biasGain;       /* 13 sample-bias output gain */
  float word14;         /* 14 */
  float biasMaxVoltage; /* 15 maximum sample-bias voltage */
  float marginX;        /* 16, 17 margins in percent */
  float marginY;
  int32_t mode;    /* 18 microscope mode letter 'S', 'A' or 'M' */
  float stopLevel; /* 19 approach stop level */
  float word20;    /* 20-22, not read */
  int32_t word21;
  int32_t word22;
  float zSlopeX; /* 23, 24 */
  float zSlopeY;
  int32_t rampDac;            /* 25 ramp DAC flag */
  int32_t word26;             /* 26, not read */
  int32_t scopeDivision;      /* 27 */
  float refDacOffset;         /* 28 DAC 2 offset in 20-bit DAC units */
  float refDacGain;           /* 29 */
  float inputCalibration[10]; /* 30-39 offset (16-bit units) and gain of inputs 3, 5, 4, 6, 2 */
} TBufferParamsDefinition;
TARVIX_STATIC_ASSERT(sizeof(TBufferParamsDefinition) == 40 * 4, "TBufferParamsDefinition: 40 words");
TARVIX_STATIC_ASSERT(offsetof(TBufferParamsDefinition, maxZVolt) == 7 * 4, "TBufferParamsDefinition word 7");
TARVIX_STATIC_ASSERT(offsetof(TBufferParamsDefinition, biasOffset) == 12 * 4, "TBufferParamsDefinition word 12");
TARVIX_STATIC_ASSERT(offsetof(TBufferParamsDefinition, biasMaxVoltage) == 15 * 4, "TBufferParamsDefinition word 15");
TARVIX_STATIC_ASSERT(offsetof(TBufferParamsDefinition, mode) == 18 * 4, "TBufferParamsDefinition word 18");
TARVIX_STATIC_ASSERT(offsetof(TBufferParamsDefinition, scopeDivision) == 27 * 4, "TBufferParamsDefinition word 27");
TARVIX_STATIC_ASSERT(offsetof(TBufferParamsDefinition, refDacOffset) == 28 * 4, "TBufferParamsDefinition word 28");
TARVIX_STATIC_ASSERT(offsetof(TBufferParamsDefinition, inputCalibration) == 30 * 4, "TBufferParamsDefinition word 30");

/* Data-source list of the 30 live image buffers (120 words; the library reads the first 60). */
typedef struct TDSListDefinition {
  TImageMode imageMode[30]; /* 0-29, -1: no buffer */
  int32_t direction[30];    /* 30-59, fast-line acquire direction */
  float modulation[30];     /* 60-89, not read */
  float modulationHigh[30]; /* 90-119, not read */
} TDSListDefinition;
TARVIX_STATIC_ASSERT(sizeof(TDSListDefinition) == 120 * 4, "TDSListDefinition: 120 words");
TARVIX_STATIC_ASSERT(offsetof(TDSListDefinition, direction) == 30 * 4, "TDSListDefinition word 30");

/* One fast spectroscopy sweep (20 words). */
typedef struct TFastPlotDefinition {
  int32_t command;      /* 0: 0 stop, 1 start */
  TChannelIn input;     /* 1 measured input */
  TChannelOut output;   /* 2 swept output */
  int32_t reverse;      /* 3 non-zero swaps start and end */
  TChannelIn auxInput1; /* 4 */
  int32_t mode;         /* 5: 1 Z sweep, 5 Z sweep in closed loop, else an output sweep */
  int32_t word6;        /* 6, 7 passed through */
  int32_t word7;
  int32_t word8;      /* 8, not read */
  int32_t word9;      /* 9 passed through */
  int32_t points;     /* 10 points per sweep */
  float start;        /* 11 */
  float end;          /* 12 */
  int32_t multiplier; /* 13 */
  int32_t word14;     /* 14-18 passed through */
  int32_t word15;
  int32_t word16;
  int32_t word17;
  int32_t word18;
  TChannelIn auxInput2; /* 19 */
} TFastPlotDefinition;
TARVIX_STATIC_ASSERT(sizeof(TFastPlotDefinition) == 20 * 4, "TFastPlotDefinition: 20 words");
TARVIX_STATIC_ASSERT(offsetof(TFastPlotDefinition, points) == 10 * 4, "TFastPlotDefinition word 10");
TARVIX_STATIC_ASSERT(offsetof(TFastPlotDefinition, start) == 11 * 4, "TFastPlotDefinition word 11");
TARVIX_STATIC_ASSERT(offsetof(TFastPlotDefinition, auxInput2) == 19 * 4, "TFastPlotDefinition word 19");

/* One slow spectroscopy sweep (12 words). */
typedef struct TSlowPlotDefinition {
  int32_t command;     /* 0 */
  TChannelOut output1; /* 1, 2 */
  TChannelOut output2;
  TChannelIn input1; /* 3, 4 */
  TChannelIn input2;
  float word5; /* 5-11 passed through */
  float word6;
  float word7;
  float word8;
  float word9;
  int32_t word10;
  int32_t word11;
} TSlowPlotDefinition;
TARVIX_STATIC_ASSERT(sizeof(TSlowPlotDefinition) == 12 * 4, "TSlowPlotDefinition: 12 words");
TARVIX_STATIC_ASSERT(offsetof(TSlowPlotDefinition, word5) == 5 * 4, "TSlowPlotDefinition word 5");

/* A tip or Z pulse (5 words). */
typedef struct TPulseTipDefinition {
  float amplitude; /* volts */
  int32_t duration;
  float level; /* second level */
  TOutputID output;
  uint8_t useLevel; /* non-zero: the second level is used */
  uint8_t unused[3];
} TPulseTipDefinition;
TARVIX_STATIC_ASSERT(sizeof(TPulseTipDefinition) == 5 * 4, "TPulseTipDefinition: 5 words");
TARVIX_STATIC_ASSERT(offsetof(TPulseTipDefinition, useLevel) == 4 * 4, "TPulseTipDefinition word 4");

/* One tip position, x in the low half. acq_def_tippositions always reads 26. */
typedef struct TPoint {
  int16_t x;
  int16_t y;
} TPoint;
TARVIX_STATIC_ASSERT(sizeof(TPoint) == 4, "TPoint: one word");

/* The 27 meter words of reply 39: 16 ints, a float, 4 ints, 2 floats, 4 ints. */
typedef struct TMeter {
  int32_t ints1[16];
  float float16;
  int32_t ints2[4];
  float floats21[2];
  int32_t ints3[4];
} TMeter;
TARVIX_STATIC_ASSERT(sizeof(TMeter) == 27 * 4, "TMeter: 27 words");

/* The decoded reply process_io returns: static storage of the library, valid until the next call. */
typedef struct TControllerResponse {
  int32_t status;         /* every call: controller status (0 = healthy) */
  TResponseCode type;     /* every call: reply decoded by this call, 0 when none */
  int32_t slowPlot[6];    /* 24 */
  int32_t fastPlotSource; /* 26 */
  int32_t fastPlotCount;
  int32_t fastPlotTipX;
  int32_t fastPlotTipY;
  int32_t fastPlotData[2048];
  int32_t scanInProgress; /* 35 */
  int32_t lineBuffer;     /* 38 */
  int32_t lineIndex;
  int32_t lineCount;
  uint16_t lineData[1024];
  TMeter meter; /* 39 */
  int16_t scope[50];
  float hardwareFrequency; /* 47 */
  int32_t hardwareFlags;
  int32_t scanPrepared; /* 64 */
  int32_t endOfScan;    /* 65 */
  int32_t customKind;   /* 160, always 8 */
  int32_t customLength; /* 160, bytes, a multiple of 4 */
  char customText[480]; /* 160 */
} TControllerResponse;
TARVIX_STATIC_ASSERT(offsetof(TControllerResponse, slowPlot) == 2 * 4, "TControllerResponse.slowPlot");
TARVIX_STATIC_ASSERT(offsetof(TControllerResponse, fastPlotSource) == 8 * 4, "TControllerResponse.fastPlotSource");
TARVIX_STATIC_ASSERT(offsetof(TControllerResponse, fastPlotData) == 12 * 4, "TControllerResponse.fastPlotData");
TARVIX_STATIC_ASSERT(offsetof(TControllerResponse, scanInProgress) == 2060 * 4, "TControllerResponse.scanInProgress");
TARVIX_STATIC_ASSERT(offsetof(TControllerResponse, lineBuffer) == 2061 * 4, "TControllerResponse.lineBuffer");
TARVIX_STATIC_ASSERT(offsetof(TControllerResponse, lineData) == 2064 * 4, "TControllerResponse.lineData");
TARVIX_STATIC_ASSERT(offsetof(TControllerResponse, meter) == 2576 * 4, "TControllerResponse.meter");
TARVIX_STATIC_ASSERT(offsetof(TControllerResponse, scope) == 2603 * 4, "TControllerResponse.scope");
TARVIX_STATIC_ASSERT(offsetof(TControllerResponse, hardwareFrequency) == 2628 * 4,
                     "TControllerResponse.hardwareFrequency");
TARVIX_STATIC_ASSERT(offsetof(TControllerResponse, scanPrepared) == 2630 * 4, "TControllerResponse.scanPrepared");
TARVIX_STATIC_ASSERT(offsetof(TControllerResponse, customKind) == 2632 * 4, "TControllerResponse.customKind");
TARVIX_STATIC_ASSERT(offsetof(TControllerResponse, customText) == 2634 * 4, "TControllerResponse.customText");
TARVIX_STATIC_ASSERT(sizeof(TControllerResponse) == 2754 * 4, "TControllerResponse: 2,754 words");

/* ---- The 28 exports, in export order ---------------------------------------------------------- */

TARVIX_API int32_t LibraryVersion(void);
TARVIX_API int32_t Open(TController kind);
TARVIX_API int32_t Close(void);
TARVIX_API int32_t SetFirmwarePath(char* folder);
TARVIX_API void SetConnectProgress(TConnectProgress callbacks);
TARVIX_API void acq_def_bool_single_par(int32_t id, int32_t value);
TARVIX_API int32_t acq_def_single_par_float(char letter, float value);
TARVIX_API void acq_def_single_par_int(char letter, int32_t value);
TARVIX_API int32_t acq_def_scan(TScanCommand command, float xRunIn, float yRunIn);
TARVIX_API void acq_def_new_scan_area(float a, float b, float c, float d);
TARVIX_API void acq_def_iw(TApproachDefinition definition);
TARVIX_API void acq_send_parameter(TBufferParamsDefinition definition);
TARVIX_API void acq_calibrate(int32_t channel, float offsetVolts, float gain);
TARVIX_API void acq_def_test(char mode);
TARVIX_API void acq_def_ds_list(TDSListDefinition list);
TARVIX_API void center_z(int32_t a, int32_t b);
TARVIX_API void define_spectr_scan(TFastPlotDefinition definition);
TARVIX_API void define_slow_spectroscopy_scan(TSlowPlotDefinition definition);
TARVIX_API int32_t acq_set_dac(char output, float value);
TARVIX_API void acq_def_tippositions(TPoint* points);
TARVIX_API int32_t def_pulse(TPulseTipDefinition definition);
TARVIX_API void acq_relay(int32_t state);
TARVIX_API int32_t acq_arrange_buffers(int32_t pixels);
TARVIX_API void acq_position_tip(int32_t x, int32_t y, int32_t mode);
TARVIX_API void acq_disable_data(void);
TARVIX_API void acq_enable_data(void);
TARVIX_API void acq_send_DSP_command(const char* text);
TARVIX_API TControllerResponse* process_io(void);

#ifdef __cplusplus
}
#endif

#endif /* TARVIX_TARVIX_H */
