// Flush-to-zero and denormals-are-zero in the processor's control register for the life of one object:
// the plug-in holds one around every processing call, and the caller's register comes back unchanged.
#pragma once

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define PLONVAR_HAVE_MXCSR 1
#endif

namespace plonvar
{

class DenormalsOff
{
public:
    // The register's flush-to-zero (0x8000) and denormals-are-zero (0x0040) bits.
    static constexpr unsigned int kFlushBits = 0x8040u;

    DenormalsOff()
    {
#ifdef PLONVAR_HAVE_MXCSR
        fSaved = _mm_getcsr();
        _mm_setcsr(fSaved | kFlushBits);
#endif
    }

    ~DenormalsOff()
    {
#ifdef PLONVAR_HAVE_MXCSR
        _mm_setcsr(fSaved);
#endif
    }

    DenormalsOff(const DenormalsOff&) = delete;
    DenormalsOff& operator=(const DenormalsOff&) = delete;

private:
    unsigned int fSaved = 0;
};

} // namespace plonvar
