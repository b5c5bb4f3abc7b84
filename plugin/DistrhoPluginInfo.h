// Build-time description of the plug-in, read by DPF's wrappers.
#ifndef DISTRHO_PLUGIN_INFO_H_INCLUDED
#define DISTRHO_PLUGIN_INFO_H_INCLUDED

#define DISTRHO_PLUGIN_BRAND "tarkun"
#define DISTRHO_PLUGIN_NAME "PLONVAR RZ"
#define DISTRHO_PLUGIN_URI "https://tarkun.com/plugins/plonvar-rz"
#define DISTRHO_PLUGIN_CLAP_ID "com.tarkun.plonvar-rz"

// Four-character codes: the plug-in's own and the maker's. The brand code is the last word of the
// VST3 class identifiers.
#define DISTRHO_PLUGIN_UNIQUE_ID Pvrz
#define DISTRHO_PLUGIN_BRAND_ID Trkn

#define DISTRHO_PLUGIN_NUM_INPUTS 2
#define DISTRHO_PLUGIN_NUM_OUTPUTS 2
#define DISTRHO_PLUGIN_IS_RT_SAFE 1
#define DISTRHO_PLUGIN_IS_SYNTH 0
#define DISTRHO_PLUGIN_WANT_LATENCY 1
#define DISTRHO_PLUGIN_WANT_MIDI_INPUT 0
#define DISTRHO_PLUGIN_WANT_MIDI_OUTPUT 0
#define DISTRHO_PLUGIN_WANT_PROGRAMS 0
#define DISTRHO_PLUGIN_WANT_STATE 1
#define DISTRHO_PLUGIN_WANT_FULL_STATE 1
#define DISTRHO_PLUGIN_WANT_TIMEPOS 1

#define DISTRHO_PLUGIN_VST3_CATEGORIES "Fx|Spatial|Delay|Reverb"
#define DISTRHO_PLUGIN_CLAP_FEATURES "audio-effect", "delay", "reverb", "stereo"

#ifndef PLONVAR_HAS_UI
#define PLONVAR_HAS_UI 0
#endif

#if PLONVAR_HAS_UI
#define DISTRHO_PLUGIN_HAS_UI 1
#define DISTRHO_UI_USE_NANOVG 1
#define DISTRHO_UI_USER_RESIZABLE 1
#define DISTRHO_UI_DEFAULT_WIDTH 960
#define DISTRHO_UI_DEFAULT_HEIGHT 800
#else
#define DISTRHO_PLUGIN_HAS_UI 0
#endif

#endif // DISTRHO_PLUGIN_INFO_H_INCLUDED
