/* VYKDRV32: the driver library's C interface.
 *
 * Usable from C and C++. Every function may be called from any thread; the driver
 * serialises its state internally. Results are the short DriverReturnCode values below.
 * Records keep their documented field order and widths, except that pointers are native
 * and window handles are 32-bit ids of platform/win. */
#ifndef VYKDRV32_H
#define VYKDRV32_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define VYK_EXTERN_C extern "C"
#else
#define VYK_EXTERN_C
#endif

/* Every exported function of the library is declared with VYK_API. */
#define VYK_API VYK_EXTERN_C __attribute__((visibility("default")))

/* DriverReturnCode */
#define VYK_SUCCESS 0
#define VYK_HARDWARE_TIMEOUT 2
#define VYK_BUSY 3
#define VYK_ABORTED 4
#define VYK_NO_BUFFER_OR_RECORD 5
#define VYK_MISSING_ARGUMENT 6
#define VYK_DECLINED 7
#define VYK_NOT_INITIALISED 8
#define VYK_STATUS_XANDEL_NOT_OPENED 10
#define VYK_STATUS_PAVIK_NOT_OPENED 11
#define VYK_STATUS_BRONTELUSB_NOT_OPENED 12
#define VYK_STATUS_SOLVI_NOT_OPENED 13
#define VYK_INTERRUPT_NOT_INSTALLED 999

/* DriverMessage: window messages posted to the record's window. */
#define VYK_MSG_STATUS 0x464        /* wParam 0, lParam the record */
#define VYK_MSG_BUFFER_FULL 0x465   /* wParam channel, lParam the record */
#define VYK_MSG_TIMEOUT 0x466       /* wParam channel (0 from the watchdog) */
#define VYK_MSG_OVERRUN 0x467       /* wParam channel */
#define VYK_MSG_ABORTED 0x468       /* wParam channel */
#define VYK_MSG_DATA_VALIDITY 0x4C8 /* wParam 0 valid again, 1 invalid */

/* ChannelBufferState */
#define VYK_BUFFER_EMPTY 1
#define VYK_BUFFER_FULL 3
#define VYK_BUFFER_NOT_IN_USE 4
#define VYK_BUFFER_ABORTED 6

/* RegistrationRecord flags */
#define VYK_FLAG_SINGLE_QUEUED 0x1
#define VYK_FLAG_CONTINUOUS_QUEUED 0x2
#define VYK_FLAG_STATUS_MESSAGES 0x4

/* SpectrometerType */
#define VYK_SPEC_GAVREL 0
#define VYK_SPEC_ISTRELBT 256
#define VYK_SPEC_ISTREL 512
#define VYK_SPEC_LEMMIK 768
#define VYK_SPEC_WESSOR 1024
#define VYK_SPEC_VELKO 1280
#define VYK_SPEC_JOLVAR 1536
#define VYK_SPEC_ULMAR 1792
#define VYK_SPEC_PELLAR 0xFD00

/* AdcType */
#define VYK_ADC_DOVRIN 0
#define VYK_ADC_DAQ700 1
#define VYK_ADC_BRONTEL 2
#define VYK_ADC_PAVIK 4
#define VYK_ADC_CADRELPCI 6
#define VYK_ADC_BRONTELUSB 7
#define VYK_ADC_SERIAL 8
#define VYK_ADC_SOLVI 9
#define VYK_ADC_FORNICPC104 10
#define VYK_ADC_XANDEL 11
#define VYK_ADC_TREVAN 12
#define VYK_ADC_SOLVIPLUS 13
#define VYK_ADC_ULMARADC 14
#define VYK_ADC_PAVIKPLUS 15
#define VYK_ADC_QUARN 16
#define VYK_ADC_PELLAR 253
#define VYK_ADC_NONE 255

#define VYK_CHANNELS 8

/* The per-client acquisition record. The client fills it and lends the driver its eight
 * channel buffers (at least 2048 floats each, and at least the hardware's pixel count). */
typedef struct RegistrationRecord
{
    int16_t size; /* written by the client; not checked */
    int16_t reserved;
    int16_t command; /* VYK_ParamSet: 1 set-up dialog, 2 toggle status messages */
    int16_t status;  /* 0 ready, 10 to 13 the USB device could not be opened */
    int16_t flags;   /* VYK_FLAG_... */
    int16_t flashDelay;
    uint16_t integration;    /* ms; a scan frequency in Hz for the Gavrel type */
    int16_t boxcarHalfWidth; /* pixels on each side */
    int16_t scansToAverage;
    int16_t scanCounter;
    int16_t channelEnables[8]; /* non-zero = acquire */
    int16_t bufferStates[8];   /* ChannelBufferState */
    int32_t timingDirty;
    int32_t continueOnOverrun;
    int32_t continuous;
    int32_t triggerWord;
    int32_t strobeFlashSelect;
    int32_t correctForDark;
    int32_t triggerMode;
    uint32_t window; /* platform/win window handle that receives the messages */
    /* Identifies the client; 0 never names a record, and 1 names the blocking scans' own
     * record (VYK_DoScan ...), whose scans post no message: a client takes another key. */
    uint32_t instanceKey;
    float* channelBuffers[8];
    int32_t microsecondFlag;
    int32_t microsecondIntegrationTime;
    int32_t lastAutonullingStatus;
    int32_t lastAutonullingDarkValue;
} RegistrationRecord;

/* The layout is an interface format: fixed offsets, native pointers. */
#ifdef __cplusplus
#define VYK_STATIC_ASSERT static_assert
#else
#define VYK_STATIC_ASSERT _Static_assert
#endif
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, size) == 0, "RegistrationRecord.size");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, command) == 4, "RegistrationRecord.command");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, status) == 6, "RegistrationRecord.status");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, flags) == 8, "RegistrationRecord.flags");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, flashDelay) == 10, "RegistrationRecord.flashDelay");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, integration) == 12,
                  "RegistrationRecord.integration");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, boxcarHalfWidth) == 14,
                  "RegistrationRecord.boxcarHalfWidth");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, scansToAverage) == 16,
                  "RegistrationRecord.scansToAverage");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, scanCounter) == 18,
                  "RegistrationRecord.scanCounter");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, channelEnables) == 20,
                  "RegistrationRecord.channelEnables");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, bufferStates) == 36,
                  "RegistrationRecord.bufferStates");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, timingDirty) == 52,
                  "RegistrationRecord.timingDirty");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, continueOnOverrun) == 56,
                  "RegistrationRecord.continueOnOverrun");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, continuous) == 60, "RegistrationRecord.continuous");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, triggerWord) == 64,
                  "RegistrationRecord.triggerWord");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, strobeFlashSelect) == 68,
                  "RegistrationRecord.strobeFlashSelect");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, correctForDark) == 72,
                  "RegistrationRecord.correctForDark");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, triggerMode) == 76,
                  "RegistrationRecord.triggerMode");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, window) == 80, "RegistrationRecord.window");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, instanceKey) == 84,
                  "RegistrationRecord.instanceKey");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, channelBuffers) == 88,
                  "RegistrationRecord.channelBuffers");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, microsecondFlag) == 152,
                  "RegistrationRecord.microsecondFlag");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, microsecondIntegrationTime) == 156,
                  "RegistrationRecord.microsecondIntegrationTime");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, lastAutonullingStatus) == 160,
                  "RegistrationRecord.lastAutonullingStatus");
VYK_STATIC_ASSERT(offsetof(RegistrationRecord, lastAutonullingDarkValue) == 164,
                  "RegistrationRecord.lastAutonullingDarkValue");
VYK_STATIC_ASSERT(sizeof(RegistrationRecord) == 168, "RegistrationRecord size");

/* Registration and parameters. The driver keeps a record of its own per key: VYK_Register
 * copies the client's key, window, channel enables and buffers into it, VYK_ParamSet the other
 * parameters (integration time, averaging, trigger mode ...). VYK_ParamSet must follow
 * VYK_Register (until it has, a scan of the key answers 8) and each change of those
 * parameters. The messages go to the window, a message window of platform/win
 * (pwin_CreateMessageWindow, "platform/win/c/pwin.h"), to be dispatched by the message loop
 * of the thread that made it (pwin_GetMessage, pwin_DispatchMessage).
 * VYK_UnRegister releases the record, also while it is being scanned (from any thread). It
 * waits for a message to the record's window that another thread is posting as the release
 * comes (a moment: the messages collected for the record and not yet being posted are dropped;
 * of several releases at once, each waits so for its own record's), and, when the acquisition
 * worker (VYK_SingleScan_Thread) serves the key, for the worker to end (at most about the length
 * of one scan); it does not wait for a scan to run its course. From then on no scan writes into
 * the buffers the record named or posts to its window, so the client may free them; the scan in
 * progress ends at its next step (a serial A/D converter sum under way is discarded). */
VYK_API int16_t VYK_Register(RegistrationRecord* record);
VYK_API RegistrationRecord* VYK_UnRegister(uint32_t instanceKey);
VYK_API int16_t VYK_ParamSet(RegistrationRecord* record);
VYK_API int16_t VYK_Stat(RegistrationRecord* record);
VYK_API int16_t VYK_BufferEmpty(uint32_t instanceKey, int16_t channel);

/* Scans. On the caller's thread scan the USB models (Pavik, Solvi, BrontelUSB, Xandel), the
 * Pellar, the Java-driven models (SolviPlus, PavikPlus, Trevan, Quarn, Ulmar), the serial A/D
 * and the no-hardware set: VYK_ContinuousScan returns only once the scan is stopped, and
 * meanwhile the driver's waits (between scans and channels, while the timing is applied and
 * settles, for a trigger) dispatch the calling thread's messages, so that its own window's
 * handler can call VYK_Stop. The boards (Dovrin, DAQ700, Brontel, CadrelPCI, FornicPC104) scan
 * on their interrupts and the call returns once the first channel has been started (in
 * trigger mode 1 after the first scan's trigger, waiting as above).
 * "DoScanProcessYield" (default 1) and "ExtrigProcessYield" (default 0) in section [Setup] of
 * "VYKDRV.INI": when either is 1 those waits dispatch the caller's messages; with both 0 they
 * do not, and a continuous scan on the caller's thread can then be stopped only by another
 * thread (the serial A/D alone still dispatches them after each channel).
 * Those waits dispatch a message within a few milliseconds of its arrival, however long the
 * wait (a settle lasts 1.2 x the integration time, over a minute at 64,000 ms). The read of a
 * spectrum from a USB model or the Pellar, which lasts the exposure, holds the device and does
 * not dispatch them: a stop from another thread ends it within about 50 ms, but a message for
 * the caller's own window is dispatched only once that read has ended. In trigger mode 1 a USB
 * model's read also waits for the trigger, and while the trigger time-out is 0 (its default,
 * see VYK_SetTrigTimeout) that wait has no bound: if the trigger never comes the read never
 * ends, the caller's window gets no message at all, and only VYK_Stop or VYK_UnRegister from
 * another thread ends the scan. VYK_SetTrigTimeout(ms) with ms above 0 bounds it: after ms
 * without a trigger the scan fails with one 0x466.
 * A stop is honoured wherever in a scan it comes, in a single scan as in a continuous one: no
 * scan of a stopped continuous scan begins after it, a wait that has begun (a settle, an
 * exposure) ends on it within a few milliseconds (a serial A/D converter sum under way ends
 * with the sum, the next is not begun; a board's exposure runs out), and the scan in flight
 * ends where it stands, posting no buffer-full message (0x465) after the stop; a settle cut
 * short is waited out at the next scan. A single scan stopped from another thread delivers
 * nothing: no message comes for it, its buffer states stay as they were, and its buffers may
 * hold part of its data; its VYK_SingleScan call returns 0 (VYK_SUCCESS), at once when it is
 * still in the scan as the stop comes. Stopped from a message that its own thread's scan
 * dispatches, a single scan runs to its end and is delivered; without hardware (the no-hardware
 * set) the stop ends its exposure at once, and the scan is delivered at once with what it has
 * (stopped 300 ms into an exposure of 3,000 ms, its 0x465 comes at 300 ms). A continuous scan so
 * stopped, and every scan of a record released, delivers nothing more. VYK_Stop called from another
 * thread returns once that scan has ended and every message of the scan already on its way to the
 * client's window has been posted (VYK_SingleScan_Thread's scans post theirs from the worker
 * once the scan has ended, so a scan that ended just before the stop is delivered before
 * VYK_Stop returns): nothing more of it is written to the client's buffers or posted, also when
 * several threads stop it at once; meanwhile it dispatches its own thread's messages as the
 * waits above do. Its wait is bounded: after 10 s on the clock (or three times the delay of the
 * channel's watchdog and one second, when that is longer) it returns all the same, as when the
 * scanning thread's own window handler waits for the stopping thread. The scan then still ends
 * at its next step, and until it has, its data may still be written to the client's buffers
 * and its messages posted. */
VYK_API int16_t VYK_SingleScan(uint32_t instanceKey);
VYK_API int16_t VYK_ContinuousScan(uint32_t instanceKey);
VYK_API int16_t VYK_Stop(uint32_t instanceKey);

/* Corrections per channel 0 to 7 (other channels are ignored). */
VYK_API void VYK_SetNLCoefs(int16_t channel, const float* coefficients); /* 8 floats */
VYK_API void VYK_EnableNLCorrection(int16_t channel, int16_t enable);
VYK_API void VYK_SetSLCoef(int16_t channel, float constant);
VYK_API void VYK_EnableSLCorrection(int16_t channel, int16_t enable);

/* Multichannel spectra: v below 256 interleaved with channels 0 to v, else whole channels
 * 0 to v mod 256; 0 disables. */
VYK_API int16_t VYK_EnableMultichannelSpectra(uint16_t v);
VYK_API void VYK_DisableMultichannelSpectra(void);

/* Configuration: spectrometer and A/D type, IRQ and base address; all four 0 shows the
 * set-up dialog "Configure Hardware" (2 when it is cancelled), as does the library's start
 * without "Initialized" in "VYKDRV.INI". Who shows it: a dialog hook installed for "Setup"
 * (pwin_SetDialogHook) on the calling thread comes first; else, in a client that runs a Qt GUI,
 * the library's own dialog (libVYKDRV32_ui.so beside the library, loaded only into a process
 * that has Qt's widgets already) when the call is made on the thread of its QApplication.
 * Any other caller (a client without a Qt GUI, a call off the GUI thread) gets 2 at once
 * and one line on standard error that says why: such a client sets the hardware up with
 * VYK_ConfigEx, or in section [Setup] of "VYKDRV.INI" ("SpectrometerType", "ADCType",
 * "Initialized=1" ...) before the library starts. The line comes at each such call; for the
 * library's own asks (its start, a scan refused before set-up) once per start. */
VYK_API int16_t VYK_Config(int16_t spectrometerType, int16_t adcType, int16_t irq,
                           int16_t baseAddress);

/* Caller's block of VYK_DoScan (32812 bytes). */
typedef struct DoScanBlock
{
    int16_t mode; /* 9 test ramps, 1 set-up dialog, other values scan */
    int16_t flashDelay;
    int16_t integration;
    int16_t boxcarHalfWidth;
    int16_t scansToAverage;
    int16_t channelEnables[4]; /* the four channels of the group */
    int16_t strobeFlashSelect;
    int16_t correctForDark;
    int16_t triggerMode;
    int16_t channelGroup; /* 1: channels 4 to 7; other values: channels 0 to 3 */
    int16_t reserved;
    float spectra[4][2048]; /* output */
    int32_t microsecondFlag;
    int32_t microsecondIntegrationTime;
    int32_t output1; /* written as 0 */
    int32_t output2; /* written as 0 */
} DoScanBlock;

VYK_STATIC_ASSERT(offsetof(DoScanBlock, channelEnables) == 10, "DoScanBlock.channelEnables");
VYK_STATIC_ASSERT(offsetof(DoScanBlock, channelGroup) == 24, "DoScanBlock.channelGroup");
VYK_STATIC_ASSERT(offsetof(DoScanBlock, spectra) == 28, "DoScanBlock.spectra");
VYK_STATIC_ASSERT(offsetof(DoScanBlock, microsecondFlag) == 32796, "DoScanBlock.microsecondFlag");
VYK_STATIC_ASSERT(offsetof(DoScanBlock, output2) == 32808, "DoScanBlock.output2");
VYK_STATIC_ASSERT(sizeof(DoScanBlock) == 32812, "DoScanBlock size");

/* Caller's block of VYK_FullScan; each enabled channel's buffer holds the pixel count. */
typedef struct FullScanBlock
{
    int16_t mode; /* 9 test ramps, 1 set-up dialog */
    int16_t flashDelay;
    int16_t integration;
    int16_t boxcarHalfWidth;
    int16_t scansToAverage;
    int16_t strobeFlashSelect;
    int16_t correctForDark;
    int16_t triggerMode;
    int16_t channelEnables[8];
    float* channelBuffers[8];
    int32_t microsecondFlag;
    int32_t microsecondIntegrationTime;
    int32_t output1; /* written as 0 */
    int32_t output2; /* written as 0 */
} FullScanBlock;

VYK_STATIC_ASSERT(offsetof(FullScanBlock, channelEnables) == 16, "FullScanBlock.channelEnables");
VYK_STATIC_ASSERT(offsetof(FullScanBlock, channelBuffers) == 32, "FullScanBlock.channelBuffers");
VYK_STATIC_ASSERT(offsetof(FullScanBlock, microsecondFlag) == 96, "FullScanBlock.microsecondFlag");
VYK_STATIC_ASSERT(sizeof(FullScanBlock) == 112, "FullScanBlock size");

/* Caller's block of VYK_Flexible_Acquisition (32872 bytes); per channel 0 to 3. */
typedef struct FlexibleAcquisitionBlock
{
    int16_t mode; /* 9 test ramps, 1 set-up dialog */
    int16_t flashDelay[4];
    int16_t integration[4];
    int16_t boxcarHalfWidth[4];
    int16_t scansToAverage[4];
    int16_t enable[4]; /* acquired only when exactly 1 */
    int16_t strobeFlashSelect[4];
    int16_t correctForDark[4];
    int16_t triggerMode[4];
    int16_t channelGroup;
    int16_t result[4];
    float spectra[4][2048];
    int32_t microsecondFlag;
    int32_t microsecondIntegrationTime[4];
    int32_t output1;
    int32_t output2;
} FlexibleAcquisitionBlock;

VYK_STATIC_ASSERT(offsetof(FlexibleAcquisitionBlock, enable) == 34, "Flexible.enable");
VYK_STATIC_ASSERT(offsetof(FlexibleAcquisitionBlock, channelGroup) == 66, "Flexible.channelGroup");
VYK_STATIC_ASSERT(offsetof(FlexibleAcquisitionBlock, result) == 68, "Flexible.result");
VYK_STATIC_ASSERT(offsetof(FlexibleAcquisitionBlock, spectra) == 76, "Flexible.spectra");
VYK_STATIC_ASSERT(offsetof(FlexibleAcquisitionBlock, microsecondFlag) == 32844,
                  "Flexible.microsecondFlag");
VYK_STATIC_ASSERT(offsetof(FlexibleAcquisitionBlock, output2) == 32868, "Flexible.output2");
VYK_STATIC_ASSERT(sizeof(FlexibleAcquisitionBlock) == 32872, "FlexibleAcquisitionBlock size");

/* Caller's block of VYK_InitDriverForLV (60 bytes). */
typedef struct PollingSetupBlock
{
    int32_t channelEnables[8]; /* only the low 16 bits count */
    int16_t scansToAverage;
    int16_t reserved1;
    int16_t boxcarHalfWidth;
    int16_t reserved2;
    int16_t integration;
    int16_t reserved3;
    int32_t triggerMode;
    int16_t flashDelay;
    int16_t reserved4;
    int32_t triggerWord;
    int32_t window;
} PollingSetupBlock;

VYK_STATIC_ASSERT(offsetof(PollingSetupBlock, scansToAverage) == 32, "Polling.scansToAverage");
VYK_STATIC_ASSERT(offsetof(PollingSetupBlock, boxcarHalfWidth) == 36, "Polling.boxcarHalfWidth");
VYK_STATIC_ASSERT(offsetof(PollingSetupBlock, integration) == 40, "Polling.integration");
VYK_STATIC_ASSERT(offsetof(PollingSetupBlock, triggerMode) == 44, "Polling.triggerMode");
VYK_STATIC_ASSERT(offsetof(PollingSetupBlock, flashDelay) == 48, "Polling.flashDelay");
VYK_STATIC_ASSERT(offsetof(PollingSetupBlock, triggerWord) == 52, "Polling.triggerWord");
VYK_STATIC_ASSERT(offsetof(PollingSetupBlock, window) == 56, "Polling.window");
VYK_STATIC_ASSERT(sizeof(PollingSetupBlock) == 60, "PollingSetupBlock size");

/* Configuration with serial port (1 to 16) and PCI card (0 to 15); all six 0 shows the
 * set-up dialog as VYK_Config does with four (2 when it is cancelled or cannot be shown). */
VYK_API int16_t VYK_ConfigEx(int16_t spectrometerType, int16_t adcType, int16_t irq,
                             int16_t baseAddress, int16_t serialPort, int16_t pciCardId);
VYK_API uint16_t VYK_GetSpectrometerType(void);
VYK_API uint16_t VYK_GetADCType(void);
VYK_API int16_t VYK_GetBaseAddress(void);
VYK_API int16_t VYK_GetIRQ(void);
VYK_API int16_t VYK_GetSerialPort(void);
VYK_API int16_t VYK_GetPCICardID(void);
VYK_API int16_t VYK_GetNIDAQCardID(void);
/* The trigger time-out in ms: the longest a scan waits for its external trigger before it is
 * failed as a hardware time-out. 0, the default, sets no bound (see Scans above). */
VYK_API int32_t VYK_GetTrigTimeout(void);
VYK_API void VYK_SetTrigTimeout(int32_t timeoutMs);
VYK_API void VYK_EnableDriverMessages(int16_t enable);
VYK_API void VYK_SetAutonullingEnabled(int16_t enable);
VYK_API int16_t VYK_GetAutonullingEnabled(void);
VYK_API int16_t VYK_GetNumberOfPixels(void);
/* The integration time in the unit of the hardware's timing value. */
VYK_API int32_t VYK_GetIntegrationTime(void);
VYK_API int32_t VYK_GetMaximumScopeModeIntensity(void);
/* Copies the library's file version (at most length - 1 characters); 0 without one. */
VYK_API int16_t VYK_GetDriverVersion(char* buffer, int32_t length);
/* Copies the 11 scan time stamps (ms). */
VYK_API void VYK_GetScanTimes(uint32_t* times);

/* Blocking scans: they return when the scan is over (or failed). */
VYK_API int16_t VYK_DoScan(DoScanBlock* block);
/* 13 int16 fields of DoScanBlock; output 4 x 2048 floats. */
VYK_API int16_t VYK_DoScan_Array(const int16_t* fields, float* output);
VYK_API int16_t VYK_DoScan_Array_Long(const int32_t* fields, float* output);
VYK_API int16_t VYK_Flexible_Acquisition(FlexibleAcquisitionBlock* block);
VYK_API int16_t VYK_FullScan(FullScanBlock* block);

/* A scan run on the acquisition worker thread: the worker's handle value (non-zero), 0
 * when the key is unknown or no thread can be had; board types (Dovrin, DAQ700, Brontel,
 * CadrelPCI, the serial A/D, FornicPC104) scan at once and return VYK_SingleScan's code. */
VYK_API intptr_t VYK_SingleScan_Thread(uint32_t instanceKey);
/* Non-zero while the worker runs a scan or has been asked to. */
VYK_API int32_t VYK_AcquisitionThreadActive(void);

/* Polling interface without a window. */
VYK_API int16_t VYK_InitDriverForLV(const PollingSetupBlock* block);
VYK_API int16_t VYK_SingleScanForLV(void);
/* Copies the pixel count of floats of the channel named by the int16 at byte 8 of
 * `channelBlock` and marks that buffer empty. */
VYK_API int16_t VYK_GetSpectraForLV(float* destination, const void* channelBlock);

/* Forwarders to the connected A/D type's back-end; types without one give the neutral
 * answers noted. The strobe goes to the USB models' lamp command, the serial converter,
 * the Java driver or the Pellar; the other calls to the Pavik's accessory (Pavik, Solvi)
 * or the Java driver (Trevan, SolviPlus, PavikPlus, Quarn). The Pavik keeps 18 oxygen-probe
 * coefficients, the Java driver 17; VYK_GetTemperatureCoefficients answers 0 from the Java
 * driver and the Pavik's own result (1 read) from the Pavik. */
VYK_API int16_t VYK_StrobeEnable(int16_t flag); /* 0 or 1 is kept as the strobe state */
VYK_API int16_t VYK_IstrelStrobeEnable(int16_t flag);
VYK_API float VYK_GetExternalTemperatureCelsius(void);                       /* -1.0 */
VYK_API int16_t VYK_GetTemperatureCoefficients(float* first, float* second); /* non-zero */
VYK_API int16_t VYK_SetTemperatureCoefficients(float first, float second);
VYK_API int16_t VYK_GetO2ProbeCalibrationCoefficients(float* coefficients);
VYK_API int16_t VYK_SetO2ProbeCalibrationCoefficients(const float* coefficients); /* -1 */
VYK_API int16_t VYK_GetMavrinModulation(void);
VYK_API int16_t VYK_SetMavrinModulation(int16_t modulation);
VYK_API int16_t VYK_SetMavrinDa(int16_t value); /* -1 */

/* The USB device in use, by serial number: 1 when the library now uses it, else 0. */
VYK_API int16_t VYK_SetCurrentUSBSerialNumber(const char* serial);
VYK_API int16_t VYK_SetCurrentPavikSerialNumber(const char* serial);
VYK_API int16_t VYK_SetCurrentBrontelUSBSerialNumber(const char* serial);
/* Clears the first 16 bytes of the buffer and copies the current serial into them. */
VYK_API void VYK_GetCurrentUSBSerialNumber(char* buffer);
VYK_API void VYK_GetCurrentPavikSerialNumber(char* buffer);
VYK_API void VYK_GetCurrentBrontelUSBSerialNumber(char* buffer);
VYK_API void VYK_SetLastUSBScanValid(int16_t flag);
/* Device lists: 64 slots of a 32-bit found flag and a 32-byte serial (2304 bytes). */
VYK_API void VYK_IdentifyAllPavik(void* list);
VYK_API void VYK_IdentifyAllBrontelUSB(void* list);
VYK_API void VYK_IdentifyAllSolvi(void* list);
VYK_API void VYK_IdentifyAllWessor(void* list);
VYK_API void VYK_IdentifyAllVelko(void* list);

/* Aliases with the same arguments and results. */
VYK_API int16_t SS_Register(RegistrationRecord* record);
VYK_API RegistrationRecord* SS_UnRegister(uint32_t instanceKey);
VYK_API int16_t SS_ParamSet(RegistrationRecord* record);
VYK_API int16_t SS_Stat(RegistrationRecord* record);
VYK_API int16_t SS_SingleScan(uint32_t instanceKey);
VYK_API int16_t SS_ContinuousScan(uint32_t instanceKey);
VYK_API int16_t SS_Stop(uint32_t instanceKey);
VYK_API int16_t SS_BufferEmpty(uint32_t instanceKey, int16_t channel);
VYK_API int16_t SS_DoScan(DoScanBlock* block);
VYK_API int16_t SS_Config(int16_t spectrometerType, int16_t adcType, int16_t irq,
                          int16_t baseAddress);

#include "driver/include/vykdrv32_boards.h"
#include "driver/include/vykdrv32_brontelusb.h"
#include "driver/include/vykdrv32_java.h"
#include "driver/include/vykdrv32_pellar.h"
#include "driver/include/vykdrv32_serial.h"
#include "driver/include/vykdrv32_usb.h"
#include "driver/include/vykdrv32_xandel.h"

/* After every family: the twins and wrappers of all of them. */
// clang-format off
#include "driver/include/vykdrv32_forms.h"
// clang-format on

#endif
