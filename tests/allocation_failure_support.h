#pragma once
// Tests of a work block that cannot be had ask for one larger than any address space. Under the
// address sanitizer such a request ends the process, whatever the code would do with the failure,
// so those tests are skipped there.
namespace quorra::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace quorra::test
