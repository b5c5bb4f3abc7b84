// Small helpers shared by the host tests: test signals and a reader for the plug-in's saved state.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace plonvar::hosts
{

// A stereo buffer pair with channel pointers for process calls.
struct StereoBuffer
{
    explicit StereoBuffer(size_t frames = 0)
        : left(frames, 0.0f)
        , right(frames, 0.0f)
    {
    }

    size_t frames() const { return left.size(); }
    float* const* channels()
    {
        fPointers[0] = left.data();
        fPointers[1] = right.data();
        return fPointers;
    }
    // The same memory from `offset` on, for a block of a longer buffer.
    float* const* channelsAt(size_t offset)
    {
        fPointers[0] = left.data() + offset;
        fPointers[1] = right.data() + offset;
        return fPointers;
    }

    std::vector<float> left;
    std::vector<float> right;

private:
    float* fPointers[2] = {};
};

// Deterministic noise in [-amplitude, amplitude) (a linear congruential generator).
inline StereoBuffer makeNoise(size_t frames, float amplitude = 0.5f, uint32_t seed = 12345u)
{
    StereoBuffer buffer(frames);
    uint32_t state = seed;
    auto next = [&state, amplitude]
    {
        state = state * 1664525u + 1013904223u;
        return (static_cast<float>(state >> 8) * (1.0f / 8388608.0f) - 1.0f) * amplitude;
    };
    for (size_t i = 0; i < frames; ++i)
    {
        buffer.left[i] = next();
        buffer.right[i] = next();
    }
    return buffer;
}

// The plug-in's saved state as its wrapper writes it: zero-terminated texts, states between
// "__dpf_state_begin__" and "__dpf_state_end__" as key, value pairs, parameters between
// "__dpf_parameters_begin__" and "__dpf_parameters_end__" as symbol, value pairs, then the byte 0xFE.
struct SavedState
{
    bool complete = false;
    std::map<std::string, std::string> states;
    std::vector<std::pair<std::string, std::string>> parameters;
};

inline SavedState readSavedState(const std::string& blob)
{
    SavedState saved;
    std::vector<std::string> texts;
    size_t start = 0;
    for (size_t i = 0; i < blob.size(); ++i)
    {
        if (blob[i] == '\xfe' && i == start)
        {
            saved.complete = true;
            break;
        }
        if (blob[i] == '\0')
        {
            texts.push_back(blob.substr(start, i - start));
            start = i + 1;
        }
    }

    enum
    {
        kNone,
        kStates,
        kParameters
    } section
        = kNone;
    for (size_t i = 0; i < texts.size(); ++i)
    {
        const std::string& text = texts[i];
        if (text == "__dpf_state_begin__")
            section = kStates;
        else if (text == "__dpf_parameters_begin__")
            section = kParameters;
        else if (text == "__dpf_state_end__" || text == "__dpf_parameters_end__")
            section = kNone;
        else if (section != kNone && i + 1 < texts.size())
        {
            if (section == kStates)
                saved.states[text] = texts[i + 1];
            else
                saved.parameters.emplace_back(text, texts[i + 1]);
            ++i;
        }
    }
    return saved;
}

// The same blob with the value of state `key` replaced.
inline std::string withStateValue(const std::string& blob, const std::string& key,
                                  const std::string& oldValue, const std::string& newValue)
{
    const std::string from
        = std::string(1, '\0') + key + std::string(1, '\0') + oldValue + std::string(1, '\0');
    const std::string to
        = std::string(1, '\0') + key + std::string(1, '\0') + newValue + std::string(1, '\0');
    std::string result = blob;
    const size_t at = result.find(from);
    if (at != std::string::npos)
        result.replace(at, from.size(), to);
    return result;
}

} // namespace plonvar::hosts
