/*
 * Wide-string length, comparison, search and lower-casing done with plain loops and no locale.
 */
#include "widechar.h"

extern "C" {

size_t wcslen(const wchar_t* s) {
    size_t n = 0;
    while (s[n] != L'\0') ++n;
    return n;
}

int wcscmp(const wchar_t* a, const wchar_t* b) {
    while (*a != L'\0' && *a == *b) ++a, ++b;
    return *a < *b ? -1 : *a > *b ? 1 : 0;
}

wchar_t* wcsstr(const wchar_t* haystack, const wchar_t* needle) {
    size_t length = wcslen(needle);
    for (;; ++haystack) {
        size_t i = 0;
        while (i < length && haystack[i] == needle[i]) ++i;
        // Tested before the haystack's end, so an empty needle matches even an empty haystack.
        if (i == length) return const_cast<wchar_t*>(haystack);
        if (*haystack == L'\0') return nullptr;
    }
}

// Only A to Z change; accented letters come back as they are.
wint_t towlower(wint_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }
}
