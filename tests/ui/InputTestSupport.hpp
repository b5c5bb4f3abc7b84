// Pointer input on an editor without its window: presses, releases, moves and wheel steps in design
// units, and the calls they should send, compared as whole sequences.
#pragma once

#include "DistanceGeometry.hpp"
#include "RecordingEditor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

namespace plonvar::test
{

using Call = RecordingEditor::Call;

constexpr uint32_t kNoModifiers = 0;
constexpr uint32_t kShift = 1;
constexpr uint32_t kControl = 2;

inline bool operator==(const Call& a, const Call& b)
{
    return a.kind == b.kind && a.index == b.index && a.value == b.value;
}

inline void PrintTo(const Call& call, std::ostream* out)
{
    const char* const kinds[] = {"begin", "value", "end"};
    *out << kinds[call.kind] << " " << call.index;
    if (call.kind == Call::Value)
        *out << " = " << call.value;
}

inline Call begin(uint32_t index)
{
    return Call {Call::Begin, index, 0.0f};
}

inline Call value(uint32_t index, float v)
{
    return Call {Call::Value, index, v};
}

inline Call end(uint32_t index)
{
    return Call {Call::End, index, 0.0f};
}

// One complete edit: begin, the value, end.
inline std::vector<Call> gesture(uint32_t index, float v)
{
    return {begin(index), value(index, v), end(index)};
}

inline std::vector<Call> operator+(std::vector<Call> a, const std::vector<Call>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The host's view of a run of calls: every begin is followed by exactly one end for the same parameter,
// no parameter is begun twice before its end, no end comes without a begin, and every value is sent
// inside an open gesture on its parameter. With `allClosed`, nothing may be left open at the end.
inline ::testing::AssertionResult gesturesBalanced(const std::vector<Call>& calls, bool allClosed = true)
{
    std::vector<uint32_t> open;
    for (size_t i = 0; i < calls.size(); ++i)
    {
        const Call& call = calls[i];
        const auto at = std::find(open.begin(), open.end(), call.index);
        switch (call.kind)
        {
        case Call::Begin:
            if (at != open.end())
                return ::testing::AssertionFailure() << "call " << i << ": " << call.index << " begun twice";
            open.push_back(call.index);
            break;
        case Call::Value:
            if (at == open.end())
                return ::testing::AssertionFailure()
                    << "call " << i << ": value for " << call.index << " outside a gesture";
            break;
        case Call::End:
            if (at == open.end())
                return ::testing::AssertionFailure()
                    << "call " << i << ": end of " << call.index << " without a begin";
            open.erase(at);
            break;
        }
    }
    if (allClosed && !open.empty())
        return ::testing::AssertionFailure() << open.size() << " gestures left open, first " << open.front();
    return ::testing::AssertionSuccess();
}

inline bool press(RecordingEditor& editor, float x, float y, uint32_t timeMs = 0,
                  uint32_t modifiers = kNoModifiers)
{
    return editor.mouseButton(1, true, x, y, modifiers, timeMs);
}

inline bool release(RecordingEditor& editor, float x = 0.0f, float y = 0.0f)
{
    return editor.mouseButton(1, false, x, y, kNoModifiers, 0);
}

// A press and release on knob k (an index into the layout) at time t.
inline bool clickKnob(RecordingEditor& editor, int32_t k, uint32_t timeMs, uint32_t modifiers = kNoModifiers)
{
    const bool consumed = press(editor, editor.fControls[k].x, editor.fControls[k].y, timeMs, modifiers);
    release(editor);
    return consumed;
}

inline ViewPoint sourceDot(const RecordingEditor& editor, int32_t card)
{
    return sourceDotPosition(editor.fValues, card);
}

} // namespace plonvar::test
