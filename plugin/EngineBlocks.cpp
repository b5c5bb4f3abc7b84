/*
 * Sizes and zeroes the delay rings; allocate must run before the first push or read, because the
 * buffer starts empty.
 */
#include "EngineBlocks.hpp"

namespace plonvar
{

namespace
{
uint32_t ringLength(double rate, double seconds, uint32_t margin)
{
    const uint64_t n = static_cast<uint64_t>(rate * seconds) + margin;
    uint64_t length = 16;
    // 0.5 s at 48 kHz with margin 4 needs 24004 samples and gets 32768, hence mask 32767.
    while (length < n)
        length <<= 1;
    return static_cast<uint32_t>(length);
}
} // namespace

void DelayLine::allocate(double rate, double seconds, uint32_t margin)
{
    const uint32_t length = ringLength(rate, seconds, margin);
    buffer.assign(length, 0.0f);
    mask = length - 1;
    writeIndex = 0;
}

void DelayLine::clear()
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

// Leaves delay untouched; a delay beyond the ring's length would wrap under the mask to a newer
// sample.
void AllpassLine::allocate(double rate, double seconds, uint32_t margin)
{
    const uint32_t length = ringLength(rate, seconds, margin);
    buffer.assign(length, 0.0f);
    mask = length - 1;
    writeIndex = 0;
}

void AllpassLine::clear()
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

} // namespace plonvar
