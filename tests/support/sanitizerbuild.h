#ifndef TESTS_SUPPORT_SANITIZERBUILD_H
#define TESTS_SUPPORT_SANITIZERBUILD_H

// KT7_ADDRESS_SANITIZER is 1 where AddressSanitizer's allocator replaces the
// C library's (GCC says so by a macro, clang by a feature test).
#if defined(__SANITIZE_ADDRESS__)
#define KT7_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KT7_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef KT7_ADDRESS_SANITIZER
#define KT7_ADDRESS_SANITIZER 0
#endif

#endif // TESTS_SUPPORT_SANITIZERBUILD_H
