// The wide-character functions GoogleTest calls, which DJGPP's C library
// lacks (its wchar.h only declares the types). Included ahead of every
// GoogleTest source in the DOS build.
#pragma once

#include <stddef.h>
#include <wctype.h>

#ifdef __cplusplus
extern "C" {
#endif

size_t wcslen(const wchar_t* s);
int wcscmp(const wchar_t* a, const wchar_t* b);
wchar_t* wcsstr(const wchar_t* haystack, const wchar_t* needle);
// Lower case for the ASCII letters; every other character is its own.
wint_t towlower(wint_t c);

#ifdef __cplusplus
}
#endif
