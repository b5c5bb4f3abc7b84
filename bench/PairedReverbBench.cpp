// The engine side by side with zita-rev1, an eight-line FDN reverb that users reach for when they want a
// cheap good reverb (Debian's guitarix-lv2, loaded through lilv). Both run in this one process on the same
// 48 kHz stereo noise in blocks of 256 frames, block by block, their order alternating from block to
// block, and each block is timed on the thread's CPU clock, so that both see the same caches, the same
// clock speed and the same neighbours on a shared machine. What counts is the ratio of one run.
//
// For each case it prints both costs in ns per frame (all blocks' time over all frames), the engine's cost
// over zita-rev1's, and each one's worst block over its median block. zita-rev1 runs at its defaults
// throughout. Pin it to one core: taskset -c 3 plonvar_paired_bench [blocks per case]

#include "BenchCases.hpp"
#include "DenormalsOff.hpp"

#include <lilv/lilv.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

using namespace plonvar;
using namespace plonvar::bench;

namespace
{

constexpr uint32_t kNoiseBlocks = 64;
constexpr uint32_t kWarmupBlocks = 200;
// Long enough for a card that stops sounding to fall asleep: the Far card sleeps after 4.5 s of silence.
constexpr uint32_t kSettleBlocks = static_cast<uint32_t>(6.0 * kRate / kBlock);
constexpr const char* kZitaUri
    = "http://guitarix.sourceforge.net/plugins/gx_zita_rev1_stereo#_zita_rev1_stereo";

int64_t threadNanoseconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Case
{
    const char* name;
    Setup setup;
    Move move;
    float amplitude; // of the noise; 0 for silence
    uint32_t warmupBlocks;
};

const Case kCases[] = {
    // Mode Active with the Close card, every parameter at its default, once the Far and Far Away cards,
    // which the mode leaves silent from the start, have fallen asleep.
    {"defaults (Close card)", defaults, noMove, 0.5f, kSettleBlocks},
    // Mode All: Close, Far and Far Away all sounding.
    {"Mode All, every card sounding", allCards, noMove, 0.5f, kWarmupBlocks},
    // Mode All while automation moves Far Away Size, Far Time, Close Pan and Far Away Pan every 4 blocks.
    {"Mode All, size, time and pans moving", allCards, swingParameters, 0.5f, kWarmupBlocks},
    // Silence in Mode All after every card has fallen asleep (the Far card after 4.5 s).
    {"silence, cards asleep", allCards, noMove, 0.0f, kSettleBlocks},
};

struct Noise
{
    std::vector<float> left, right;

    explicit Noise(float amplitude)
        : left(kBlock * kNoiseBlocks)
        , right(kBlock * kNoiseBlocks)
    {
        std::mt19937 rng(1234);
        std::uniform_real_distribution<float> dist(-amplitude, amplitude);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = amplitude > 0.0f ? dist(rng) : 0.0f;
            right[i] = amplitude > 0.0f ? dist(rng) : 0.0f;
        }
    }
};

// zita-rev1 through lilv: its control ports at their defaults, its audio ports on our buffers.
class Zita
{
public:
    Zita(LilvWorld* world, const LilvPlugin* plugin)
    {
        const uint32_t ports = lilv_plugin_get_num_ports(plugin);
        fControls.resize(ports, 0.0f);
        std::vector<float> mins(ports), maxs(ports), defaults(ports);
        lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), defaults.data());
        fInstance = lilv_plugin_instantiate(plugin, kRate, nullptr);
        if (fInstance == nullptr)
            return;

        LilvNode* audio = lilv_new_uri(world, LILV_URI_AUDIO_PORT);
        LilvNode* control = lilv_new_uri(world, LILV_URI_CONTROL_PORT);
        LilvNode* input = lilv_new_uri(world, LILV_URI_INPUT_PORT);
        for (uint32_t i = 0; i < ports; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            if (lilv_port_is_a(plugin, port, control))
            {
                fControls[i] = defaults[i] == defaults[i] ? defaults[i] : 0.0f;
                lilv_instance_connect_port(fInstance, i, &fControls[i]);
            }
            else if (lilv_port_is_a(plugin, port, audio))
            {
                if (lilv_port_is_a(plugin, port, input))
                    fAudioIn.push_back(i);
                else
                    fAudioOut.push_back(i);
            }
        }
        lilv_node_free(audio);
        lilv_node_free(control);
        lilv_node_free(input);
        if (fAudioIn.size() != 2 || fAudioOut.size() != 2)
        {
            lilv_instance_free(fInstance);
            fInstance = nullptr;
            return;
        }
        lilv_instance_activate(fInstance);
    }

    ~Zita()
    {
        if (fInstance == nullptr)
            return;
        lilv_instance_deactivate(fInstance);
        lilv_instance_free(fInstance);
    }

    Zita(const Zita&) = delete;
    Zita& operator=(const Zita&) = delete;

    bool ready() const { return fInstance != nullptr; }

    void run(const float* inL, const float* inR, float* outL, float* outR)
    {
        // The plug-in reads its inputs through non-const pointers; it does not write them.
        lilv_instance_connect_port(fInstance, fAudioIn[0], const_cast<float*>(inL));
        lilv_instance_connect_port(fInstance, fAudioIn[1], const_cast<float*>(inR));
        lilv_instance_connect_port(fInstance, fAudioOut[0], outL);
        lilv_instance_connect_port(fInstance, fAudioOut[1], outR);
        lilv_instance_run(fInstance, kBlock);
    }

private:
    LilvInstance* fInstance = nullptr;
    std::vector<float> fControls;
    std::vector<uint32_t> fAudioIn, fAudioOut;
};

struct Costs
{
    std::vector<int64_t> blocks;

    double nsPerFrame() const
    {
        int64_t total = 0;
        for (int64_t b : blocks)
            total += b;
        return static_cast<double>(total) / (static_cast<double>(blocks.size()) * kBlock);
    }

    double worstOverMedian() const
    {
        std::vector<int64_t> sorted = blocks;
        std::sort(sorted.begin(), sorted.end());
        const double median = static_cast<double>(sorted[sorted.size() / 2]);
        return median > 0.0 ? static_cast<double>(sorted.back()) / median : 0.0;
    }
};

void runCase(const Case& c, const LilvPlugin* plugin, LilvWorld* world, uint32_t blocks)
{
    auto engine = std::make_unique<SpatialEngine>();
    c.setup(*engine);
    prepareEngine(*engine, kRate);
    Zita zita(world, plugin);
    if (!zita.ready())
    {
        std::printf("zita-rev1 could not be instantiated\n");
        return;
    }

    const Noise noise(c.amplitude);
    std::vector<float> engineL(kBlock), engineR(kBlock), zitaL(kBlock), zitaR(kBlock);
    float* const engineOut[2] = {engineL.data(), engineR.data()};
    Costs engineCost, zitaCost;
    engineCost.blocks.reserve(blocks);
    zitaCost.blocks.reserve(blocks);

    const DenormalsOff denormalsOff; // as the plug-in (and most hosts) set it around processing
    for (uint32_t b = 0; b < c.warmupBlocks + blocks; ++b)
    {
        const uint32_t offset = (b % kNoiseBlocks) * kBlock;
        const float* const in[2] = {noise.left.data() + offset, noise.right.data() + offset};
        const bool timed = b >= c.warmupBlocks;
        const auto runEngine = [&]
        {
            c.move(*engine, b);
            const int64_t start = threadNanoseconds();
            processEngine(*engine, in, engineOut, kBlock);
            const int64_t spent = threadNanoseconds() - start;
            if (timed)
                engineCost.blocks.push_back(spent);
        };
        const auto runZita = [&]
        {
            const int64_t start = threadNanoseconds();
            zita.run(in[0], in[1], zitaL.data(), zitaR.data());
            const int64_t spent = threadNanoseconds() - start;
            if (timed)
                zitaCost.blocks.push_back(spent);
        };
        if (b % 2 == 0)
        {
            runEngine();
            runZita();
        }
        else
        {
            runZita();
            runEngine();
        }
    }

    const double engineNs = engineCost.nsPerFrame();
    const double zitaNs = zitaCost.nsPerFrame();
    std::printf("| %-38s | %7.2f | %7.2f | %5.2f | %6.1f | %6.1f |\n", c.name, engineNs, zitaNs,
                engineNs / zitaNs, engineCost.worstOverMedian(), zitaCost.worstOverMedian());
}

} // namespace

int main(int argc, char** argv)
{
    const uint32_t blocks = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 4000;
    if (blocks == 0)
    {
        std::fprintf(stderr, "usage: %s [blocks per case]\n", argv[0]);
        return 2;
    }

    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode* uri = lilv_new_uri(world, kZitaUri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    lilv_node_free(uri);
    if (plugin == nullptr)
    {
        std::printf("zita-rev1 (%s) is not installed: no paired benchmark. Debian's guitarix-lv2 has it.\n",
                    kZitaUri);
        lilv_world_free(world);
        return 0;
    }

    std::printf("48 kHz stereo noise, blocks of %u frames, %u timed blocks per case, thread CPU time, %s\n",
                kBlock, blocks,
                engineRunsWide() ? "the engine's wide form (AVX2, fused multiply-add)"
                                 : "the engine's baseline form");
    std::printf("| %-38s | %7s | %7s | %5s | %6s | %6s |\n", "case", "engine", "zita", "ratio", "worst",
                "worst");
    std::printf("| %-38s | %7s | %7s | %5s | %6s | %6s |\n", "", "ns/fr", "ns/fr", "", "/med E", "/med Z");
    for (const Case& c : kCases)
        runCase(c, plugin, world, blocks);

    lilv_world_free(world);
    return 0;
}
