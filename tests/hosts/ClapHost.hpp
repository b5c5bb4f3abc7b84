// A small CLAP host for tests: it loads a built .clap module through its real C interface (clap_entry,
// the plug-in factory, the plug-in and its extensions) and drives one or more plug-in instances.
//
// Typical use:
//
//     plonvar::hosts::ClapModule module(PLONVAR_TEST_CLAP_MODULE);   // dlopen / LoadLibrary + entry->init
//     ASSERT_TRUE(module.isLoaded()) << module.error();
//     plonvar::hosts::ClapInstance plugin(module);                     // factory->create_plugin
//     ASSERT_TRUE(plugin.init());                                      // plugin->init, extensions looked up
//     ASSERT_TRUE(plugin.activate(48000.0, 1, 4096));
//     ASSERT_TRUE(plugin.startProcessing());
//     plugin.inputEvents().addParamValue(0, paramId, value);          // sent with the next process call
//     plugin.process(inputs, outputs, frames);                         // 2 channel pointers each way
//     for (const clap_event_param_value_t& e : plugin.outputEvents().paramValues()) ...
//
// The editor: the host offers the "clap.gui" and "clap.timer-support" host extensions (DPF's CLAP editor on
// Linux refuses gui.create without them), records the gui requests the plug-in makes (resize, show, hide,
// closed, resize hints changed), and pumps the timers the plug-in registered through pumpTimers():
//
//     const clap_plugin_t* p = plugin.plugin();
//     const clap_plugin_gui_t* gui = plugin.guiExtension();
//     gui->create(p, CLAP_WINDOW_API_X11, true);   // floating: DPF makes its own window on show
//     gui->show(p);                                // registers DPF's idle timer with this host
//     for (...) plugin.pumpTimers();               // calls the plug-in's on_timer for each registered timer
//     gui->hide(p); gui->destroy(p);
//
// Timers are not run by a clock: each pumpTimers() call fires every registered timer once, whatever its
// period (at most 16 timers at a time; a 17th registration is refused).
//
// Threads: an instance's "main thread" is the thread that constructed it; the thread inside process() is
// its "audio thread" (both reported through the "clap.thread-check" host extension). Requests the plug-in
// makes from any thread are counted with atomics (requests()); pumpMainThread() runs the plug-in's
// on_main_thread when it asked for a callback.
//
// Real-time rule: process() allocates nothing. Input events are built before the call; output events are
// copied into storage reserved up front (events beyond its capacity are refused and counted as dropped).
#pragma once

#include "clap/entry.h"
#include "clap/ext/audio-ports.h"
#include "clap/ext/gui.h"
#include "clap/ext/latency.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/ext/thread-check.h"
#include "clap/ext/timer-support.h"
#include "clap/plugin-factory.h"

#include "DynamicLibrary.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace plonvar::hosts
{

// ----------------------------------------------------------------------------------------------------------
// Module

// One loaded .clap file. The constructor opens the library, finds clap_entry and calls entry->init with
// the module path; the destructor calls entry->deinit and unloads. Keep one ClapModule per file and
// process (CLAP modules are initialised once per load), and let it outlive its instances.
class ClapModule
{
public:
    explicit ClapModule(const std::string& path);
    ~ClapModule();

    ClapModule(const ClapModule&) = delete;
    ClapModule& operator=(const ClapModule&) = delete;

    bool isLoaded() const noexcept { return fFactory != nullptr; }
    const std::string& error() const noexcept { return fError; }
    const std::string& path() const noexcept { return fPath; }

    const clap_plugin_entry_t* entry() const noexcept { return fEntry; }
    const clap_plugin_factory_t* factory() const noexcept { return fFactory; }

    // The factory's plug-in count and descriptors (null when out of range).
    uint32_t pluginCount() const;
    const clap_plugin_descriptor_t* descriptor(uint32_t index) const;

private:
    std::string fPath;
    std::string fError;
    DynamicLibrary fLibrary;
    const clap_plugin_entry_t* fEntry = nullptr;
    bool fEntryInitialised = false;
    const clap_plugin_factory_t* fFactory = nullptr;
};

// ----------------------------------------------------------------------------------------------------------
// Event lists

// An input event list handed to process() or params.flush(). Events are kept in the order added (CLAP asks
// for time order; adding them out of order is allowed, to test a plug-in's tolerance).
class ClapInputEvents
{
public:
    ClapInputEvents();

    void clear();
    // A CLAP_EVENT_PARAM_VALUE event (cookie null, note id / port / channel / key -1).
    void addParamValue(uint32_t time, clap_id paramId, double value);
    // Any event: header.size bytes starting at &header are copied.
    void addEvent(const clap_event_header_t& header);

    uint32_t size() const noexcept { return static_cast<uint32_t>(fOffsets.size()); }
    const clap_event_header_t* get(uint32_t index) const;
    const clap_input_events_t* events() const noexcept { return &fList; }

private:
    static uint32_t CLAP_ABI sizeCallback(const clap_input_events_t* list);
    static const clap_event_header_t* CLAP_ABI getCallback(const clap_input_events_t* list, uint32_t index);

    std::vector<uint64_t> fStorage; // 8-byte aligned event copies
    std::vector<size_t> fOffsets; // in uint64_t words
    clap_input_events_t fList;
};

// An output event list that copies every event the plug-in pushes, into storage reserved up front.
class ClapOutputEvents
{
public:
    explicit ClapOutputEvents(size_t capacityBytes = 1u << 18, size_t maxEvents = 8192);

    void clear();
    // When refusing, try_push returns false for every event (a host whose queue is full).
    void setRefusePushes(bool refuse) noexcept { fRefuse = refuse; }

    uint32_t size() const noexcept { return static_cast<uint32_t>(fOffsets.size()); }
    const clap_event_header_t* get(uint32_t index) const;
    // Events refused because the storage was full or pushes were refused.
    size_t droppedCount() const noexcept { return fDropped; }
    // Copies of the CLAP_EVENT_PARAM_VALUE events, in push order (allocates: call it outside process).
    std::vector<clap_event_param_value_t> paramValues() const;
    // The value of the last CLAP_EVENT_PARAM_VALUE pushed for paramId; false when there is none.
    bool lastParamValue(clap_id paramId, double& value) const;

    const clap_output_events_t* events() const noexcept { return &fList; }

private:
    static bool CLAP_ABI tryPushCallback(const clap_output_events_t* list, const clap_event_header_t* event);

    std::vector<uint64_t> fStorage;
    size_t fUsedWords = 0;
    std::vector<size_t> fOffsets;
    size_t fMaxEvents;
    size_t fDropped = 0;
    bool fRefuse = false;
    clap_output_events_t fList;
};

// ----------------------------------------------------------------------------------------------------------
// Streams for the state extension

// A clap_ostream_t that appends to a byte string and accepts at most `chunk` bytes per write call (at
// least 1), the way a host writing in small pieces behaves.
class ClapMemoryOutStream
{
public:
    explicit ClapMemoryOutStream(size_t chunk = SIZE_MAX);

    const clap_ostream_t* stream() const noexcept { return &fStream; }
    const std::string& data() const noexcept { return fData; }
    size_t writeCalls() const noexcept { return fCalls; }

private:
    static int64_t CLAP_ABI writeCallback(const clap_ostream_t* stream, const void* buffer, uint64_t size);

    std::string fData;
    size_t fChunk;
    size_t fCalls = 0;
    clap_ostream_t fStream;
};

// A clap_istream_t over a byte string that hands out at most `chunk` bytes per read call (at least 1).
class ClapMemoryInStream
{
public:
    explicit ClapMemoryInStream(std::string data, size_t chunk = SIZE_MAX);

    const clap_istream_t* stream() const noexcept { return &fStream; }
    size_t position() const noexcept { return fPosition; }
    size_t readCalls() const noexcept { return fCalls; }

private:
    static int64_t CLAP_ABI readCallback(const clap_istream_t* stream, void* buffer, uint64_t size);

    std::string fData;
    size_t fChunk;
    size_t fPosition = 0;
    size_t fCalls = 0;
    clap_istream_t fStream;
};

// ----------------------------------------------------------------------------------------------------------
// Transport

// A transport event with the given flags and tempo; the other fields are zero (time signature 4/4 when
// CLAP_TRANSPORT_HAS_TIME_SIGNATURE is among the flags).
clap_event_transport_t makeClapTransport(uint32_t flags, double tempo);

// ----------------------------------------------------------------------------------------------------------
// Instance

// What the plug-in asked of its host, counted from any thread.
struct ClapHostRequests
{
    std::atomic<int> restart {0};
    std::atomic<int> process {0};
    std::atomic<int> callback {0};
    std::atomic<int> latencyChanged {0};
    std::atomic<int> paramsRescan {0};
    std::atomic<uint32_t> paramsRescanFlags {0}; // all flags seen, or-ed
    std::atomic<int> paramsClear {0};
    std::atomic<int> paramsRequestFlush {0};
    std::atomic<int> guiResizeHintsChanged {0};
    std::atomic<int> guiRequestResize {0};
    std::atomic<uint32_t> guiLastResizeWidth {0};
    std::atomic<uint32_t> guiLastResizeHeight {0};
    std::atomic<int> guiRequestShow {0};
    std::atomic<int> guiRequestHide {0};
    std::atomic<int> guiClosed {0};
    std::atomic<int> timerRegistrations {0};
    std::atomic<int> timerUnregistrations {0};
};

// One plug-in instance and the clap_host_t it was created with. The destructor stops processing,
// deactivates and destroys the plug-in as needed.
class ClapInstance
{
public:
    static constexpr uint32_t kMaxChannels = 8;

    // Creates the plug-in with the given id, or the factory's first plug-in when pluginId is null.
    explicit ClapInstance(const ClapModule& module, const char* pluginId = nullptr);
    ~ClapInstance();

    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    bool isCreated() const noexcept { return fPlugin != nullptr; }
    const clap_plugin_t* plugin() const noexcept { return fPlugin; }
    const clap_host_t* host() const noexcept { return &fHost; }

    // --- life cycle ------------------------------------------------------------------------------------
    // plugin->init, then looks up the plug-in's extensions.
    bool init();
    bool activate(double sampleRate, uint32_t minFrames = 1, uint32_t maxFrames = 4096);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    bool isActive() const noexcept { return fActive; }
    bool isProcessing() const noexcept { return fProcessing; }

    // --- processing ------------------------------------------------------------------------------------
    // One process call: `channels` input and output channel pointers (they may point to the same memory
    // for in-place processing; null arrays are allowed when frames is 0). inputEvents() go in and are
    // cleared afterwards; outputEvents() are cleared first and then collect what the plug-in pushes.
    // steady_time advances by `frames` on every call.
    clap_process_status process(const float* const* inputs, float* const* outputs, uint32_t frames,
                                const clap_event_transport_t* transport = nullptr, uint32_t channels = 2);
    ClapInputEvents& inputEvents() noexcept { return fInEvents; }
    ClapOutputEvents& outputEvents() noexcept { return fOutEvents; }
    int64_t steadyTime() const noexcept { return fSteadyTime; }

    // --- the plug-in's extensions (null when it does not offer one) ------------------------------------
    const clap_plugin_params_t* paramsExtension() const noexcept { return fParams; }
    const clap_plugin_state_t* stateExtension() const noexcept { return fState; }
    const clap_plugin_latency_t* latencyExtension() const noexcept { return fLatency; }
    const clap_plugin_audio_ports_t* audioPortsExtension() const noexcept { return fAudioPorts; }
    const clap_plugin_gui_t* guiExtension() const noexcept { return fGui; }
    const clap_plugin_timer_support_t* timerExtension() const noexcept { return fTimer; }
    const void* extension(const char* id) const;

    // --- params ----------------------------------------------------------------------------------------
    uint32_t paramCount() const;
    bool paramInfo(uint32_t index, clap_param_info_t& info) const;
    bool paramValue(clap_id paramId, double& value) const;
    bool valueToText(clap_id paramId, double value, std::string& text) const;
    bool textToValue(clap_id paramId, const char* text, double& value) const;
    // params.flush with inputEvents() and outputEvents() (output cleared first, input cleared after).
    void flushParams();

    // --- state -----------------------------------------------------------------------------------------
    // Save into `blob` / load from `blob`, the host moving at most `chunk` bytes per stream call.
    bool saveState(std::string& blob, size_t chunk = SIZE_MAX) const;
    bool loadState(const std::string& blob, size_t chunk = SIZE_MAX) const;

    // --- latency and audio ports -----------------------------------------------------------------------
    uint32_t latency() const;
    uint32_t audioPortCount(bool isInput) const;
    bool audioPortInfo(uint32_t index, bool isInput, clap_audio_port_info_t& info) const;

    // --- main thread, timers and gui -------------------------------------------------------------------
    // Runs plugin->on_main_thread once if the plug-in requested a callback since the last pump.
    bool pumpMainThread();
    // Calls the plug-in's on_timer once for every timer registered now; returns how many were called.
    uint32_t pumpTimers();
    size_t timerCount() const noexcept { return fTimers.size(); }
    // Whether gui.request_resize answers true (default) or false.
    void setAcceptGuiResize(bool accept) noexcept { fAcceptResize = accept; }

    const ClapHostRequests& requests() const noexcept { return fRequests; }

private:
    struct Timer
    {
        clap_id id;
        uint32_t periodMs;
    };

    static ClapInstance* self(const clap_host_t* host);
    static const void* CLAP_ABI hostGetExtension(const clap_host_t* host, const char* id);
    static void CLAP_ABI hostRequestRestart(const clap_host_t* host);
    static void CLAP_ABI hostRequestProcess(const clap_host_t* host);
    static void CLAP_ABI hostRequestCallback(const clap_host_t* host);
    static void CLAP_ABI hostLatencyChanged(const clap_host_t* host);
    static void CLAP_ABI hostParamsRescan(const clap_host_t* host, clap_param_rescan_flags flags);
    static void CLAP_ABI hostParamsClear(const clap_host_t* host, clap_id id, clap_param_clear_flags flags);
    static void CLAP_ABI hostParamsRequestFlush(const clap_host_t* host);
    static bool CLAP_ABI hostIsMainThread(const clap_host_t* host);
    static bool CLAP_ABI hostIsAudioThread(const clap_host_t* host);
    static void CLAP_ABI hostGuiResizeHintsChanged(const clap_host_t* host);
    static bool CLAP_ABI hostGuiRequestResize(const clap_host_t* host, uint32_t width, uint32_t height);
    static bool CLAP_ABI hostGuiRequestShow(const clap_host_t* host);
    static bool CLAP_ABI hostGuiRequestHide(const clap_host_t* host);
    static void CLAP_ABI hostGuiClosed(const clap_host_t* host, bool wasDestroyed);
    static bool CLAP_ABI hostRegisterTimer(const clap_host_t* host, uint32_t periodMs, clap_id* timerId);
    static bool CLAP_ABI hostUnregisterTimer(const clap_host_t* host, clap_id timerId);

    clap_host_t fHost;
    clap_host_params_t fHostParams;
    clap_host_latency_t fHostLatency;
    clap_host_thread_check_t fHostThreadCheck;
    clap_host_gui_t fHostGui;
    clap_host_timer_support_t fHostTimer;
    const clap_plugin_t* fPlugin = nullptr;
    const clap_plugin_params_t* fParams = nullptr;
    const clap_plugin_state_t* fState = nullptr;
    const clap_plugin_latency_t* fLatency = nullptr;
    const clap_plugin_audio_ports_t* fAudioPorts = nullptr;
    const clap_plugin_gui_t* fGui = nullptr;
    const clap_plugin_timer_support_t* fTimer = nullptr;

    bool fInitialised = false;
    bool fActive = false;
    bool fProcessing = false;
    bool fAcceptResize = true;
    int64_t fSteadyTime = 0;

    std::thread::id fMainThread;
    std::atomic<bool> fCallbackPending {false};

    ClapInputEvents fInEvents;
    ClapOutputEvents fOutEvents;
    std::vector<Timer> fTimers;
    clap_id fNextTimerId = 1;
    ClapHostRequests fRequests;
};

} // namespace plonvar::hosts
