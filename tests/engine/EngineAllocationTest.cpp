// Processing allocates nothing: every allocation function of the program is replaced by one that counts
// while counting is switched on.

#include "EngineTestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Constant-initialised, so the operators below can read it even for allocations made before main.
// It stays off outside the measured stretches, which keeps set-up and the test framework out of
// the count.
std::atomic<bool> gCounting {false};
std::atomic<long> gAllocations {0};

void noteAllocation()
{
    if (gCounting.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
}

// malloc(0) may return null, which would look like exhaustion here, while operator new owes a
// non-null pointer even for size 0; hence the request for one byte.
void* allocateOrThrow(std::size_t size)
{
    noteAllocation();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return allocateOrThrow(size);
}

void* operator new[](std::size_t size)
{
    return allocateOrThrow(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    // Null goes back to the caller on failure; this form must not throw.
    return std::malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

#if defined(__GLIBC__)
// The C allocator too, where the C library lets a program stand in for it.
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);

// Forwarding to __libc_malloc avoids calling itself. An operator new passes through here as well
// and so counts twice, which is harmless because the test only tells zero from non-zero.
extern "C" void* malloc(std::size_t size)
{
    noteAllocation();
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc(p, size);
}
#endif

using namespace plonvar;
using namespace plonvar::test;

TEST(EngineAllocation, ProcessingAllocatesNothing)
{
    const DenormalsOff denormalsOff;
    const auto engine = makeEngine(48000.0, [](SpatialEngine& e) { e.params[kParamMode] = 1.0f; });
    const Stereo in = noise(48000, 0.5f);
    Stereo out(in.size());

    // The engine and both buffers exist by now, so only the loop is measured.
    gCounting = true;
    // 48000 frames make 94 calls: 93 of 512 frames and a last one of 384.
    for (size_t pos = 0; pos < in.size(); pos += 512)
    {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(512, in.size() - pos));
        const float* const inputs[2] = {in.l.data() + pos, in.r.data() + pos};
        float* const outputs[2] = {out.l.data() + pos, out.r.data() + pos};
        // Both fast forms, where the processor runs the wide one.
        const ProcessFunction process = (pos / 512) % 2 == 0 ? processEngine : processEngineBaseline;
        process(*engine, inputs, outputs, n);
        // Size and tempo change between calls, so reacting to them is measured too: pos 512 gives
        // size 12 and tempo 91.
        engine->params[kParamFarAwaySize] = static_cast<float>(pos % 100);
        engine->tempo = 90.0 + static_cast<double>(pos % 7);
        processEngineReference(*engine, inputs, outputs, 0);
    }
    // Off before the expectation, which may allocate itself.
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);

    // The counter does see allocations.
    gCounting = true;
    prepareEngine(*engine, 96000.0);
    gCounting = false;
    EXPECT_GT(gAllocations.load(), 0);
}
