// One way to drive the plug-in through either real module, for tests that must hold in both formats:
// parameters by plug-in index in plain units, audio blocks, the host tempo and the output parameters.
//
//     ClapModule clap(clapModulePath());
//     std::unique_ptr<PluginDriver> plugin = makeClapDriver(clap);
//     plugin->activate(48000.0, 4096);
//     plugin->setParameter(kParamBypass, 1.0);     // delivered with the next process call, at its start
//     plugin->process(inputs, outputs, 256);
//     double echoMs; plugin->outputValue(kParamEchoTime, echoMs);
//
// Parameter indices are the plug-in's own (0 to 45); the driver maps them to the format's ids.
#pragma once

#include "ClapHost.hpp"
#include "Vst3Host.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace plonvar::hosts
{

class PluginDriver
{
public:
    virtual ~PluginDriver() = default;

    virtual const char* formatName() const = 0;
    // False when the instance could not be created.
    virtual bool isReady() const = 0;

    // Activates at `sampleRate` for blocks of up to `maxFrames` and starts processing.
    virtual bool activate(double sampleRate, uint32_t maxFrames) = 0;
    virtual void deactivate() = 0;

    // Queues a plain value for plug-in parameter `index`, applied at the start of the next process call.
    virtual void setParameter(uint32_t index, double plain) = 0;
    // The host tempo sent with every following process call; 0 sends none.
    virtual void setTempo(double bpm) = 0;
    // Two input and two output channel pointers (they may be the same memory).
    virtual bool process(const float* const* inputs, float* const* outputs, uint32_t frames) = 0;

    // The current plain value of plug-in parameter `index` as the host sees it (for the outputs: the last
    // value the plug-in reported).
    virtual bool parameterValue(uint32_t index, double& plain) = 0;

    // The plug-in's state through the format's stream, moving at most `chunk` bytes per call.
    virtual bool saveState(std::string& blob, size_t chunk) = 0;
    virtual bool loadState(const std::string& blob, size_t chunk) = 0;
};

std::unique_ptr<PluginDriver> makeClapDriver(const ClapModule& module);
std::unique_ptr<PluginDriver> makeVst3Driver(Vst3Module& module);

} // namespace plonvar::hosts
