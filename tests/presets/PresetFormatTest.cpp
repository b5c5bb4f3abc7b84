/*
 * Pins down the preset text format: the exact text serializePreset writes, the lines
 * parsePresetText accepts, and how names are cleaned for the text and for the file name. Writer
 * and reader are first checked apart against literal text, then together by sending the factory
 * presets through both. Everything happens in memory, mostly from tables of cases, and the tests
 * share no state. Where the reader fills a name or values, these often start out stale, so that a
 * result it fails to overwrite shows up.
 */
#include "PresetFormat.hpp"
#include "FactoryPresets.hpp"
#include "ParameterValues.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace plonvar;
using Values = plonvar::test::ParameterValues;

namespace
{

// The count is of pieces, not bytes: a two-byte character repeated 45 times gives 90 bytes.
std::string repeat(const std::string& piece, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// The line of `text` that starts with `key` followed by "=", without its line feed.
std::string lineFor(const std::string& text, const std::string& key)
{
    // The line feed in front keeps a key from matching the tail of a longer one, so "level" is not
    // found in "c_level=". It also means the very first line of the text cannot be found.
    const std::string start = "\n" + key + "=";
    const size_t at = text.find(start);
    if (at == std::string::npos)
        return std::string();
    // Skips the line feed that was matched. If no further line feed follows, the length comes out
    // huge and substr stops at the end of the text.
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

// Bytes 0x01 to 0x1F.
std::string controlBytes()
{
    std::string bytes;
    for (char c = 1; c < 0x20; ++c)
        bytes += c;
    return bytes;
}

} // namespace

TEST(PresetFormat, InitIsWrittenByteForByte)
{
    // Values are whole ten-thousandths: mix=1000000 is 100 and f_time=3200000 is 320. The order of
    // the lines is fixed as well, since the whole text is compared.
    const std::string expected
        = "# PLONVAR RZ preset\n"
          "name=Init\n"
          "plonvar=0\noutput=0\nmix=1000000\nmode=0\nactive=0\n"
          "c_pan=0\nc_width=1000000\nc_dist=500000\nc_level=0\nc_solo=0\nc_bypass=0\n"
          "c_prox=500000\nc_presence=20000\nc_punch=300000\nc_drive=0\n"
          "f_pan=0\nf_width=1000000\nf_dist=500000\nf_level=0\nf_solo=0\nf_bypass=0\n"
          "f_time=3200000\nf_sync=0\nf_feedback=400000\nf_travel=500000\nf_room=400000\n"
          "a_pan=0\na_width=1000000\na_dist=500000\na_level=0\na_solo=0\na_bypass=0\n"
          "a_size=600000\na_decay=35000\na_air=500000\na_thin=300000\na_fade=500000\n";
    const Values defaults;
    const std::string text = serializePreset("Init", defaults.v);
    EXPECT_EQ(text, expected);

    // The name and mix are set to something else beforehand, so a reader that left them alone
    // would fail.
    std::string name = "stale";
    Values read;
    read.v[kParamMix] = 7.0f;
    EXPECT_TRUE(parsePresetText(text, name, read.v));
    EXPECT_EQ(name, "Init");
    for (uint32_t i = 0; i < kControlParamCount; ++i)
        EXPECT_EQ(read.v[i], defaults.v[i]) << kParameterDefs[i].symbol;
}

TEST(PresetFormat, ValuesAreWrittenAsTenThousandthsRounded)
{
    struct Case
    {
        uint32_t index;
        float value;
        const char* line;
    };
    // Rounding goes to the nearest step on both sides of zero: 0.00016 is 1.6 steps and becomes 2,
    // -0.00016 becomes -2. A negative value that rounds to zero, such as -0.00001, must be written
    // as 0 without a sign.
    const Case cases[] = {
        {kParamOutput, -2.0f, "output=-20000"},      {kParamMix, 100.0f, "mix=1000000"},
        {kParamFarAwayDecay, 3.5f, "a_decay=35000"}, {kParamFarAwayDecay, 2.2f, "a_decay=22000"},
        {kParamClosePan, 0.0f, "c_pan=0"},           {kParamClosePan, -0.0f, "c_pan=0"},
        {kParamClosePan, -0.00001f, "c_pan=0"},      {kParamClosePan, 0.0123f, "c_pan=123"},
        {kParamClosePan, -0.0123f, "c_pan=-123"},    {kParamClosePan, 0.00016f, "c_pan=2"},
        {kParamClosePan, -0.00016f, "c_pan=-2"},     {kParamFarTime, 2000.0f, "f_time=20000000"},
    };
    for (const Case& c : cases)
    {
        Values values;
        values.v[c.index] = c.value;
        const std::string text = serializePreset("x", values.v);
        EXPECT_EQ(lineFor(text, kParameterDefs[c.index].symbol), c.line);
    }
}

TEST(PresetFormat, WrittenTextHasThirtyNineLinesAndASafeName)
{
    const Values values;
    const std::string text = serializePreset("  Kick/Snare: 2 ..", values.v);
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    // One comment line, one name line and 37 parameter lines.
    EXPECT_EQ(lines, 39u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // The comment line takes 20 bytes with its line feed. The next 22 hold the cleaned name line
    // and the start of the first parameter, so nothing can stand between them.
    EXPECT_EQ(text.substr(20, 22), "name=KickSnare 2\nplonv");
}

TEST(PresetFormat, ParameterLinesAreReadAsTheCRuntimeWould)
{
    // Here taken is the expected return value and index names the one parameter that may differ
    // from its default. The text is a std::string because some cases hold NUL bytes.
    struct Case
    {
        std::string text;
        bool taken;
        uint32_t index;
        float value;
    };
    // The key must match exactly, including case and spaces, and ends at the first "=". The number
    // may have leading white space and a sign, and reading stops at the first character that does
    // not belong to it: 250 gives 0.025 and "-20000 dB" gives -2. A value without digits does not
    // count, so "mix=abc" leaves an earlier mix=100000 standing at 10.
    const std::vector<Case> cases = {
        {"mix=250", true, kParamMix, 0.025f},
        {"mix= 500000", true, kParamMix, 50.0f},
        {"mix=\t\v 500000", true, kParamMix, 50.0f},
        {"mix=+500000", true, kParamMix, 50.0f},
        {"output=-20000 dB", true, kParamOutput, -2.0f},
        {"mix=500000=7", true, kParamMix, 50.0f},
        {std::string("mix=500000\0junk", 15), true, kParamMix, 50.0f},
        // clamped to the range, also beyond 64 bits
        {"output=999999999", true, kParamOutput, 12.0f},
        {"output=-999999999", true, kParamOutput, -24.0f},
        {"c_solo=30000", true, kParamCloseSolo, 1.0f},
        {"mix=99999999999999999999999999", true, kParamMix, 100.0f},
        {"output=-99999999999999999999999999", true, kParamOutput, -24.0f},
        {"output=-9223372036854775808", true, kParamOutput, -24.0f},
        // line ends, comments, repeated keys
        {"# PLONVAR RZ preset\r\nname=A\r\nmix=500000\r\n", true, kParamMix, 50.0f},
        {"\r\n\r\nmix=500000\r", true, kParamMix, 50.0f},
        {"mix=100000\nmix=200000\n", true, kParamMix, 20.0f},
        {"mix=100000\nmix=abc\n", true, kParamMix, 10.0f},
        {"name=x\nf_time=20000\n", true, kParamFarTime, 20.0f},
        // no parameter line taken
        {"", false, kParamMix, 100.0f},
        {"# PLONVAR RZ preset\nname=Something\n", false, kParamMix, 100.0f},
        {"mix=abc\nmix=\nmix=-\nmix=+\nmix= \n", false, kParamMix, 100.0f},
        {"Mix=500000\nmix =500000\nMIX=1\n", false, kParamMix, 100.0f},
        {"# mix=500000\n", false, kParamMix, 100.0f},
        {"  # mix=500000\n  #mix\n", false, kParamMix, 100.0f},
        {"=500000\nmix\nunknown=5\n", false, kParamMix, 100.0f},
        {std::string("\0\xff\xfe=\n\x80mix=1\n", 11), false, kParamMix, 100.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::string name;
        Values values;
        for (float& v : values.v)
            v = -1000.0f; // the reader must overwrite every value
        EXPECT_EQ(parsePresetText(c.text, name, values.v), c.taken);
        for (uint32_t i = 0; i < kControlParamCount; ++i)
        {
            // Parameters the text does not mention must come back at their defaults, not at the
            // -1000 they were given.
            const float expected = i == c.index ? c.value : kParameterDefs[i].defaultValue;
            EXPECT_EQ(values.v[i], expected) << kParameterDefs[i].symbol;
        }
    }
}

TEST(PresetFormat, NameLineIsSanitisedAndTheLastOneWins)
{
    struct Case
    {
        const char* text;
        const char* name;
    };
    // A later name line replaces an earlier one even when it is empty. Keys are case-sensitive,
    // and only the first "=" separates, so "a=b" survives as a name.
    const Case cases[] = {
        {"mix=0\n", ""},
        {"name=My/Preset\nmix=0\n", "MyPreset"},
        {"name=a=b\nmix=0\n", "a=b"},
        {"name=Drums\r\nmix=0\r\n", "Drums"},
        {"name=  spaced  \nmix=0\n", "spaced"},
        {"name=first\nmix=0\nname=second\n", "second"},
        {"name=first\nname=\nmix=0\n", ""},
        {"Name=upper\nname =space\nmix=0\n", ""},
    };
    for (const Case& c : cases)
    {
        // Without a valid name line the reader has to clear the name, while the return value
        // depends on the parameter lines alone.
        std::string name = "stale";
        Values values;
        EXPECT_TRUE(parsePresetText(c.text, name, values.v)) << c.text;
        EXPECT_EQ(name, c.name) << c.text;
    }
}

TEST(PresetFormat, EveryFactoryPresetSurvivesWriteAndRead)
{
    for (const FactoryPreset& preset : kFactoryPresets)
    {
        SCOPED_TRACE(preset.name);
        std::string name;
        Values values;
        ASSERT_TRUE(parsePresetText(serializePreset(preset.name, preset.values), name, values.v));
        EXPECT_EQ(name, preset.name);
        // Compared exactly, so each factory value must survive rounding to ten-thousandths; one
        // with finer digits would fail here.
        for (uint32_t i = 0; i < kControlParamCount; ++i)
            EXPECT_EQ(values.v[i], preset.values[i]) << kParameterDefs[i].symbol;
    }
}

TEST(PresetFormat, SanitiserRules)
{
    struct Case
    {
        std::string input;
        std::string expected;
    };
    const std::string e = "\xC3\xA9"; // two-byte character
    const std::string clef = "\xF0\x9D\x84\x9E"; // four-byte character
    // The order of the steps decides the result: forbidden bytes are dropped, then the name is cut
    // to 40 characters, then trimmed. Thus 39 letters, a space and "b" are cut after the space and
    // end as 39 letters. Spaces go from both ends, but full stops only from the end, so ". hidden"
    // stays.
    const std::vector<Case> cases = {
        {"", ""},
        {"  My/Preset: 1 ..", "MyPreset 1"},
        {". hidden", ". hidden"},
        {"....", ""},
        {"    ", ""},
        {" . . ", ""},
        {"abc. . ", "abc"},
        {"  . x", ". x"},
        {"\\/:*?\"<>|", ""},
        {"a\tb\x7f"
         "c\x01\x1f",
         "abc"},
        {repeat("a", 50), repeat("a", 40)},
        {repeat(e, 45), repeat(e, 40)},
        {repeat(clef, 41), repeat(clef, 40)},
        // dropped bytes do not count toward the 40
        {repeat("a?", 40) + "b", repeat("a", 40)},
        {repeat("\x01z", 41), repeat("z", 40)},
        // the cut comes first, then the trimming
        {repeat("a", 39) + " b", repeat("a", 39)},
        // a lead byte at the end is copied with what is left of its sequence
        {"ab\xE2", "ab\xE2"},
        {"ab\xE2\x82", "ab\xE2\x82"},
        // stray continuation bytes and 0xF8 to 0xFF stand alone
        {repeat("\x80", 41), repeat("\x80", 40)},
        {"\xF8\xFF"
         "a",
         "\xF8\xFF"
         "a"},
        {"Caf" + e + " " + clef, "Caf" + e + " " + clef},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        const std::string clean = sanitizePresetName(c.input);
        EXPECT_EQ(clean, c.expected);
        // Cleaning twice must change nothing, because a cleaned name can pass through the
        // sanitiser again when it is saved or read back.
        EXPECT_EQ(sanitizePresetName(clean), clean); // holds for every case above
    }
}

TEST(PresetFormat, MalformedUtf8LetsNoForbiddenByteThrough)
{
    // A lead byte takes only the continuation bytes (0x80 to 0xBF) that follow it; whatever else follows
    // is judged as a character of its own.
    struct Case
    {
        std::string input;
        std::string expected;
    };
    const std::string forbidden = std::string("\\/:*?\"<>|\x7f") + controlBytes();
    // Built from two pieces, because "a" is a hex digit and would be read as part of the escape.
    const std::string leadThenA = std::string("\xE2") + "a";
    // In the third case the lead byte meets a backslash and stands alone, the backslash is
    // dropped, and the leftover continuation byte is kept. With 25 pairs of lead byte and "a",
    // each byte counts as a character, so the cut at 40 leaves 20 pairs.
    const std::vector<Case> cases = {
        {"\xC3/x", "\xC3x"},
        {"\xC3\n", "\xC3"},
        {"\xC3\\\xA9", "\xC3\xA9"},
        {"\xE2:?y", "\xE2y"},
        {"\xE2\x82:", "\xE2\x82"},
        {"\xF0\x9D\x84|", "\xF0\x9D\x84"},
        {"\xF0\x9D\"\x9E", "\xF0\x9D\x9E"},
        {"a\xF3\r\nb", std::string("a\xF3") + "b"},
        // a lead byte followed by another lead byte stands alone and counts as one character
        {"\xC3\xC3\xA9", "\xC3\xC3\xA9"},
        {repeat("\xC3/", 45), repeat("\xC3", 40)},
        {repeat(leadThenA, 25), repeat(leadThenA, 20)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        const std::string clean = sanitizePresetName(c.input);
        EXPECT_EQ(clean, c.expected);
        EXPECT_EQ(clean.find_first_of(forbidden), std::string::npos);
        EXPECT_EQ(sanitizePresetName(clean), clean);
    }

    // A name cannot carry a line of its own into the written text.
    const std::string text = serializePreset("\xC3\nmix=0", Values().v);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 39);
    // The line feed is dropped and "mix=0" becomes part of the name, so the real mix line still
    // shows the default of 100.
    EXPECT_EQ(lineFor(text, "mix"), "mix=1000000");
}

TEST(PresetFormat, FileNameIsTheSafeNameWithTheExtension)
{
    EXPECT_EQ(presetFileName("Kick/Snare"), "KickSnare.qvpreset");
    EXPECT_EQ(presetFileName(" Lead. "), "Lead.qvpreset");
    // A name with nothing left yields the bare extension, so a caller has to reject an empty name
    // itself.
    EXPECT_EQ(presetFileName("???"), ".qvpreset");
}
