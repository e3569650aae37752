/*
 * Returns the CPUID leaf 1 processor signature times 10000 plus its feature flags, wrapping modulo
 * 2^32; without CPUID it returns 4294957295, which is uint32(-10001).
 */
#include "core/ProcessorId.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define VEZURED_HAVE_CPUID 1
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <intrin.h>
#define VEZURED_HAVE_CPUID 1
#endif

std::uint32_t ProcessorId() {
#if defined(VEZURED_HAVE_CPUID)
#if defined(_MSC_VER)
    int regs[4] = {};
    __cpuid(regs, 0);
    if (regs[0] >= 1) {
        __cpuid(regs, 1);
        return std::uint32_t(regs[0]) * 10000u + std::uint32_t(regs[3]);
    }
#else
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) return std::uint32_t(eax) * 10000u + std::uint32_t(edx);
#endif
#endif
    return std::uint32_t(-10001);
}
