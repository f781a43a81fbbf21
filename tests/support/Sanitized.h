// Whether the tests were built with a sanitizer, under which memory and time
// figures mean nothing; and whether that sanitizer is ThreadSanitizer, under
// which work of one thread runs many times slower and checks nothing more.
#pragma once

#include "toolkit/Memory.h"

#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitized = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kThreadSanitized = true;
#else
inline constexpr bool kThreadSanitized = false;
#endif
#else
inline constexpr bool kThreadSanitized = false;
#endif

inline constexpr bool kSanitized = kUnderAddressSanitizer || kThreadSanitized;
