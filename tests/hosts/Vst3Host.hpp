// A small VST3 host for tests, written against the VST3 C interface headers that DPF ships (travesty):
// it loads a built .vst3 module (ModuleEntry / InitDll, GetPluginFactory), reads the factory and class
// information, creates the component, its audio processor and edit controller, and drives them.
//
// Typical use:
//
//     plonvar::hosts::Vst3Module module(PLONVAR_TEST_VST3_MODULE);     // the library inside the bundle
//     ASSERT_TRUE(module.isLoaded()) << module.error();
//     plonvar::hosts::Vst3Instance plugin(module);                     // component + processor + controller
//     ASSERT_TRUE(plugin.isCreated()) << plugin.error();
//     ASSERT_TRUE(plugin.start(48000.0, 4096));                         // stereo buses, setup, active,
//     processing plugin.inputParameterChanges().add(paramId, 0, normalised);      // sent with the next
//     process call plugin.process(inputs, outputs, frames);                         // 2 channel pointers
//     each way double v; plugin.outputParameterChanges().lastValue(paramId, v); // what the plug-in reported
//
// The edit controller is taken from the component when the module has one class (a single-object
// plug-in), or created from the component's controller class id when it has a separate one; then the host
// connects the two connection points, initialises both with its host application (which creates messages
// and attribute lists for them), passes component state on to the controller after setState, and
// forwards output parameter changes to the controller in forwardOutputParameterChanges().
//
// Real-time rule: process() allocates nothing. Parameter-change queues and their points are reserved up
// front; adding beyond the capacity fails (add_param_data returns null, add_point an error).
//
// Parameter ids are the module's own (DPF puts its hidden internal parameters, such as the latency, before
// the plug-in's): pluginParameterIds() lists the ids of the parameters a host shows, in order.
#pragma once

#include "travesty/audio_processor.h"
#include "travesty/bstream.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/factory.h"
#include "travesty/host.h"
#include "travesty/message.h"

#include "DynamicLibrary.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace plonvar::hosts
{

// UTF-16 text of a VST3 string field (up to `capacity` units, or the first 0) as UTF-8, and back.
std::string utf16ToUtf8(const int16_t* text, size_t capacity);
std::vector<int16_t> utf8ToUtf16(const std::string& text); // with a terminating 0

// The four 32-bit words of a class id, in the order the module wrote them (native byte order).
std::array<uint32_t, 4> classIdWords(const v3_tuid id);

// A four-character code as DPF packs it: first character in the highest byte.
constexpr uint32_t fourCharCode(const char (&code)[5])
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24)
        | (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16)
        | (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8)
        | static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

// ----------------------------------------------------------------------------------------------------------
// Host-side objects the plug-in talks to

// Interface tables the headers leave to the host (FUnknown followed by the interface's own functions).
struct Vst3BStreamVtable : v3_funknown
{
    v3_bstream stream;
};

struct Vst3ComponentHandlerVtable : v3_funknown
{
    v3_component_handler handler;
};

// IAttributeList: ints, floats, UTF-16 strings and binaries by id.
class Vst3AttributeList
{
public:
    Vst3AttributeList();
    v3_attribute_list** object() noexcept { return reinterpret_cast<v3_attribute_list**>(this); }

private:
    friend struct Vst3HostCallbacks;
    const v3_attribute_list_cpp* fVtable;
    std::atomic<uint32_t> fRefs {1};
    std::map<std::string, int64_t> fInts;
    std::map<std::string, double> fFloats;
    std::map<std::string, std::vector<int16_t>> fStrings;
    std::map<std::string, std::vector<uint8_t>> fBinaries;
    bool fHeap = false; // made by the host application on request: freed with its last reference
};

// IMessage with its attribute list; deletes itself when its last reference goes.
class Vst3Message
{
public:
    Vst3Message();
    v3_message** object() noexcept { return reinterpret_cast<v3_message**>(this); }

private:
    friend struct Vst3HostCallbacks;
    const v3_message_cpp* fVtable;
    std::atomic<uint32_t> fRefs {1};
    std::string fId;
    Vst3AttributeList fAttributes;
};

// IHostApplication: its name, and creation of messages and attribute lists for the plug-in. Lives as long
// as its Vst3Module; references are counted but never free it.
class Vst3HostApplication
{
public:
    Vst3HostApplication();
    v3_funknown** object() noexcept { return reinterpret_cast<v3_funknown**>(this); }
    int messagesCreated() const noexcept { return fMessagesCreated; }

private:
    friend struct Vst3HostCallbacks;
    const v3_host_application_cpp* fVtable;
    std::atomic<int> fMessagesCreated {0};
};

// IComponentHandler: records what the controller reports (edits and restart requests).
class Vst3ComponentHandler
{
public:
    struct Edit
    {
        enum Kind
        {
            kBegin,
            kPerform,
            kEnd
        } kind;
        v3_param_id id;
        double value;
    };

    Vst3ComponentHandler();
    v3_component_handler** object() noexcept { return reinterpret_cast<v3_component_handler**>(this); }

    // Copies of the edits so far (not to be called while the plug-in may report from another thread).
    const std::vector<Edit>& edits() const noexcept { return fEdits; }
    int32_t restartFlags() const noexcept { return fRestartFlags; }
    int restartCount() const noexcept { return fRestartCount; }
    void clear();

private:
    friend struct Vst3HostCallbacks;
    const Vst3ComponentHandlerVtable* fVtable;
    std::vector<Edit> fEdits;
    std::atomic<int32_t> fRestartFlags {0};
    std::atomic<int> fRestartCount {0};
};

// IBStream over a byte string that moves at most `chunk` bytes per read or write call.
class Vst3MemoryStream
{
public:
    explicit Vst3MemoryStream(std::string data = std::string(), int32_t chunk = INT32_MAX);
    v3_bstream** object() noexcept { return reinterpret_cast<v3_bstream**>(this); }
    const std::string& data() const noexcept { return fData; }
    int64_t position() const noexcept { return fPosition; }
    void rewind() noexcept { fPosition = 0; }

private:
    friend struct Vst3HostCallbacks;
    const Vst3BStreamVtable* fVtable;
    std::atomic<uint32_t> fRefs {1};
    std::string fData;
    int64_t fPosition = 0;
    int32_t fChunk;
};

// IParameterChanges with its IParamValueQueues, all storage reserved up front.
class Vst3ParameterChanges
{
public:
    static constexpr int32_t kMaxQueues = 256;
    static constexpr int32_t kMaxPoints = 64;

    Vst3ParameterChanges();
    Vst3ParameterChanges(const Vst3ParameterChanges&) = delete;
    Vst3ParameterChanges& operator=(const Vst3ParameterChanges&) = delete;

    v3_param_changes** object() noexcept { return reinterpret_cast<v3_param_changes**>(&fObject); }

    void clear() noexcept;
    // Adds a point to the queue of `id` (made when missing); false when full.
    bool add(v3_param_id id, int32_t sampleOffset, double value);

    int32_t queueCount() const noexcept { return fQueueCount; }
    v3_param_id queueId(int32_t index) const;
    int32_t pointCount(int32_t index) const;
    bool point(int32_t index, int32_t pointIndex, int32_t& sampleOffset, double& value) const;
    // The last point's value in the queue for `id`; false when there is no such queue or point.
    bool lastValue(v3_param_id id, double& value) const;

private:
    friend struct Vst3HostCallbacks;

    struct Queue
    {
        const v3_param_value_queue_cpp* vtable;
        Vst3ParameterChanges* owner;
        v3_param_id id;
        int32_t count;
        std::array<std::pair<int32_t, double>, kMaxPoints> points;
    };

    struct Object
    {
        const v3_param_changes_cpp* vtable;
        Vst3ParameterChanges* owner;
    };

    Queue* findQueue(v3_param_id id) noexcept;
    Queue* addQueue(v3_param_id id) noexcept;

    Object fObject;
    std::vector<Queue> fQueues; // kMaxQueues, of which fQueueCount are in use
    int32_t fQueueCount = 0;
};

// ----------------------------------------------------------------------------------------------------------
// Module

// One loaded VST3 module (the shared library inside the bundle). The constructor opens it, calls the
// platform's module entry (ModuleEntry on Linux, InitDll on Windows) and GetPluginFactory, and gives the
// factory the host context; the destructor releases the factory and calls the module exit. Keep one per
// file and process, and let it outlive its instances.
class Vst3Module
{
public:
    explicit Vst3Module(const std::string& path);
    ~Vst3Module();

    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    bool isLoaded() const noexcept { return fFactory != nullptr; }
    const std::string& error() const noexcept { return fError; }

    v3_plugin_factory** factory() const noexcept { return fFactory; }
    Vst3HostApplication& hostApplication() noexcept { return fHostApplication; }

    bool factoryInfo(v3_factory_info& info) const;
    int32_t classCount() const;
    bool classInfo(int32_t index, v3_class_info& info) const;
    bool classInfo2(int32_t index, v3_class_info_2& info) const; // false without IPluginFactory2
    bool classInfoUtf16(int32_t index, v3_class_info_3& info) const; // false without IPluginFactory3
    // The class id of the first class in `category` ("Audio Module Class", "Component Controller Class").
    bool findClass(const char* category, v3_tuid classId) const;

private:
    Vst3HostApplication fHostApplication;
    DynamicLibrary fLibrary;
    std::string fError;
    bool fEntered = false;
    v3_plugin_factory** fFactory = nullptr;
};

// ----------------------------------------------------------------------------------------------------------
// Instance

class Vst3Instance
{
public:
    static constexpr int32_t kMaxChannels = 8;

    explicit Vst3Instance(Vst3Module& module);
    ~Vst3Instance();

    Vst3Instance(const Vst3Instance&) = delete;
    Vst3Instance& operator=(const Vst3Instance&) = delete;

    bool isCreated() const noexcept { return fController != nullptr; }
    const std::string& error() const noexcept { return fError; }

    v3_component** component() const noexcept { return fComponent; }
    v3_audio_processor** processor() const noexcept { return fProcessor; }
    v3_edit_controller** controller() const noexcept { return fController; }
    bool hasSeparateController() const noexcept { return fSeparateController; }
    Vst3ComponentHandler& componentHandler() noexcept { return fHandler; }

    // --- set-up and activation --------------------------------------------------------------------------
    bool setStereoBuses();
    bool setupProcessing(double sampleRate, int32_t maxBlockSize, int32_t processMode = V3_REALTIME);
    bool setActive(bool active);
    bool setProcessing(bool processing);
    // setStereoBuses, setupProcessing, setActive(true), setProcessing(true).
    bool start(double sampleRate, int32_t maxBlockSize);
    // setProcessing(false), setActive(false) as needed.
    void stop();
    bool isActive() const noexcept { return fActive; }

    // --- processing -------------------------------------------------------------------------------------
    // One process call with `channels` input and output channel pointers (the same memory for in-place).
    // inputParameterChanges() go in and are cleared afterwards; outputParameterChanges() are cleared first
    // and passed unless setPassOutputParameterChanges(false). `context` is the optional process context.
    v3_result process(const float* const* inputs, float* const* outputs, int32_t frames,
                      v3_process_context* context = nullptr, int32_t channels = 2);
    Vst3ParameterChanges& inputParameterChanges() noexcept { return fInputChanges; }
    Vst3ParameterChanges& outputParameterChanges() noexcept { return fOutputChanges; }
    void setPassOutputParameterChanges(bool pass) noexcept { fPassOutputChanges = pass; }
    // What a host does with automation: the edit controller gets the value at once and the change is
    // queued for the processor at `sampleOffset` of the next process call.
    bool automateParameter(v3_param_id id, double normalised, int32_t sampleOffset = 0);
    // What a host does with output changes on its own thread: the last value of each queue goes to the
    // edit controller (set_parameter_normalised).
    void forwardOutputParameterChanges();

    // --- parameters, through the edit controller --------------------------------------------------------
    int32_t parameterCount() const;
    bool parameterInfo(int32_t index, v3_param_info& info) const;
    // Ids of the parameters that are not hidden, in order: the plug-in's own.
    std::vector<v3_param_id> pluginParameterIds() const;
    double normalisedToPlain(v3_param_id id, double normalised) const;
    double plainToNormalised(v3_param_id id, double plain) const;
    double parameterNormalised(v3_param_id id) const;
    bool setParameterNormalised(v3_param_id id, double normalised);
    bool parameterText(v3_param_id id, double normalised, std::string& text) const;
    bool parameterValueForText(v3_param_id id, const std::string& text, double& normalised) const;

    // --- state: the component's, through a stream moving at most `chunk` bytes per call -----------------
    bool getState(std::string& blob, int32_t chunk = INT32_MAX) const;
    // Loads into the component and, with a separate controller, passes the same data on to it.
    bool setState(const std::string& blob, int32_t chunk = INT32_MAX);

    // --- buses and latency ------------------------------------------------------------------------------
    int32_t busCount(int32_t mediaType, int32_t direction) const;
    bool busInfo(int32_t mediaType, int32_t direction, int32_t index, v3_bus_info& info) const;
    uint32_t latencySamples() const;

private:
    void release();

    std::string fError;
    v3_component** fComponent = nullptr;
    v3_audio_processor** fProcessor = nullptr;
    v3_edit_controller** fController = nullptr;
    v3_connection_point** fComponentPoint = nullptr;
    v3_connection_point** fControllerPoint = nullptr;
    bool fComponentInitialised = false;
    bool fControllerInitialised = false;
    bool fSeparateController = false;
    bool fActive = false;
    bool fProcessing = false;
    bool fPassOutputChanges = true;
    int32_t fProcessMode = V3_REALTIME;
    Vst3ComponentHandler fHandler;
    Vst3ParameterChanges fInputChanges;
    Vst3ParameterChanges fOutputChanges;
};

} // namespace plonvar::hosts
