/* iconv for Windows programs: the conversions freexl and the workbook reader ask for
 * (a code page, "UTF-16LE" or "MACINTOSH" into "UTF-8"), done by the system's own code
 * page tables. Installed as <iconv.h> in build-win/deps by scripts/windows.sh. */
#ifndef VELMORA_PLATFORM_ICONV_H
#define VELMORA_PLATFORM_ICONV_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* iconv_t;

iconv_t iconv_open(const char* to, const char* from);
size_t iconv(iconv_t cd, char** in, size_t* inLeft, char** out, size_t* outLeft);
int iconv_close(iconv_t cd);

/* The name of the ANSI code page ("CP1252"), which freexl asks for. */
const char* locale_charset(void);

#ifdef __cplusplus
}
#endif

#endif
