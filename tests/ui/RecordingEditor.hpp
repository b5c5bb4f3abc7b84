// The editor without its window, for tests: what it would send to DPF is recorded, the clock, the window
// width and the preset list are the test's.
#pragma once

#include "EditorModel.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace plonvar::test
{

constexpr int64_t kSecond = 1000000000;

class RecordingEditor : public EditorModel
{
public:
    struct Call
    {
        enum Kind
        {
            Begin,
            Value,
            End,
        } kind;
        uint32_t index;
        float value;
    };

    explicit RecordingEditor(int64_t clockAtConstruction = 7 * kSecond)
        : fClock(clockAtConstruction)
    {
        startClock();
    }

    // Sets the clock to `seconds` after the end of construction and runs one idle step.
    void idleAt(double seconds)
    {
        fClock = fStartTime + static_cast<int64_t>(seconds * 1e9);
        advanceMeters();
    }

    // Forgets what was sent so far.
    void clearRecord()
    {
        fCalls.clear();
        fStates.clear();
        fSizeRequests.clear();
        fCursors.clear();
        fRepaints = 0;
    }

    std::vector<Call> fCalls;
    std::vector<std::pair<std::string, std::string>> fStates;
    std::vector<std::pair<uint32_t, uint32_t>> fSizeRequests;
    std::vector<int32_t> fCursors;
    int fRepaints = 0;
    int64_t fClock;
    uint32_t fWidth = 960;

protected:
    void sendEditParameter(uint32_t index, bool started) override
    {
        fCalls.push_back(Call {started ? Call::Begin : Call::End, index, 0.0f});
    }
    void sendParameterValue(uint32_t index, float value) override
    {
        fCalls.push_back(Call {Call::Value, index, value});
    }
    void requestRepaint() override { ++fRepaints; }
    int64_t clockNanoseconds() const override { return fClock; }
    void sendState(const char* key, const char* value) override { fStates.emplace_back(key, value); }
    void requestWindowSize(uint32_t width, uint32_t height) override
    {
        fSizeRequests.emplace_back(width, height);
    }
    void setPointerCursor(int32_t cursor) override { fCursors.push_back(cursor); }
    uint32_t windowWidth() const override { return fWidth; }
};

} // namespace plonvar::test
