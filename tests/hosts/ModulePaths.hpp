// Paths of the built plug-in modules, as the build passes them to the test programs.
//
// The build runs on Linux; its Windows test programs run under wine, which shows the Linux root as drive
// Z:, so an absolute Linux path is handed to them as Z:\... .
#pragma once

#include <string>

namespace plonvar::hosts
{

inline std::string hostVisiblePath(const char* buildPath)
{
    std::string path(buildPath);
#ifdef _WIN32
    if (!path.empty() && path[0] == '/')
    {
        for (char& c : path)
        {
            if (c == '/')
                c = '\\';
        }
        path = "Z:" + path;
    }
#endif
    return path;
}

#ifdef PLONVAR_TEST_CLAP_MODULE
// The .clap file.
inline std::string clapModulePath()
{
    return hostVisiblePath(PLONVAR_TEST_CLAP_MODULE);
}
#endif

#ifdef PLONVAR_TEST_VST3_MODULE
// The shared library inside the .vst3 bundle (Contents/<arch>/...).
inline std::string vst3ModulePath()
{
    return hostVisiblePath(PLONVAR_TEST_VST3_MODULE);
}

// The .vst3 bundle folder.
inline std::string vst3BundlePath()
{
    return hostVisiblePath(PLONVAR_TEST_VST3_BUNDLE);
}
#endif

} // namespace plonvar::hosts
