// The built modules, loaded once per test program and kept until it exits.
#pragma once

#include "ClapHost.hpp"
#include "ModulePaths.hpp"
#include "Vst3Host.hpp"

namespace plonvar::hosts
{

inline ClapModule& sharedClapModule()
{
    static ClapModule module(clapModulePath());
    return module;
}

inline Vst3Module& sharedVst3Module()
{
    static Vst3Module module(vst3ModulePath());
    return module;
}

} // namespace plonvar::hosts
