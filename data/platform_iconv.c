/* See platform_iconv.h. Every source is read one character at a time, so a sequence the
 * page does not hold stops the call at that character with EILSEQ (the caller skips it)
 * and a character cut at the end of the input stops it with EINVAL, as glibc does. */
#include "iconv.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

enum { kUtf16Le = -1 };

typedef struct {
    int page; /* a Windows code page, or kUtf16Le */
} Converter;

static int sameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (toupper((unsigned char)*a) != toupper((unsigned char)*b)) return 0;
    return *a == *b;
}

/* The Windows code page of an iconv name, or 0 when it names none we convert. */
static int pageOf(const char* name) {
    if (sameName(name, "UTF-16LE")) return kUtf16Le;
    if (sameName(name, "UTF-8")) return CP_UTF8;
    if (sameName(name, "ASCII") || sameName(name, "US-ASCII")) return 20127;
    if (sameName(name, "MACINTOSH") || sameName(name, "MACROMAN")) return 10000;
    if (sameName(name, "ISO-8859-1") || sameName(name, "LATIN1")) return 28591;
    if (toupper((unsigned char)name[0]) == 'C' && toupper((unsigned char)name[1]) == 'P' && name[2]) {
        char* end = NULL;
        long page = strtol(name + 2, &end, 10);
        if (*end == '\0' && page > 0 && page < 65536 && IsValidCodePage((UINT)page)) return (int)page;
    }
    return 0;
}

iconv_t iconv_open(const char* to, const char* from) {
    int page = pageOf(from);
    if (!sameName(to, "UTF-8") || page == 0) {
        errno = EINVAL;
        return (iconv_t)-1;
    }
    Converter* c = (Converter*)malloc(sizeof *c);
    if (!c) {
        errno = ENOMEM;
        return (iconv_t)-1;
    }
    c->page = page;
    return c;
}

int iconv_close(iconv_t cd) {
    free(cd);
    return 0;
}

/* Bytes of the next character of `in` (at most `left`): 0 when it is cut short. */
static size_t characterLength(int page, const unsigned char* in, size_t left) {
    if (page == kUtf16Le) {
        if (left < 2) return 0;
        unsigned unit = in[0] | (unsigned)in[1] << 8;
        if (unit >= 0xD800 && unit < 0xDC00) return left < 4 ? 0 : 4;
        return 2;
    }
    if (page == CP_UTF8) {
        size_t n = in[0] < 0x80 ? 1 : in[0] >= 0xF0 ? 4 : in[0] >= 0xE0 ? 3 : in[0] >= 0xC0 ? 2 : 1;
        return n <= left ? n : 0;
    }
    if (IsDBCSLeadByteEx((UINT)page, in[0])) return left < 2 ? 0 : 2;
    return 1;
}

size_t iconv(iconv_t cd, char** in, size_t* inLeft, char** out, size_t* outLeft) {
    const Converter* c = (const Converter*)cd;
    if (!in || !*in) return 0; /* no state is held between characters */
    while (*inLeft > 0) {
        const unsigned char* at = (const unsigned char*)*in;
        size_t length = characterLength(c->page, at, *inLeft);
        if (length == 0) {
            errno = EINVAL;
            return (size_t)-1;
        }
        WCHAR wide[2];
        int units;
        if (c->page == kUtf16Le) {
            units = (int)(length / 2);
            for (int i = 0; i < units; ++i) wide[i] = (WCHAR)(at[2 * i] | at[2 * i + 1] << 8);
            if (units == 2 && (wide[1] < 0xDC00 || wide[1] >= 0xE000)) units = 0;
            if (units == 1 && wide[0] >= 0xDC00 && wide[0] < 0xE000) units = 0;
        } else {
            units = MultiByteToWideChar((UINT)c->page, MB_ERR_INVALID_CHARS, (LPCCH)at, (int)length, wide, 2);
        }
        char utf8[8];
        int bytes = units > 0 ? WideCharToMultiByte(CP_UTF8, 0, wide, units, utf8, sizeof utf8, NULL, NULL) : 0;
        if (bytes <= 0) {
            errno = EILSEQ;
            return (size_t)-1;
        }
        if ((size_t)bytes > *outLeft) {
            errno = E2BIG;
            return (size_t)-1;
        }
        memcpy(*out, utf8, (size_t)bytes);
        *out += bytes;
        *outLeft -= (size_t)bytes;
        *in += length;
        *inLeft -= length;
    }
    return 0;
}

const char* locale_charset(void) {
    static char name[16];
    if (!name[0]) wsprintfA(name, "CP%u", GetACP());
    return name;
}
