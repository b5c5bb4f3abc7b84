// The audio thread allocates nothing: this program replaces malloc and operator new and counts the calls
// made on the processing thread while the real modules process. The modules are loaded into this process,
// so their calls to malloc and operator new resolve to the replacements below.

#include "HostTestSupport.hpp"
#include "ParameterTable.hpp"
#include "SharedModules.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

// The C library's own entry points behind the public names. The replacements have to forward to
// these: a malloc that called malloc would recurse without end.
extern "C"
{
    void* __libc_malloc(size_t size);
    void* __libc_calloc(size_t count, size_t size);
    void* __libc_realloc(void* pointer, size_t size);
    void* __libc_memalign(size_t alignment, size_t size);
    void __libc_free(void* pointer);
}

namespace
{

// Relaxed additions are enough, because the total is a plain tally and no other data is published
// through it.
std::atomic<long> gAllocations {0};
// Per thread, so allocations made by other threads of the process while a counter lives do not
// enter the total.
thread_local bool tCounting = false;

// Runs inside malloc itself, so it must not allocate.
void count()
{
    if (tCounting)
        gAllocations.fetch_add(1, std::memory_order_relaxed);
}

// Shared by the throwing forms of operator new. It goes straight to the C library instead of
// through the malloc replacement, which would count the same request twice.
void* allocate(size_t size, size_t alignment)
{
    count();
    void* const p
        = alignment > alignof(std::max_align_t) ? __libc_memalign(alignment, size) : __libc_malloc(size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

// Counts the allocations made on this thread while it lives.
class AllocationCounter
{
public:
    // Starts from zero each time. Counters must not be nested: an inner one would wipe the outer
    // total, and its destructor would stop the counting for both.
    AllocationCounter()
    {
        gAllocations = 0;
        tCounting = true;
    }
    ~AllocationCounter() { tCounting = false; }

    // Reading does not reset the total, and the destructor leaves it alone too; the next counter's
    // constructor clears it.
    long count() const { return gAllocations.load(); }
};

} // namespace

extern "C"
{
    void* malloc(size_t size)
    {
        count();
        return __libc_malloc(size);
    }

    // Forwarded to the matching C library call, which does the zeroing.
    void* calloc(size_t n, size_t size)
    {
        count();
        return __libc_calloc(n, size);
    }

    // Counted whether the block grows, shrinks or stays where it is, so a resize on the processing
    // thread shows up whatever its outcome.
    void* realloc(void* pointer, size_t size)
    {
        count();
        return __libc_realloc(pointer, size);
    }

    void* memalign(size_t alignment, size_t size)
    {
        count();
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(size_t alignment, size_t size)
    {
        count();
        return __libc_memalign(alignment, size);
    }

    // Reports failure through its return value, not through errno or a null result as the other
    // functions do.
    int posix_memalign(void** pointer, size_t alignment, size_t size)
    {
        count();
        *pointer = __libc_memalign(alignment, size);
        return *pointer != nullptr ? 0 : 12; // ENOMEM
    }

    // Releases are not counted; the totals cover requests for memory alone.
    void free(void* pointer)
    {
        __libc_free(pointer);
    }
}

// Alignment 0 is below the default alignment, so allocate() takes its plain malloc path.
void* operator new(size_t size)
{
    return allocate(size, 0);
}

void* operator new[](size_t size)
{
    return allocate(size, 0);
}

void* operator new(size_t size, std::align_val_t alignment)
{
    return allocate(size, static_cast<size_t>(alignment));
}

void* operator new[](size_t size, std::align_val_t alignment)
{
    return allocate(size, static_cast<size_t>(alignment));
}

// The non-throwing forms bypass allocate(), which would throw on failure, and pass a null result
// on to the caller.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    count();
    return __libc_malloc(size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    count();
    return __libc_malloc(size);
}

// Every form of new here takes its memory from the C library's heap, so all the delete forms,
// sized or aligned, can hand it back through the same call.
void operator delete(void* pointer) noexcept
{
    __libc_free(pointer);
}

void operator delete[](void* pointer) noexcept
{
    __libc_free(pointer);
}

void operator delete(void* pointer, size_t) noexcept
{
    __libc_free(pointer);
}

void operator delete[](void* pointer, size_t) noexcept
{
    __libc_free(pointer);
}

void operator delete(void* pointer, std::align_val_t) noexcept
{
    __libc_free(pointer);
}

void operator delete[](void* pointer, std::align_val_t) noexcept
{
    __libc_free(pointer);
}

void operator delete(void* pointer, size_t, std::align_val_t) noexcept
{
    __libc_free(pointer);
}

void operator delete[](void* pointer, size_t, std::align_val_t) noexcept
{
    __libc_free(pointer);
}

using namespace plonvar;
using namespace plonvar::hosts;

namespace
{

// Sizes run from an empty block to the 4096 frames given at activation, and go up and down so that
// consecutive calls differ in length.
const uint32_t kBlocks[] = {0, 1, 17, 256, 600, 4096, 3, 256};

} // namespace

// The counter sees the module's own allocations (otherwise a zero below would prove nothing).
TEST(AllocationTest, CounterSeesTheModulesAllocations)
{
    ASSERT_TRUE(sharedClapModule().isLoaded()) << sharedClapModule().error();
    long clap = 0;
    {
        AllocationCounter counter;
        ClapInstance plugin(sharedClapModule());
        clap = counter.count();
    }
    EXPECT_GT(clap, 0);

    ASSERT_TRUE(sharedVst3Module().isLoaded()) << sharedVst3Module().error();
    long vst3 = 0;
    {
        AllocationCounter counter;
        Vst3Instance plugin(sharedVst3Module());
        vst3 = counter.count();
    }
    EXPECT_GT(vst3, 0);
}

TEST(AllocationTest, ClapProcessAllocatesNothing)
{
    ASSERT_TRUE(sharedClapModule().isLoaded()) << sharedClapModule().error();
    ClapInstance plugin(sharedClapModule());
    ASSERT_TRUE(plugin.init());
    ASSERT_TRUE(plugin.activate(48000.0, 1, 4096));
    ASSERT_TRUE(plugin.startProcessing());

    // The buffers and the transport are built before any counter exists, so their memory is not
    // charged to the plug-in.
    StereoBuffer input = makeNoise(4096, 0.5f);
    StereoBuffer output(4096);
    const clap_event_transport_t transport = makeClapTransport(CLAP_TRANSPORT_HAS_TEMPO, 97.0);

    long allocations = 0;
    // The rounds differ in two ways: bypass is on only in the second, and a transport is passed
    // only in the third.
    for (size_t round = 0; round < 3; ++round)
    {
        for (const uint32_t frames : kBlocks)
        {
            // Host changes on the way in, including the bypass on and off and an enumerated value.
            plugin.inputEvents().addParamValue(0, kParamBypass, round == 1 ? 1.0 : 0.0);
            // The remainder gives whole steps from 0 to 12: 17 frames select 4, 256 select 9 and
            // 4096 select 1.
            plugin.inputEvents().addParamValue(0, kParamFarSync, static_cast<double>(frames % 13));
            plugin.inputEvents().addParamValue(0, kParamOutput, -0.01 * frames);

            // Created after the events are queued, so the host's queue is left out. The host
            // wrapper's own process() runs inside the counted span and therefore must not allocate
            // either.
            AllocationCounter counter;
            const clap_process_status status = plugin.process(input.channels(), output.channels(), frames,
                                                              round == 2 ? &transport : nullptr);
            // Read before the assertion, which may allocate while the counter is still alive.
            allocations += counter.count();
            ASSERT_EQ(status, CLAP_PROCESS_CONTINUE);
        }
    }
    EXPECT_EQ(allocations, 0);
}

TEST(AllocationTest, Vst3ProcessAllocatesNothing)
{
    ASSERT_TRUE(sharedVst3Module().isLoaded()) << sharedVst3Module().error();
    Vst3Instance plugin(sharedVst3Module());
    ASSERT_TRUE(plugin.isCreated()) << plugin.error();
    // The loop picks ids from this list by parameter enumerator, so the size check has to pass
    // before any of them is used.
    const std::vector<v3_param_id> ids = plugin.pluginParameterIds();
    ASSERT_EQ(ids.size(), kParamCount);
    ASSERT_TRUE(plugin.start(48000.0, 4096));

    StereoBuffer input = makeNoise(4096, 0.5f);
    StereoBuffer output(4096);
    v3_process_context context {};
    // The flags tell the module which fields hold real values. The project time is flagged as well
    // and stays at the zero set by the initialiser.
    context.state
        = V3_PROCESS_CTX_TEMPO_VALID | V3_PROCESS_CTX_PROJECT_TIME_VALID | V3_PROCESS_CTX_TIME_SIG_VALID;
    context.sample_rate = 48000.0;
    context.bpm = 97.0;
    context.time_sig_numerator = 4;
    context.time_sig_denom = 4;

    long allocations = 0;
    for (size_t round = 0; round < 3; ++round)
    {
        for (const uint32_t frames : kBlocks)
        {
            plugin.inputParameterChanges().add(ids[kParamBypass], 0, round == 1 ? 1.0 : 0.0);
            // VST3 carries parameter values normalised to 0 to 1, so the step is divided by the
            // highest one: 256 frames give 9 / 12 = 0.75.
            plugin.inputParameterChanges().add(ids[kParamFarSync], 0, (frames % 13) / 12.0);
            plugin.inputParameterChanges().add(ids[kParamOutput], 7, 0.5);

            AllocationCounter counter;
            const v3_result result
                = plugin.process(input.channels(), output.channels(), static_cast<int32_t>(frames),
                                 round == 2 ? &context : nullptr);
            allocations += counter.count();
            ASSERT_EQ(result, V3_OK);
        }
    }
    EXPECT_EQ(allocations, 0);
}
