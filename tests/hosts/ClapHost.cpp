/*
 * Plays the host side of CLAP for tests: it loads a plug-in library, creates an instance through
 * its factory and drives processing, parameters, state and timers. Queued input events go to the
 * plug-in with the next process() or flushParams() and are then dropped, while the output list is
 * emptied before such a call and keeps its events afterwards. Callbacks from the plug-in find
 * their instance through host_data, and fRequests tallies what it asked for. An instance goes
 * through init(), activate() and startProcessing() in that order, and the destructor unwinds
 * whatever was reached.
 */
#include "ClapHost.hpp"

#include <algorithm>
#include <cstring>

namespace plonvar::hosts
{

namespace
{

// Events are stored in 64-bit words rather than bytes, so that each one starts suitably aligned
// and can be read in place through a header pointer.
constexpr size_t kWordBytes = sizeof(uint64_t);

// Rounds up to whole words: 13 bytes need 2 words, and so do 16.
size_t wordsFor(size_t bytes)
{
    return (bytes + kWordBytes - 1) / kWordBytes;
}

// The instance whose process() runs on this thread, if any.
thread_local const ClapInstance* tProcessingInstance = nullptr;

} // namespace

// ----------------------------------------------------------------------------------------------------------
// ClapModule

ClapModule::ClapModule(const std::string& path)
    : fPath(path)
{
    // Each early return leaves its reason in fError and skips the steps that depend on the failed
    // one.
    if (!fLibrary.open(path))
    {
        fError = fLibrary.error();
        return;
    }

    // The symbol is a structure, not a function, so its address is used directly as the entry.
    fEntry = static_cast<const clap_plugin_entry_t*>(fLibrary.symbol("clap_entry"));
    if (fEntry == nullptr)
    {
        fError = "no clap_entry in " + path;
        return;
    }
    // Checked before any function in the entry is called, since an incompatible version may lay
    // the structure out differently.
    if (!clap_version_is_compatible(fEntry->clap_version))
    {
        fError = "incompatible CLAP version in " + path;
        return;
    }
    if (fEntry->init == nullptr || !fEntry->init(path.c_str()))
    {
        fError = "clap_entry.init failed for " + path;
        return;
    }
    // Set as soon as init succeeds, so that deinit is still called when the factory lookup below
    // fails.
    fEntryInitialised = true;

    fFactory = static_cast<const clap_plugin_factory_t*>(fEntry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (fFactory == nullptr)
        fError = "no plug-in factory in " + path;
}

// deinit is code inside the library, so it must run before the library is closed. Instances made
// from this module have to be destroyed earlier still, because their destroy function lives there
// too.
ClapModule::~ClapModule()
{
    if (fEntryInitialised && fEntry->deinit != nullptr)
        fEntry->deinit();
    fLibrary.close();
}

uint32_t ClapModule::pluginCount() const
{
    return fFactory != nullptr ? fFactory->get_plugin_count(fFactory) : 0;
}

const clap_plugin_descriptor_t* ClapModule::descriptor(uint32_t index) const
{
    if (fFactory == nullptr || index >= pluginCount())
        return nullptr;
    return fFactory->get_plugin_descriptor(fFactory, index);
}

// ----------------------------------------------------------------------------------------------------------
// ClapInputEvents

ClapInputEvents::ClapInputEvents()
    : fList {this, sizeCallback, getCallback}
{
    // Room for 4096 words (32768 bytes) and 512 events, so that queuing ordinary amounts does not
    // reallocate.
    fStorage.reserve(4096);
    fOffsets.reserve(512);
}

void ClapInputEvents::clear()
{
    // Clearing a vector keeps its capacity, so the reserved room serves block after block.
    fStorage.clear();
    fOffsets.clear();
}

void ClapInputEvents::addParamValue(uint32_t time, clap_id paramId, double value)
{
    clap_event_param_value_t event {};
    event.header.size = sizeof(event);
    event.header.time = time;
    event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    event.header.type = CLAP_EVENT_PARAM_VALUE;
    event.header.flags = 0;
    event.param_id = paramId;
    event.cookie = nullptr;
    // In CLAP, -1 in these four fields is a wildcard: the value applies to the parameter as a
    // whole, not to a single note, port, channel or key.
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = value;
    addEvent(event.header);
}

// Copies header.size bytes starting at the header's address. The argument must therefore be the
// header inside the complete event; a header copied out on its own would make this read past its
// end.
void ClapInputEvents::addEvent(const clap_event_header_t& header)
{
    // An event that declares less than a header's size is still stored with a full header, so that
    // get() can return one that is readable in full.
    const size_t bytes = std::max<size_t>(header.size, sizeof(clap_event_header_t));
    const size_t offset = fStorage.size();
    fStorage.resize(offset + wordsFor(bytes), 0);
    std::memcpy(fStorage.data() + offset, &header, bytes);
    // An offset is kept rather than a pointer, because the storage may move when it grows. For the
    // same reason, a pointer from get() holds only until the next event is added.
    fOffsets.push_back(offset);
}

const clap_event_header_t* ClapInputEvents::get(uint32_t index) const
{
    if (index >= fOffsets.size())
        return nullptr;
    return reinterpret_cast<const clap_event_header_t*>(fStorage.data() + fOffsets[index]);
}

uint32_t CLAP_ABI ClapInputEvents::sizeCallback(const clap_input_events_t* list)
{
    // The context is the address taken in the constructor, so the object must stay where it was
    // built as long as a plug-in may use its list.
    return static_cast<const ClapInputEvents*>(list->ctx)->size();
}

const clap_event_header_t* CLAP_ABI ClapInputEvents::getCallback(const clap_input_events_t* list,
                                                                 uint32_t index)
{
    return static_cast<const ClapInputEvents*>(list->ctx)->get(index);
}

// ----------------------------------------------------------------------------------------------------------
// ClapOutputEvents

ClapOutputEvents::ClapOutputEvents(size_t capacityBytes, size_t maxEvents)
    : fStorage(wordsFor(capacityBytes), 0)
    , fMaxEvents(maxEvents)
    , fList {this, tryPushCallback}
{
    // Both the storage and this list get their full size up front, which lets the plug-in push
    // events during process() without an allocation.
    fOffsets.reserve(maxEvents);
}

void ClapOutputEvents::clear()
{
    // Only the fill level is reset; the old words stay until new events overwrite them. The
    // refusal switch keeps its setting.
    fUsedWords = 0;
    fOffsets.clear();
    fDropped = 0;
}

const clap_event_header_t* ClapOutputEvents::get(uint32_t index) const
{
    if (index >= fOffsets.size())
        return nullptr;
    return reinterpret_cast<const clap_event_header_t*>(fStorage.data() + fOffsets[index]);
}

std::vector<clap_event_param_value_t> ClapOutputEvents::paramValues() const
{
    std::vector<clap_event_param_value_t> values;
    for (uint32_t i = 0; i < size(); ++i)
    {
        const clap_event_header_t* const header = get(i);
        // Type numbers have a meaning only within their event space, so both are compared. The
        // size test ensures that the copy below stays within what was stored for the event.
        if (header->space_id == CLAP_CORE_EVENT_SPACE_ID && header->type == CLAP_EVENT_PARAM_VALUE
            && header->size >= sizeof(clap_event_param_value_t))
        {
            clap_event_param_value_t event;
            std::memcpy(&event, header, sizeof(event));
            values.push_back(event);
        }
    }
    return values;
}

bool ClapOutputEvents::lastParamValue(clap_id paramId, double& value) const
{
    bool found = false;
    for (uint32_t i = 0; i < size(); ++i)
    {
        const clap_event_header_t* const header = get(i);
        if (header->space_id != CLAP_CORE_EVENT_SPACE_ID || header->type != CLAP_EVENT_PARAM_VALUE
            || header->size < sizeof(clap_event_param_value_t))
            continue;
        clap_event_param_value_t event;
        std::memcpy(&event, header, sizeof(event));
        if (event.param_id == paramId)
        {
            // The search goes on after a match, so with several events for one parameter the one
            // pushed last wins. Without a match the caller's value is left untouched.
            value = event.value;
            found = true;
        }
    }
    return found;
}

bool CLAP_ABI ClapOutputEvents::tryPushCallback(const clap_output_events_t* list,
                                                const clap_event_header_t* event)
{
    ClapOutputEvents* const self = static_cast<ClapOutputEvents*>(list->ctx);
    // A null event is turned away without being counted as dropped.
    if (event == nullptr)
        return false;

    const size_t bytes = std::max<size_t>(event->size, sizeof(clap_event_header_t));
    const size_t words = wordsFor(bytes);
    // An event is stored whole or not at all: it is refused when refusal is switched on, when the
    // event limit is reached, or when its words no longer fit.
    if (self->fRefuse || self->fOffsets.size() >= self->fMaxEvents
        || self->fUsedWords + words > self->fStorage.size())
    {
        ++self->fDropped;
        return false;
    }

    std::memcpy(self->fStorage.data() + self->fUsedWords, event, bytes);
    self->fOffsets.push_back(self->fUsedWords); // within the reserved capacity: no allocation
    // Advances by whole words, so the next event starts aligned even when this one's size is not a
    // multiple of 8.
    self->fUsedWords += words;
    return true;
}

// ----------------------------------------------------------------------------------------------------------
// Streams

ClapMemoryOutStream::ClapMemoryOutStream(size_t chunk)
    : fChunk(std::max<size_t>(chunk, 1))
    , fStream {this, writeCallback}
{
}

int64_t CLAP_ABI ClapMemoryOutStream::writeCallback(const clap_ostream_t* stream, const void* buffer,
                                                    uint64_t size)
{
    ClapMemoryOutStream* const self = static_cast<ClapMemoryOutStream*>(stream->ctx);
    ++self->fCalls;
    if (buffer == nullptr)
        return -1;
    // Takes at most one chunk per call, which forces the plug-in to cope with short writes: 10
    // bytes at a chunk of 4 are taken as 4, 4 and 2.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, self->fChunk));
    self->fData.append(static_cast<const char*>(buffer), n);
    return static_cast<int64_t>(n);
}

// A chunk of 0 is raised to 1, because a read that returns 0 means the end of the stream and would
// hide the data.
ClapMemoryInStream::ClapMemoryInStream(std::string data, size_t chunk)
    : fData(std::move(data))
    , fChunk(std::max<size_t>(chunk, 1))
    , fStream {this, readCallback}
{
}

int64_t CLAP_ABI ClapMemoryInStream::readCallback(const clap_istream_t* stream, void* buffer, uint64_t size)
{
    ClapMemoryInStream* const self = static_cast<ClapMemoryInStream*>(stream->ctx);
    ++self->fCalls;
    if (buffer == nullptr)
        return -1;
    // Once everything has been read this is 0, so the call returns 0 and signals the end.
    const size_t left = self->fData.size() - self->fPosition;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(std::min<uint64_t>(size, self->fChunk), left));
    std::memcpy(buffer, self->fData.data() + self->fPosition, n);
    self->fPosition += n;
    return static_cast<int64_t>(n);
}

// ----------------------------------------------------------------------------------------------------------
// Transport

clap_event_transport_t makeClapTransport(uint32_t flags, double tempo)
{
    clap_event_transport_t transport {};
    transport.header.size = sizeof(transport);
    transport.header.time = 0;
    transport.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    transport.header.type = CLAP_EVENT_TRANSPORT;
    transport.header.flags = 0;
    transport.flags = flags;
    transport.tempo = tempo;
    // The time signature is filled in only when its flag is set, always as 4/4. Other fields stay
    // zero even if the caller's flags declare them valid.
    if ((flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0)
    {
        transport.tsig_num = 4;
        transport.tsig_denom = 4;
    }
    return transport;
}

// ----------------------------------------------------------------------------------------------------------
// ClapInstance

ClapInstance::ClapInstance(const ClapModule& module, const char* pluginId)
    : fMainThread(std::this_thread::get_id())
{
    // The plug-in receives the address of this structure and may call into it during creation, so
    // it is completed before create_plugin. The instance must not move afterwards, as host_data
    // points back to it.
    fHost.clap_version = CLAP_VERSION_INIT;
    fHost.host_data = this;
    fHost.name = "plonvar-test-host";
    fHost.vendor = "tarkun";
    fHost.url = "";
    fHost.version = "1.0.0";
    fHost.get_extension = hostGetExtension;
    fHost.request_restart = hostRequestRestart;
    fHost.request_process = hostRequestProcess;
    fHost.request_callback = hostRequestCallback;

    fHostParams = {hostParamsRescan, hostParamsClear, hostParamsRequestFlush};
    fHostLatency = {hostLatencyChanged};
    fHostThreadCheck = {hostIsMainThread, hostIsAudioThread};
    fHostGui = {hostGuiResizeHintsChanged, hostGuiRequestResize, hostGuiRequestShow, hostGuiRequestHide,
                hostGuiClosed};
    fHostTimer = {hostRegisterTimer, hostUnregisterTimer};
    // Matches the limit in hostRegisterTimer, so adding a timer does not reallocate.
    fTimers.reserve(16);

    const clap_plugin_factory_t* const factory = module.factory();
    // Leaving early means no plug-in is created; init() then returns false.
    if (factory == nullptr)
        return;

    std::string id;
    if (pluginId != nullptr)
    {
        id = pluginId;
    }
    else
    {
        // Without an id, the first plug-in the factory lists is taken.
        const clap_plugin_descriptor_t* const first = module.descriptor(0);
        if (first == nullptr || first->id == nullptr)
            return;
        id = first->id;
    }

    fPlugin = factory->create_plugin(factory, &fHost, id.c_str());
}

// Unwinds in the order CLAP demands: stop processing, deactivate, destroy. The host structures are
// members and so are still valid if the plug-in calls back during these steps.
ClapInstance::~ClapInstance()
{
    if (fPlugin == nullptr)
        return;
    if (fProcessing)
        stopProcessing();
    if (fActive)
        deactivate();
    fPlugin->destroy(fPlugin);
    fPlugin = nullptr;
}

bool ClapInstance::init()
{
    // CLAP allows init once per instance, so a second call is refused without reaching the
    // plug-in.
    if (fPlugin == nullptr || fInitialised)
        return false;
    if (!fPlugin->init(fPlugin))
        return false;
    fInitialised = true;

    // Extensions are asked for only after a successful init. One the plug-in does not offer stays
    // null, and the methods built on it then return false or 0.
    fParams = static_cast<const clap_plugin_params_t*>(extension(CLAP_EXT_PARAMS));
    fState = static_cast<const clap_plugin_state_t*>(extension(CLAP_EXT_STATE));
    fLatency = static_cast<const clap_plugin_latency_t*>(extension(CLAP_EXT_LATENCY));
    fAudioPorts = static_cast<const clap_plugin_audio_ports_t*>(extension(CLAP_EXT_AUDIO_PORTS));
    fGui = static_cast<const clap_plugin_gui_t*>(extension(CLAP_EXT_GUI));
    fTimer = static_cast<const clap_plugin_timer_support_t*>(extension(CLAP_EXT_TIMER_SUPPORT));
    return true;
}

const void* ClapInstance::extension(const char* id) const
{
    if (fPlugin == nullptr || fPlugin->get_extension == nullptr)
        return nullptr;
    return fPlugin->get_extension(fPlugin, id);
}

bool ClapInstance::activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames)
{
    // Refused while already active: a new sample rate or block size needs deactivate() first.
    if (fPlugin == nullptr || !fInitialised || fActive)
        return false;
    fActive = fPlugin->activate(fPlugin, sampleRate, minFrames, maxFrames);
    return fActive;
}

void ClapInstance::deactivate()
{
    if (fPlugin == nullptr || !fActive)
        return;
    // CLAP forbids deactivating while processing, so a caller that skipped stopProcessing() is
    // covered here.
    if (fProcessing)
        stopProcessing();
    fPlugin->deactivate(fPlugin);
    fActive = false;
}

bool ClapInstance::startProcessing()
{
    if (fPlugin == nullptr || !fActive || fProcessing)
        return false;
    // Keeps the plug-in's own answer: if it refuses to start, the flag stays false and there is
    // nothing to stop later.
    fProcessing = fPlugin->start_processing(fPlugin);
    return fProcessing;
}

void ClapInstance::stopProcessing()
{
    if (fPlugin == nullptr || !fProcessing)
        return;
    fPlugin->stop_processing(fPlugin);
    fProcessing = false;
}

void ClapInstance::reset()
{
    if (fPlugin != nullptr && fActive)
        fPlugin->reset(fPlugin);
}

clap_process_status ClapInstance::process(const float* const* inputs, float* const* outputs, uint32_t frames,
                                          const clap_event_transport_t* transport, uint32_t channels)
{
    if (fPlugin == nullptr)
        return CLAP_PROCESS_ERROR;

    // The pointer arrays below have a fixed size, so a larger channel count is cut down to it.
    channels = std::min(channels, kMaxChannels);
    float* inData[kMaxChannels] = {};
    float* outData[kMaxChannels] = {};
    for (uint32_t c = 0; c < channels; ++c)
    {
        // CLAP uses one buffer type for both directions, with non-const samples, hence the cast.
        // Null input or output gives null channel pointers, and passing the same buffers for both
        // processes in place.
        inData[c] = inputs != nullptr ? const_cast<float*>(inputs[c]) : nullptr;
        outData[c] = outputs != nullptr ? outputs[c] : nullptr;
    }

    clap_audio_buffer_t inBuffer {};
    inBuffer.data32 = inData;
    inBuffer.channel_count = channels;
    clap_audio_buffer_t outBuffer {};
    outBuffer.data32 = outData;
    outBuffer.channel_count = channels;

    // Emptied before the call rather than after it, so the caller can look at this block's output
    // events until the next one.
    fOutEvents.clear();

    clap_process_t process {};
    process.steady_time = fSteadyTime;
    process.frames_count = frames;
    process.transport = transport;
    process.audio_inputs = &inBuffer;
    process.audio_outputs = &outBuffer;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.in_events = fInEvents.events();
    process.out_events = fOutEvents.events();

    // Marks this thread as the audio thread of this instance for hostIsAudioThread. The previous
    // value is restored rather than cleared, so an instance processed inside another's call does
    // not end the outer one's mark.
    const ClapInstance* const previous = tProcessingInstance;
    tProcessingInstance = this;
    const clap_process_status status = fPlugin->process(fPlugin, &process);
    tProcessingInstance = previous;

    // The events count as delivered whatever the status, so a failed block does not pass them on
    // to the next.
    fInEvents.clear();
    // The steady time advances by the frames processed: blocks of 17 and 256 frames move it on by
    // 273.
    fSteadyTime += frames;
    return status;
}

uint32_t ClapInstance::paramCount() const
{
    return fParams != nullptr ? fParams->count(fPlugin) : 0;
}

bool ClapInstance::paramInfo(uint32_t index, clap_param_info_t& info) const
{
    if (fParams == nullptr)
        return false;
    // Cleared first, so fields the plug-in does not fill read as zero instead of leftovers from an
    // earlier call.
    std::memset(&info, 0, sizeof(info));
    return fParams->get_info(fPlugin, index, &info);
}

bool ClapInstance::paramValue(clap_id paramId, double& value) const
{
    return fParams != nullptr && fParams->get_value(fPlugin, paramId, &value);
}

bool ClapInstance::valueToText(clap_id paramId, double value, std::string& text) const
{
    if (fParams == nullptr)
        return false;
    char display[CLAP_NAME_SIZE] = {};
    if (!fParams->value_to_text(fPlugin, paramId, value, display, sizeof(display)))
        return false;
    // Ends the text even if the plug-in filled the whole buffer.
    display[sizeof(display) - 1] = '\0';
    text = display;
    return true;
}

bool ClapInstance::textToValue(clap_id paramId, const char* text, double& value) const
{
    return fParams != nullptr && fParams->text_to_value(fPlugin, paramId, text, &value);
}

// Delivers queued parameter changes without processing audio. The event lists are treated as in
// process(), but the steady time stands still.
void ClapInstance::flushParams()
{
    if (fParams == nullptr)
        return;
    fOutEvents.clear();
    fParams->flush(fPlugin, fInEvents.events(), fOutEvents.events());
    fInEvents.clear();
}

bool ClapInstance::saveState(std::string& blob, size_t chunk) const
{
    if (fState == nullptr)
        return false;
    ClapMemoryOutStream stream(chunk);
    const bool ok = fState->save(fPlugin, stream.stream());
    // Copied even when saving fails, so the blob then holds whatever was written up to that point.
    blob = stream.data();
    return ok;
}

bool ClapInstance::loadState(const std::string& blob, size_t chunk) const
{
    if (fState == nullptr)
        return false;
    ClapMemoryInStream stream(blob, chunk);
    // The result is the plug-in's answer alone; bytes it left unread in the stream are not
    // reported.
    return fState->load(fPlugin, stream.stream());
}

uint32_t ClapInstance::latency() const
{
    return fLatency != nullptr ? fLatency->get(fPlugin) : 0;
}

uint32_t ClapInstance::audioPortCount(bool isInput) const
{
    return fAudioPorts != nullptr ? fAudioPorts->count(fPlugin, isInput) : 0;
}

bool ClapInstance::audioPortInfo(uint32_t index, bool isInput, clap_audio_port_info_t& info) const
{
    if (fAudioPorts == nullptr)
        return false;
    std::memset(&info, 0, sizeof(info));
    return fAudioPorts->get(fPlugin, index, isInput, &info);
}

bool ClapInstance::pumpMainThread()
{
    // The flag is cleared before the call, so a request made from within on_main_thread stays
    // pending for the next pump. Several requests before one pump lead to a single call.
    if (fPlugin == nullptr || !fCallbackPending.exchange(false))
        return false;
    fPlugin->on_main_thread(fPlugin);
    return true;
}

uint32_t ClapInstance::pumpTimers()
{
    if (fPlugin == nullptr || fTimer == nullptr)
        return 0;

    // The plug-in may register or unregister timers from on_timer: walk a copy.
    Timer timers[16];
    // Registration stops at 16 timers, so the fixed array holds them all.
    const size_t count = std::min<size_t>(fTimers.size(), 16);
    std::copy(fTimers.begin(), fTimers.begin() + static_cast<std::ptrdiff_t>(count), timers);

    uint32_t called = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // Looks in the live list, since an earlier callback in this loop may have removed the
        // timer. Timers added during the loop are not in the copy and wait for the next pump.
        const bool stillRegistered = std::any_of(fTimers.begin(), fTimers.end(),
                                                 [&](const Timer& t) { return t.id == timers[i].id; });
        if (!stillRegistered)
            continue;
        // Every pump fires each registered timer once; the period is not consulted, so tests need
        // not wait for real time.
        fTimer->on_timer(fPlugin, timers[i].id);
        ++called;
    }
    return called;
}

// ----------------------------------------------------------------------------------------------------------
// ClapInstance: host callbacks

ClapInstance* ClapInstance::self(const clap_host_t* host)
{
    return static_cast<ClapInstance*>(host->host_data);
}

const void* CLAP_ABI ClapInstance::hostGetExtension(const clap_host_t* host, const char* id)
{
    ClapInstance* const instance = self(host);
    if (id == nullptr)
        return nullptr;
    // Names are compared by content, because the plug-in library holds its own copies of these
    // strings at other addresses.
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &instance->fHostParams;
    if (std::strcmp(id, CLAP_EXT_LATENCY) == 0)
        return &instance->fHostLatency;
    if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0)
        return &instance->fHostThreadCheck;
    if (std::strcmp(id, CLAP_EXT_GUI) == 0)
        return &instance->fHostGui;
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return &instance->fHostTimer;
    // A null result is how CLAP says that the host does not support an extension.
    return nullptr;
}

void CLAP_ABI ClapInstance::hostRequestRestart(const clap_host_t* host)
{
    ++self(host)->fRequests.restart;
}

void CLAP_ABI ClapInstance::hostRequestProcess(const clap_host_t* host)
{
    ++self(host)->fRequests.process;
}

void CLAP_ABI ClapInstance::hostRequestCallback(const clap_host_t* host)
{
    ++self(host)->fRequests.callback;
    // Only noted here and acted on in pumpMainThread(), since a plug-in may ask for the callback
    // from any thread.
    self(host)->fCallbackPending = true;
}

void CLAP_ABI ClapInstance::hostLatencyChanged(const clap_host_t* host)
{
    ++self(host)->fRequests.latencyChanged;
}

void CLAP_ABI ClapInstance::hostParamsRescan(const clap_host_t* host, clap_param_rescan_flags flags)
{
    ++self(host)->fRequests.paramsRescan;
    // Flags from several rescans are merged, so a test sees every kind requested but not which
    // call asked for it.
    self(host)->fRequests.paramsRescanFlags |= flags;
}

void CLAP_ABI ClapInstance::hostParamsClear(const clap_host_t* host, clap_id, clap_param_clear_flags)
{
    ++self(host)->fRequests.paramsClear;
}

void CLAP_ABI ClapInstance::hostParamsRequestFlush(const clap_host_t* host)
{
    ++self(host)->fRequests.paramsRequestFlush;
}

bool CLAP_ABI ClapInstance::hostIsMainThread(const clap_host_t* host)
{
    // The main thread is the one that constructed the instance.
    return std::this_thread::get_id() == self(host)->fMainThread;
}

bool CLAP_ABI ClapInstance::hostIsAudioThread(const clap_host_t* host)
{
    // True only inside this instance's process() on the calling thread. A test that processes on
    // its main thread therefore gets true from both thread checks during the call.
    return tProcessingInstance == self(host);
}

void CLAP_ABI ClapInstance::hostGuiResizeHintsChanged(const clap_host_t* host)
{
    ++self(host)->fRequests.guiResizeHintsChanged;
}

bool CLAP_ABI ClapInstance::hostGuiRequestResize(const clap_host_t* host, uint32_t width, uint32_t height)
{
    ClapInstance* const instance = self(host);
    ++instance->fRequests.guiRequestResize;
    // The size is recorded before the answer, so a test can see what was asked for even when the
    // resize is refused.
    instance->fRequests.guiLastResizeWidth = width;
    instance->fRequests.guiLastResizeHeight = height;
    return instance->fAcceptResize;
}

bool CLAP_ABI ClapInstance::hostGuiRequestShow(const clap_host_t* host)
{
    ++self(host)->fRequests.guiRequestShow;
    return true;
}

bool CLAP_ABI ClapInstance::hostGuiRequestHide(const clap_host_t* host)
{
    ++self(host)->fRequests.guiRequestHide;
    return true;
}

void CLAP_ABI ClapInstance::hostGuiClosed(const clap_host_t* host, bool)
{
    ++self(host)->fRequests.guiClosed;
}

bool CLAP_ABI ClapInstance::hostRegisterTimer(const clap_host_t* host, uint32_t periodMs, clap_id* timerId)
{
    ClapInstance* const instance = self(host);
    if (timerId == nullptr)
        return false;
    // Keeps the list within its reserved room and within the fixed copy in pumpTimers().
    if (instance->fTimers.size() >= 16)
    {
        *timerId = CLAP_INVALID_ID;
        return false;
    }
    // Ids count upwards instead of being reused, so a timer removed and registered again inside a
    // callback is not mistaken for the old one in pumpTimers().
    const clap_id id = instance->fNextTimerId++;
    instance->fTimers.push_back(Timer {id, periodMs});
    *timerId = id;
    ++instance->fRequests.timerRegistrations;
    return true;
}

bool CLAP_ABI ClapInstance::hostUnregisterTimer(const clap_host_t* host, clap_id timerId)
{
    ClapInstance* const instance = self(host);
    const auto it = std::find_if(instance->fTimers.begin(), instance->fTimers.end(),
                                 [&](const Timer& t) { return t.id == timerId; });
    // An unknown id, including one already removed, is refused and leaves the tally unchanged.
    if (it == instance->fTimers.end())
        return false;
    instance->fTimers.erase(it);
    ++instance->fRequests.timerUnregistrations;
    return true;
}

} // namespace plonvar::hosts
