// Parameters of the input probe: what its editor reports for each kind of input.
#pragma once

enum InputProbeParameter : unsigned
{
    kProbePointerX = 0, // a press, each drag move and the release: x / window width, in one gesture
    kProbeWheel = 1, // each wheel step: one gesture with the running sum of vertical deltas
    kProbeKey = 2, // each key press: one gesture with the key's code point
    kProbeParameterCount
};
