// The 37 control values for a test, starting from the defaults, with changes chained by set():
//     ParameterValues().set(kParamMode, 1).set(kParamFarSolo, 1).v
#pragma once

#include "ParameterTable.hpp"

namespace plonvar::test
{

struct ParameterValues
{
    float v[kControlParamCount];

    ParameterValues() { copyParameterDefaults(v); }

    ParameterValues& set(uint32_t index, float value)
    {
        v[index] = value;
        return *this;
    }
};

} // namespace plonvar::test
