/* A plain C client of the driver library, without any user interface, asking for the
 * "Configure Hardware" dialog: it gets Cancel (2) and one line on standard error that says why
 * and how to set the hardware up instead, at each of its own asks and once for the driver's
 * asks at a first start without "Initialized". Each case runs in a child process of its own
 * (a fresh library start), whose standard error the parent reads. Exit code 0 on success. */
#include "driver/include/vykdrv32.h"

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);          \
            exit(1);                                                                               \
        }                                                                                          \
    } while (0)

#define NOTICE "VYKDRV32: the \"Configure Hardware\" dialog was not shown ("

static char g_ini[4096];

static void writeIni(const char* text)
{
    FILE* file = fopen(g_ini, "wb");
    CHECK(file != NULL);
    fputs(text, file);
    fclose(file);
}

/* One blocking scan of channel 0; its result, with synthetic data checked on success. */
static int scanOnce(void)
{
    static DoScanBlock block;
    memset(&block, 0, sizeof block);
    block.integration = 2;
    block.scansToAverage = 1;
    block.channelEnables[0] = 1;
    const int result = VYK_DoScan(&block);
    if (result == 0)
        CHECK(block.spectra[0][100] > 0.0f);
    return result;
}

/* Set up before: the client's own asks for the dialog answer Cancel and change nothing. */
static void clientAsks(void)
{
    writeIni("[Setup]\r\nSpectrometerType=Istrel\r\nADCType=NONE\r\nInitialized=1\r\n");
    CHECK(VYK_Config(0, 0, 0, 0) == 2);
    CHECK(VYK_ConfigEx(0, 0, 0, 0, 0, 0) == 2);
    CHECK(VYK_GetSpectrometerType() == VYK_SPEC_ISTREL);
    CHECK(VYK_GetADCType() == VYK_ADC_NONE);
    CHECK(scanOnce() == 0);
}

/* A first start without "Initialized": scans are refused until the client configures the
 * library itself with VYK_ConfigEx, as the line says. */
static void firstStart(void)
{
    unlink(g_ini);
    CHECK(scanOnce() == 8);
    CHECK(scanOnce() == 8);
    CHECK(VYK_ConfigEx(VYK_SPEC_ISTREL, VYK_ADC_NONE, 0, 0, 0, 0) == 0);
    CHECK(scanOnce() == 0);
}

/* Runs the case in a child with its standard error going to `errors`; its exit code. */
static int runCase(void (*body)(void), const char* errors)
{
    fflush(NULL);
    const pid_t child = fork();
    CHECK(child >= 0);
    if (child == 0) {
        const int fd = open(errors, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, 2) < 0)
            _exit(3);
        close(fd);
        body();
        exit(0);
    }
    int status = 0;
    CHECK(waitpid(child, &status, 0) == child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

static char* readAll(const char* path)
{
    static char text[1 << 16];
    FILE* file = fopen(path, "rb");
    CHECK(file != NULL);
    const size_t length = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    text[length] = '\0';
    return text;
}

/* The lines of the notice in the text, each checked to say why and what to do instead. */
static int noticeLines(const char* text)
{
    int count = 0;
    for (const char* at = strstr(text, NOTICE); at; at = strstr(at + 1, NOTICE)) {
        const char* end = strchr(at, '\n');
        CHECK(end != NULL);
        const size_t length = (size_t)(end - at);
        char line[1024];
        CHECK(length < sizeof line);
        memcpy(line, at, length);
        line[length] = '\0';
        CHECK(strstr(line, "(this process runs no Qt GUI application)") != NULL);
        CHECK(strstr(line, "answered Cancel") != NULL);
        CHECK(strstr(line, "[Setup] of \"VYKDRV.INI\" (") != NULL);
        CHECK(strstr(line, g_ini) != NULL);
        CHECK(strstr(line, "\"Initialized=1\"") != NULL);
        CHECK(strstr(line, "VYK_ConfigEx") != NULL);
        ++count;
    }
    return count;
}

int main(void)
{
    const char* dir = getenv("HARLUNE_TEST_DIR");
    CHECK(dir != NULL && *dir != '\0');
    snprintf(g_ini, sizeof g_ini, "%s/VYKDRV.INI", dir);
    CHECK(setenv("VYKDRV_INI", g_ini, 1) == 0);
    char errors[4096];
    snprintf(errors, sizeof errors, "%s/errors.txt", dir);

    struct
    {
        const char* name;
        void (*body)(void);
        int notices;              /* lines of the notice expected */
        const char* alsoExpected; /* another text on standard error, or NULL */
    } cases[] = {
        {"client asks twice", clientAsks, 2, NULL},
        {"first start", firstStart, 1, "Initialization incomplete"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const int code = runCase(cases[i].body, errors);
        const char* text = readAll(errors);
        if (code != 0 || noticeLines(text) != cases[i].notices ||
            (cases[i].alsoExpected && !strstr(text, cases[i].alsoExpected))) {
            fprintf(stderr, "case '%s' failed (exit %d); its standard error:\n%s\n", cases[i].name,
                    code, text);
            return 1;
        }
    }
    return 0;
}
