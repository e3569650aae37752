#pragma once

#include <cstdint>

// Identifies the processor model: EAX * 10000 + EDX of CPUID leaf 1, modulo 2^32; 4294957295 (-10001 as an
// unsigned 32-bit number) where there is no CPUID. The same machine always gives the same value.
std::uint32_t ProcessorId();
