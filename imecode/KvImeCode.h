// Glyphkey: Wubi and Pinyin search codes of GBK text, exported as plain C functions.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define KV_IME_API extern "C" __attribute__((visibility("default")))

// Src: zero-terminated GBK text, null means empty. FirstLetters: only its low byte is tested.
// Dest: the caller's zeroed buffer. The result's bytes are copied into it without a terminating zero; nothing is
// written for an empty result. The caller must make Dest large enough: at most the length of Src in initials mode,
// 2.5 times (Wubi) or 3 times (Pinyin) for whole codes.
KV_IME_API void GetWbCode(const char* src, int32_t firstLetters, char* dest);
KV_IME_API void GetPyCode(const char* src, int32_t firstLetters, char* dest);

// The same results, cut to destSize bytes, so a text of any length is safe with a fixed buffer. Nothing is written
// past dest[destSize - 1] and no terminating zero is added; answers the number of bytes written. The program's
// callers go through these.
KV_IME_API size_t KvGetWbCodeBounded(const char* src, int32_t firstLetters, char* dest, size_t destSize);
KV_IME_API size_t KvGetPyCodeBounded(const char* src, int32_t firstLetters, char* dest, size_t destSize);
