// A tiny test plug-in whose editor turns every pointer, wheel and key event into a parameter gesture,
// so that tests can check the whole road from an X input event to the host's CLAP events.
#ifndef DISTRHO_PLUGIN_INFO_H_INCLUDED
#define DISTRHO_PLUGIN_INFO_H_INCLUDED

#define DISTRHO_PLUGIN_BRAND "plonvar-tests"
#define DISTRHO_PLUGIN_NAME "Input Probe"
#define DISTRHO_PLUGIN_URI "https://tarkun.com/plugins/plonvar-input-probe"
#define DISTRHO_PLUGIN_CLAP_ID "com.tarkun.plonvar-input-probe"
#define DISTRHO_PLUGIN_CLAP_FEATURES "audio-effect", "stereo"
#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx"

#define DISTRHO_PLUGIN_NUM_INPUTS 2
#define DISTRHO_PLUGIN_NUM_OUTPUTS 2
#define DISTRHO_PLUGIN_IS_RT_SAFE 1

#define DISTRHO_PLUGIN_HAS_UI 1
#define DISTRHO_UI_USE_NANOVG 1
#define DISTRHO_UI_DEFAULT_WIDTH 600
#define DISTRHO_UI_DEFAULT_HEIGHT 400

#endif // DISTRHO_PLUGIN_INFO_H_INCLUDED
