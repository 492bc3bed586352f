/* A C client of the driver library: one single scan of channel 0, received as a buffer-full
 * message by the client's own message window. Built as an outside program, against an
 * installed tree (cmake --install build --prefix <prefix>):
 *
 *   cc scan_client.c -I<prefix>/include -L<prefix>/lib -lVYKDRV32 -lplatform_win \
 *      -Wl,-rpath,<prefix>/lib
 *
 * It selects the no-hardware set (a spectrometer without A/D), whose synthetic spectra need no
 * instrument; the choice is kept in "VYKDRV.INI" ($VYKDRV_INI when set). Exit code 0 once the
 * scan's data came. */
#include "driver/include/vykdrv32.h"
#include "platform/win/c/pwin.h"

#include <stdio.h>
#include <string.h>

#define KEY 1001 /* any key but 0 and 1 (the blocking scans' own record) */

static float g_channel0[4096]; /* at least 2048 floats per enabled channel */
static int g_result = 1;

/* The handler of the client's window: the driver posts its messages here. */
static PWIN_LRESULT onMessage(void* context, PWIN_HWND window, PWIN_UINT message,
                              PWIN_WPARAM wParam, PWIN_LPARAM lParam)
{
    (void)context;
    (void)window;
    (void)lParam;
    if (message == VYK_MSG_BUFFER_FULL) {
        /* Channel wParam's buffer holds the scan; hand it back to the driver once read. */
        printf("buffer-full, channel %u: pixel 1000 = %.1f\n", (unsigned)wParam, g_channel0[1000]);
        g_result = g_channel0[1000] > 0.0f ? 0 : 1;
        VYK_BufferEmpty(KEY, (int16_t)wParam);
        pwin_PostQuitMessage(0);
    } else if (message == VYK_MSG_TIMEOUT || message == VYK_MSG_ABORTED) {
        fprintf(stderr, "the scan failed (message 0x%x)\n", (unsigned)message);
        g_result = 1;
        pwin_PostQuitMessage(0);
    }
    return 0;
}

int main(void)
{
    /* 1. The window the driver's messages go to; it belongs to this thread, whose message
     * loop below dispatches them to onMessage. */
    const PWIN_HWND window = pwin_CreateMessageWindow(onMessage, NULL, NULL);
    if (window == 0)
        return 1;

    /* 2. The hardware: spectrometer and A/D type (here none), IRQ, base address, serial port
     * and PCI card. */
    if (VYK_ConfigEx(VYK_SPEC_ISTREL, VYK_ADC_NONE, 0, 0, 1, 0) != VYK_SUCCESS) {
        fprintf(stderr, "VYK_ConfigEx failed\n");
        return 1;
    }

    /* 3. Register, then give the parameters: without VYK_ParamSet a scan answers 8
     * (VYK_NOT_INITIALISED). */
    RegistrationRecord record;
    memset(&record, 0, sizeof record);
    record.size = (int16_t)sizeof record;
    record.instanceKey = KEY;
    record.window = window;
    record.integration = 100; /* ms */
    record.scansToAverage = 1;
    record.channelEnables[0] = 1;
    record.channelBuffers[0] = g_channel0;
    if (VYK_Register(&record) != VYK_SUCCESS || VYK_ParamSet(&record) != VYK_SUCCESS) {
        fprintf(stderr, "VYK_Register or VYK_ParamSet failed\n");
        return 1;
    }

    /* 4. A scan; its buffer-full message (0x465) comes through the message loop. */
    const int16_t started = VYK_SingleScan(KEY);
    if (started != VYK_SUCCESS) {
        fprintf(stderr, "VYK_SingleScan answered %d\n", started);
        return 1;
    }
    PWIN_MSG msg;
    while (pwin_GetMessage(&msg, 0, 0, 0) > 0)
        pwin_DispatchMessage(&msg);

    /* 5. Release the record before its buffers and window go. */
    VYK_UnRegister(KEY);
    pwin_DestroyWindow(window);
    return g_result;
}
