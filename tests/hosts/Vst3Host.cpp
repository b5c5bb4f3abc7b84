/*
 * Loads a VST3 module and runs its plug-in from the host side through C function tables. The host
 * objects a plug-in calls back into get their tables from Vst3HostCallbacks, which turns the
 * `self` pointer into the C++ object and records what the plug-in did. Vst3Module opens the
 * library, enters it and holds the factory; Vst3Instance creates the component, processor and
 * controller from that factory and must be gone before the module is. Parameter changes are queued
 * before a process() call, handed to the processor in it and dropped afterwards, while the
 * plug-in's own output changes stay readable until the next call.
 */
#include "Vst3Host.hpp"

#include <algorithm>
#include <cstring>

namespace plonvar::hosts
{

// ----------------------------------------------------------------------------------------------------------
// Text and ids

std::string utf16ToUtf8(const int16_t* text, size_t capacity)
{
    // The loop stops at `capacity` or the first zero, so a fixed-size field that is filled to its
    // end without a terminator is not read past.
    std::string out;
    for (size_t i = 0; i < capacity && text[i] != 0; ++i)
    {
        // The units are signed, so going through uint16_t keeps 0xD83D from being sign-extended to
        // 0xFFFFD83D, which would fail the surrogate test.
        uint32_t c = static_cast<uint16_t>(text[i]);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < capacity)
        {
            const uint32_t low = static_cast<uint16_t>(text[i + 1]);
            if (low >= 0xDC00 && low < 0xE000)
            {
                // Joins a surrogate pair into one code point. D83D DE00 gives 0x10000 + (0x3D <<
                // 10) + 0x200 = 0x1F600, and the extra ++i skips the low half already used.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c < 0x80)
        {
            out += static_cast<char>(c);
        }
        else if (c < 0x800)
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            // Code points above 0xFFFF take four bytes: 0x1F600 comes out as F0 9F 98 80.
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Decodes UTF-8 by the lead byte and ends the result with a zero unit, so data() can be passed
// where the interface expects a terminated string. Empty text gives one zero unit, so the vector
// is never empty.
std::vector<int16_t> utf8ToUtf16(const std::string& text)
{
    std::vector<int16_t> out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.c_str());
    while (*s != 0)
    {
        uint32_t c = *s++;
        // The lead byte tells how many continuation bytes follow, and its mask keeps only the
        // payload bits. E2 82 AC starts as 2 with two to follow, then becomes 0x82 and finally
        // 0x20AC.
        int extra = 0;
        if (c >= 0xF0)
        {
            c &= 0x07;
            extra = 3;
        }
        else if (c >= 0xE0)
        {
            c &= 0x0F;
            extra = 2;
        }
        else if (c >= 0xC0)
        {
            c &= 0x1F;
            extra = 1;
        }
        // Stops early at a byte that is not a continuation byte. The string's terminating zero is
        // such a byte, so a sequence cut off at the end does not run past it.
        for (; extra > 0 && (*s & 0xC0) == 0x80; --extra)
            c = (c << 6) | (*s++ & 0x3Fu);
        if (c >= 0x10000)
        {
            // UTF-16 needs a surrogate pair from 0x10000 on. 0x1F600 less 0x10000 is 0xF600, which
            // splits into 0x3D and 0x200, giving D83D DE00.
            c -= 0x10000;
            out.push_back(static_cast<int16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<int16_t>(0xDC00 + (c & 0x3FF)));
        }
        else
        {
            out.push_back(static_cast<int16_t>(c));
        }
    }
    out.push_back(0);
    return out;
}

// Copies the id's bytes unchanged into four words in the machine's own byte order. memcpy is used
// because a byte array need not be aligned for uint32_t access.
std::array<uint32_t, 4> classIdWords(const v3_tuid id)
{
    std::array<uint32_t, 4> words {};
    std::memcpy(words.data(), id, sizeof(v3_tuid));
    return words;
}

// ----------------------------------------------------------------------------------------------------------
// The host objects' interface functions

namespace
{

// The interface's result codes as v3_result (on Windows they are COM's HRESULTs, beyond int's range as
// enumerators).
constexpr v3_result kNoInterface = static_cast<v3_result>(V3_NO_INTERFACE);
constexpr v3_result kInvalidArg = static_cast<v3_result>(V3_INVALID_ARG);
constexpr v3_result kNoMemory = static_cast<v3_result>(V3_NOMEM);
constexpr v3_result kNotInitialised = static_cast<v3_result>(V3_NOT_INITIALIZED);

bool matches(const v3_tuid a, const v3_tuid b)
{
    return std::memcmp(a, b, sizeof(v3_tuid)) == 0;
}

// Valid only when `self` is the address of the T itself. The parameter-changes object is reached
// through a small Object instead, see changesOf().
template<class T> T* objectOf(void* self)
{
    return static_cast<T*>(self);
}

// Serves as both ref and unref for host objects whose lifetime belongs to their C++ owner. The
// constant 1 means a plug-in's unref can neither destroy them nor see a count of zero.
uint32_t V3_API refNothing(void*)
{
    return 1;
}

} // namespace

// The functions behind the host objects' tables. They are static because a table holds plain
// function pointers with the object as an explicit first argument, and V3_API gives them the
// calling convention the plug-in expects. Each group ends in a function that builds its table
// once, on first use, and shares it between all objects of that type.
struct Vst3HostCallbacks
{
    // --- attribute list -----------------------------------------------------------------------------------

    static v3_result V3_API attributesQuery(void* self, const v3_tuid iid, void** obj)
    {
        if (matches(iid, v3_funknown_iid) || matches(iid, v3_attribute_list_iid))
        {
            // A successful query hands out a new reference, which the plug-in has to give back
            // through unref.
            ++objectOf<Vst3AttributeList>(self)->fRefs;
            *obj = self;
            return V3_OK;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    static uint32_t V3_API attributesRef(void* self) { return ++objectOf<Vst3AttributeList>(self)->fRefs; }

    static uint32_t V3_API attributesUnref(void* self)
    {
        Vst3AttributeList* const list = objectOf<Vst3AttributeList>(self);
        const uint32_t refs = --list->fRefs;
        // Only a list made by createInstance() has fHeap set. The list inside a message is a
        // member of that message, so its count reaching zero must not delete it.
        if (refs == 0 && list->fHeap)
            delete list;
        return refs;
    }

    static v3_result V3_API setInt(void* self, const char* id, int64_t value)
    {
        // Each value type has its own map, so an int and a float may share an id without replacing
        // each other. Setting the same id and type again overwrites the value.
        objectOf<Vst3AttributeList>(self)->fInts[id] = value;
        return V3_OK;
    }

    static v3_result V3_API getInt(void* self, const char* id, int64_t* value)
    {
        const auto& ints = objectOf<Vst3AttributeList>(self)->fInts;
        const auto it = ints.find(id);
        // An unknown id leaves `*value` untouched, so a plug-in that set a default beforehand
        // keeps it.
        if (it == ints.end())
            return kInvalidArg;
        *value = it->second;
        return V3_OK;
    }

    static v3_result V3_API setFloat(void* self, const char* id, double value)
    {
        objectOf<Vst3AttributeList>(self)->fFloats[id] = value;
        return V3_OK;
    }

    static v3_result V3_API getFloat(void* self, const char* id, double* value)
    {
        const auto& floats = objectOf<Vst3AttributeList>(self)->fFloats;
        const auto it = floats.find(id);
        if (it == floats.end())
            return kInvalidArg;
        *value = it->second;
        return V3_OK;
    }

    static v3_result V3_API setString(void* self, const char* id, const int16_t* string)
    {
        std::vector<int16_t> text;
        // Copies up to the terminator and adds one of its own, so a stored string holds at least
        // one unit. A null string is stored as an empty one.
        for (const int16_t* c = string; c != nullptr && *c != 0; ++c)
            text.push_back(*c);
        text.push_back(0);
        objectOf<Vst3AttributeList>(self)->fStrings[id] = std::move(text);
        return V3_OK;
    }

    // `size` is in bytes, as the VST3 SDK defines it.
    static v3_result V3_API getString(void* self, const char* id, int16_t* string, uint32_t size)
    {
        const auto& strings = objectOf<Vst3AttributeList>(self)->fStrings;
        const auto it = strings.find(id);
        // A buffer too small for even the terminator is refused. This also keeps `units` at 1 or
        // more, which the write to units - 1 relies on.
        if (it == strings.end() || size < sizeof(int16_t))
            return kInvalidArg;
        // Truncates to what fits and then forces a terminator. For "gain", five units with its
        // zero, and a size of 6 bytes, three units are copied and the last is overwritten, leaving
        // "ga".
        const size_t units = std::min<size_t>(it->second.size(), size / sizeof(int16_t));
        std::memcpy(string, it->second.data(), units * sizeof(int16_t));
        string[units - 1] = 0;
        return V3_OK;
    }

    static v3_result V3_API setBinary(void* self, const char* id, const void* data, uint32_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        // The bytes are copied, so the caller may reuse its buffer once the call returns.
        objectOf<Vst3AttributeList>(self)->fBinaries[id] = std::vector<uint8_t>(bytes, bytes + size);
        return V3_OK;
    }

    // Hands out a pointer into the stored vector rather than a copy. It stays valid until the same
    // id is set again or the list is destroyed, so the receiver must not free it.
    static v3_result V3_API getBinary(void* self, const char* id, const void** data, uint32_t* size)
    {
        const auto& binaries = objectOf<Vst3AttributeList>(self)->fBinaries;
        const auto it = binaries.find(id);
        if (it == binaries.end())
            return kInvalidArg;
        *data = it->second.data();
        *size = static_cast<uint32_t>(it->second.size());
        return V3_OK;
    }

    static const v3_attribute_list_cpp* attributeListVtable()
    {
        // The lambda starts from a zeroed table and runs once; later calls return the same
        // address. The table must outlive every object that points to it, hence the static
        // storage.
        static const v3_attribute_list_cpp vtable = []
        {
            v3_attribute_list_cpp v {};
            v.query_interface = attributesQuery;
            v.ref = attributesRef;
            v.unref = attributesUnref;
            v.attrlist.set_int = setInt;
            v.attrlist.get_int = getInt;
            v.attrlist.set_float = setFloat;
            v.attrlist.get_float = getFloat;
            v.attrlist.set_string = setString;
            v.attrlist.get_string = getString;
            v.attrlist.set_binary = setBinary;
            v.attrlist.get_binary = getBinary;
            return v;
        }();
        return &vtable;
    }

    // --- message ------------------------------------------------------------------------------------------

    static v3_result V3_API messageQuery(void* self, const v3_tuid iid, void** obj)
    {
        if (matches(iid, v3_funknown_iid) || matches(iid, v3_message_iid))
        {
            ++objectOf<Vst3Message>(self)->fRefs;
            *obj = self;
            return V3_OK;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    static uint32_t V3_API messageRef(void* self) { return ++objectOf<Vst3Message>(self)->fRefs; }

    static uint32_t V3_API messageUnref(void* self)
    {
        Vst3Message* const message = objectOf<Vst3Message>(self);
        const uint32_t refs = --message->fRefs;
        // Messages are made with new in createInstance(), so the last unref deletes them, along
        // with the attribute list they contain.
        if (refs == 0)
            delete message;
        return refs;
    }

    // The pointer goes into fId and is valid until the id is set again or the message is deleted.
    static const char* V3_API getMessageId(void* self) { return objectOf<Vst3Message>(self)->fId.c_str(); }

    static void V3_API setMessageId(void* self, const char* id)
    {
        // A std::string cannot be assigned from a null pointer, so a null id becomes an empty one.
        objectOf<Vst3Message>(self)->fId = id != nullptr ? id : "";
    }

    // Returns the message's own list without adding a reference. The list lives exactly as long as
    // the message, so a plug-in must keep the message while it uses the list.
    static v3_attribute_list** V3_API getAttributes(void* self)
    {
        return objectOf<Vst3Message>(self)->fAttributes.object();
    }

    static const v3_message_cpp* messageVtable()
    {
        static const v3_message_cpp vtable = []
        {
            v3_message_cpp v {};
            v.query_interface = messageQuery;
            v.ref = messageRef;
            v.unref = messageUnref;
            v.msg.get_message_id = getMessageId;
            v.msg.set_message_id = setMessageId;
            v.msg.get_attributes = getAttributes;
            return v;
        }();
        return &vtable;
    }

    // --- host application ---------------------------------------------------------------------------------

    static v3_result V3_API applicationQuery(void* self, const v3_tuid iid, void** obj)
    {
        // No reference is counted here, unlike in the message and list queries, because this
        // object's ref and unref are refNothing.
        if (matches(iid, v3_funknown_iid) || matches(iid, v3_host_application_iid))
        {
            *obj = self;
            return V3_OK;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    static v3_result V3_API getName(void*, v3_str_128 name)
    {
        const std::vector<int16_t> text = utf8ToUtf16("plonvar-test-host");
        // Clearing all 128 units first and copying at most 127 leaves a terminator in place
        // whatever the length of the name.
        std::memset(name, 0, sizeof(v3_str_128));
        std::memcpy(name, text.data(), std::min(text.size(), size_t(127)) * sizeof(int16_t));
        return V3_OK;
    }

    // Makes the two kinds of object a plug-in may ask its host for. Class id and interface id must
    // both name the same kind; any other pair gets null and kNoInterface. The new object is not
    // referenced again here, so the count it starts with belongs to the caller.
    static v3_result V3_API createInstance(void* self, v3_tuid cid, v3_tuid iid, void** obj)
    {
        if (matches(cid, v3_message_iid) && matches(iid, v3_message_iid))
        {
            // Counts the requests, so that a test can tell whether the plug-in created messages
            // through the host.
            ++objectOf<Vst3HostApplication>(self)->fMessagesCreated;
            *obj = (new Vst3Message())->object();
            return V3_OK;
        }
        if (matches(cid, v3_attribute_list_iid) && matches(iid, v3_attribute_list_iid))
        {
            Vst3AttributeList* const list = new Vst3AttributeList();
            // Marks the list as free-standing, so that attributesUnref() deletes it at zero.
            list->fHeap = true;
            *obj = list->object();
            return V3_OK;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    static const v3_host_application_cpp* applicationVtable()
    {
        static const v3_host_application_cpp vtable = []
        {
            v3_host_application_cpp v {};
            v.query_interface = applicationQuery;
            v.ref = refNothing;
            v.unref = refNothing;
            v.app.get_name = getName;
            v.app.create_instance = createInstance;
            return v;
        }();
        return &vtable;
    }

    // --- component handler --------------------------------------------------------------------------------

    static v3_result V3_API handlerQuery(void* self, const v3_tuid iid, void** obj)
    {
        if (matches(iid, v3_funknown_iid) || matches(iid, v3_component_handler_iid))
        {
            *obj = self;
            return V3_OK;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    // The three edit callbacks append to one list in the order they arrive, so a test can check
    // that each gesture runs begin, perform, end. Begin and end carry no value and record 0.0.
    static v3_result V3_API beginEdit(void* self, v3_param_id id)
    {
        objectOf<Vst3ComponentHandler>(self)->fEdits.push_back({Vst3ComponentHandler::Edit::kBegin, id, 0.0});
        return V3_OK;
    }

    static v3_result V3_API performEdit(void* self, v3_param_id id, double value)
    {
        objectOf<Vst3ComponentHandler>(self)->fEdits.push_back(
            {Vst3ComponentHandler::Edit::kPerform, id, value});
        return V3_OK;
    }

    static v3_result V3_API endEdit(void* self, v3_param_id id)
    {
        objectOf<Vst3ComponentHandler>(self)->fEdits.push_back({Vst3ComponentHandler::Edit::kEnd, id, 0.0});
        return V3_OK;
    }

    static v3_result V3_API restartComponent(void* self, int32_t flags)
    {
        Vst3ComponentHandler* const handler = objectOf<Vst3ComponentHandler>(self);
        // Flags accumulate over calls while the count tells how many there were: calls with 2 and
        // 8 leave flags 10 and count 2. Vst3ComponentHandler::clear() resets both.
        handler->fRestartFlags |= flags;
        ++handler->fRestartCount;
        return V3_OK;
    }

    static const Vst3ComponentHandlerVtable* handlerVtable()
    {
        static const Vst3ComponentHandlerVtable vtable = []
        {
            Vst3ComponentHandlerVtable v {};
            v.query_interface = handlerQuery;
            v.ref = refNothing;
            v.unref = refNothing;
            v.handler.begin_edit = beginEdit;
            v.handler.perform_edit = performEdit;
            v.handler.end_edit = endEdit;
            v.handler.restart_component = restartComponent;
            return v;
        }();
        return &vtable;
    }

    // --- stream -------------------------------------------------------------------------------------------

    static v3_result V3_API streamQuery(void* self, const v3_tuid iid, void** obj)
    {
        if (matches(iid, v3_funknown_iid) || matches(iid, v3_bstream_iid))
        {
            ++objectOf<Vst3MemoryStream>(self)->fRefs;
            *obj = self;
            return V3_OK;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    static uint32_t V3_API streamRef(void* self) { return ++objectOf<Vst3MemoryStream>(self)->fRefs; }
    // Only counts. The stream belongs to the code that declared it, often as a local variable, so
    // reaching zero must not delete it.
    static uint32_t V3_API streamUnref(void* self) { return --objectOf<Vst3MemoryStream>(self)->fRefs; }

    // Delivers at most fChunk bytes per call, so a small chunk forces the plug-in to cope with
    // short reads. The end of the data is reported as success with zero bytes read.
    static v3_result V3_API streamRead(void* self, void* buffer, int32_t numBytes, int32_t* bytesRead)
    {
        Vst3MemoryStream* const stream = objectOf<Vst3MemoryStream>(self);
        if (buffer == nullptr || numBytes < 0)
            return kInvalidArg;
        const int64_t left = static_cast<int64_t>(stream->fData.size()) - stream->fPosition;
        // The smallest of request, chunk and remaining bytes wins, and never less than zero. With
        // 10 bytes stored, position 8, chunk 4 and a request of 16, two bytes are copied.
        const int32_t n
            = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>({numBytes, stream->fChunk, left})));
        std::memcpy(buffer, stream->fData.data() + stream->fPosition, static_cast<size_t>(n));
        stream->fPosition += n;
        if (bytesRead != nullptr)
            *bytesRead = n;
        return V3_OK;
    }

    // Accepts at most fChunk bytes per call and reports the number taken, so a plug-in has to loop
    // until all of its data is written.
    static v3_result V3_API streamWrite(void* self, void* buffer, int32_t numBytes, int32_t* bytesWritten)
    {
        Vst3MemoryStream* const stream = objectOf<Vst3MemoryStream>(self);
        if (buffer == nullptr || numBytes < 0)
            return kInvalidArg;
        const int32_t n = std::min(numBytes, stream->fChunk);
        const size_t end = static_cast<size_t>(stream->fPosition) + static_cast<size_t>(n);
        // The data only grows when the write ends beyond it; a write in the middle overwrites in
        // place. After a seek past the end, the resize fills the gap with zero bytes.
        if (stream->fData.size() < end)
            stream->fData.resize(end);
        std::memcpy(&stream->fData[static_cast<size_t>(stream->fPosition)], buffer, static_cast<size_t>(n));
        stream->fPosition += n;
        if (bytesWritten != nullptr)
            *bytesWritten = n;
        return V3_OK;
    }

    // Works out the absolute position first and moves only if it is valid, so a refused seek
    // leaves the position as it was. With 10 bytes stored, V3_SEEK_END and -4 lead to 6.
    static v3_result V3_API streamSeek(void* self, int64_t pos, int32_t mode, int64_t* result)
    {
        Vst3MemoryStream* const stream = objectOf<Vst3MemoryStream>(self);
        int64_t target = pos;
        if (mode == V3_SEEK_CUR)
            target = stream->fPosition + pos;
        else if (mode == V3_SEEK_END)
            target = static_cast<int64_t>(stream->fData.size()) + pos;
        else if (mode != V3_SEEK_SET)
            return kInvalidArg;
        // Only positions before the start are refused. One past the end is accepted and left for a
        // later write to fill.
        if (target < 0)
            return kInvalidArg;
        stream->fPosition = target;
        if (result != nullptr)
            *result = target;
        return V3_OK;
    }

    static v3_result V3_API streamTell(void* self, int64_t* pos)
    {
        if (pos == nullptr)
            return kInvalidArg;
        *pos = objectOf<Vst3MemoryStream>(self)->fPosition;
        return V3_OK;
    }

    static const Vst3BStreamVtable* streamVtable()
    {
        static const Vst3BStreamVtable vtable = []
        {
            Vst3BStreamVtable v {};
            v.query_interface = streamQuery;
            v.ref = streamRef;
            v.unref = streamUnref;
            v.stream.read = streamRead;
            v.stream.write = streamWrite;
            v.stream.seek = streamSeek;
            v.stream.tell = streamTell;
            return v;
        }();
        return &vtable;
    }

    // --- parameter changes and their queues ----------------------------------------------------------------

    static v3_result V3_API queryNothing(void*, const v3_tuid, void** obj)
    {
        *obj = nullptr;
        return kNoInterface;
    }

    static v3_param_id V3_API queueParamId(void* self)
    {
        return objectOf<Vst3ParameterChanges::Queue>(self)->id;
    }

    static int32_t V3_API queuePointCount(void* self)
    {
        return objectOf<Vst3ParameterChanges::Queue>(self)->count;
    }

    static v3_result V3_API queueGetPoint(void* self, int32_t index, int32_t* sampleOffset, double* value)
    {
        const Vst3ParameterChanges::Queue* const queue = objectOf<Vst3ParameterChanges::Queue>(self);
        // An index out of range leaves both outputs untouched. Either output may be null if the
        // caller does not want it.
        if (index < 0 || index >= queue->count)
            return kInvalidArg;
        const auto& point = queue->points[static_cast<size_t>(index)];
        if (sampleOffset != nullptr)
            *sampleOffset = point.first;
        if (value != nullptr)
            *value = point.second;
        return V3_OK;
    }

    // Appends in call order without sorting by offset or merging points at the same offset. The
    // reported index is the count before the append, so the first point gets 0.
    static v3_result V3_API queueAddPoint(void* self, int32_t sampleOffset, double value, int32_t* index)
    {
        Vst3ParameterChanges::Queue* const queue = objectOf<Vst3ParameterChanges::Queue>(self);
        // The capacity is fixed, and the plug-in learns from kNoMemory that its point was not
        // stored.
        if (queue->count >= Vst3ParameterChanges::kMaxPoints)
            return kNoMemory;
        queue->points[static_cast<size_t>(queue->count)] = {sampleOffset, value};
        if (index != nullptr)
            *index = queue->count;
        ++queue->count;
        return V3_OK;
    }

    static const v3_param_value_queue_cpp* queueVtable()
    {
        static const v3_param_value_queue_cpp vtable = []
        {
            v3_param_value_queue_cpp v {};
            v.query_interface = queryNothing;
            v.ref = refNothing;
            v.unref = refNothing;
            v.queue.get_param_id = queueParamId;
            v.queue.get_point_count = queuePointCount;
            v.queue.get_point = queueGetPoint;
            v.queue.add_point = queueAddPoint;
            return v;
        }();
        return &vtable;
    }

    // The plug-in sees the address of the small Object, not of the Vst3ParameterChanges around it,
    // so the way back goes through the owner pointer stored there.
    static Vst3ParameterChanges* changesOf(void* self)
    {
        return objectOf<Vst3ParameterChanges::Object>(self)->owner;
    }

    static int32_t V3_API changesCount(void* self) { return changesOf(self)->fQueueCount; }

    static v3_param_value_queue** V3_API changesGet(void* self, int32_t index)
    {
        Vst3ParameterChanges* const changes = changesOf(self);
        if (index < 0 || index >= changes->fQueueCount)
            return nullptr;
        // The queue itself is the interface object, which requires its vtable pointer to be at its
        // start. The pointer stays usable because fQueues is sized once in the constructor.
        return reinterpret_cast<v3_param_value_queue**>(&changes->fQueues[static_cast<size_t>(index)]);
    }

    // Returns the queue that already exists for this id, or opens a new one, so a parameter has
    // one queue per block. Null means the id pointer was null or all kMaxQueues queues are taken.
    static v3_param_value_queue** V3_API changesAdd(void* self, v3_param_id* id, int32_t* index)
    {
        Vst3ParameterChanges* const changes = changesOf(self);
        if (id == nullptr)
            return nullptr;
        Vst3ParameterChanges::Queue* queue = changes->findQueue(*id);
        if (queue == nullptr)
            queue = changes->addQueue(*id);
        if (queue == nullptr)
            return nullptr;
        // The queue's place in fQueues is the same index that changesGet() takes.
        if (index != nullptr)
            *index = static_cast<int32_t>(queue - changes->fQueues.data());
        return reinterpret_cast<v3_param_value_queue**>(queue);
    }

    static const v3_param_changes_cpp* changesVtable()
    {
        static const v3_param_changes_cpp vtable = []
        {
            v3_param_changes_cpp v {};
            v.query_interface = queryNothing;
            v.ref = refNothing;
            v.unref = refNothing;
            v.changes.get_param_count = changesCount;
            v.changes.get_param_data = changesGet;
            v.changes.add_param_data = changesAdd;
            return v;
        }();
        return &vtable;
    }
};

// ----------------------------------------------------------------------------------------------------------
// Host objects

Vst3AttributeList::Vst3AttributeList()
    : fVtable(Vst3HostCallbacks::attributeListVtable())
{
}

Vst3Message::Vst3Message()
    : fVtable(Vst3HostCallbacks::messageVtable())
{
}

Vst3HostApplication::Vst3HostApplication()
    : fVtable(Vst3HostCallbacks::applicationVtable())
{
}

Vst3ComponentHandler::Vst3ComponentHandler()
    : fVtable(Vst3HostCallbacks::handlerVtable())
{
    // Room for 256 edits up front, so recording the first ones does not allocate inside a
    // plug-in's callback. clear() empties the list but keeps this room.
    fEdits.reserve(256);
}

void Vst3ComponentHandler::clear()
{
    fEdits.clear();
    fRestartFlags = 0;
    fRestartCount = 0;
}

// A chunk below 1 is raised to 1. With 0, each read and write would transfer nothing, and a
// plug-in looping until done would never finish.
Vst3MemoryStream::Vst3MemoryStream(std::string data, int32_t chunk)
    : fVtable(Vst3HostCallbacks::streamVtable())
    , fData(std::move(data))
    , fChunk(std::max(chunk, 1))
{
}

// Creates all queues at once and later reuses them, so adding a queue during processing needs no
// allocation for it. The object stores its own address in fObject and in each queue, so it has to
// stay where it was built.
Vst3ParameterChanges::Vst3ParameterChanges()
    : fObject {Vst3HostCallbacks::changesVtable(), this}
    , fQueues(static_cast<size_t>(kMaxQueues))
{
    for (Queue& queue : fQueues)
    {
        queue.vtable = Vst3HostCallbacks::queueVtable();
        queue.owner = this;
        queue.id = 0;
        queue.count = 0;
    }
}

// Resets only the queues in use. Their old ids may remain, because searches stop at fQueueCount
// and addQueue() writes a new id before a queue counts again.
void Vst3ParameterChanges::clear() noexcept
{
    for (int32_t i = 0; i < fQueueCount; ++i)
        fQueues[static_cast<size_t>(i)].count = 0;
    fQueueCount = 0;
}

Vst3ParameterChanges::Queue* Vst3ParameterChanges::findQueue(v3_param_id id) noexcept
{
    for (int32_t i = 0; i < fQueueCount; ++i)
    {
        if (fQueues[static_cast<size_t>(i)].id == id)
            return &fQueues[static_cast<size_t>(i)];
    }
    return nullptr;
}

Vst3ParameterChanges::Queue* Vst3ParameterChanges::addQueue(v3_param_id id) noexcept
{
    // Null signals that the table is full; add() turns that into false and changesAdd() into a
    // null queue.
    if (fQueueCount >= kMaxQueues)
        return nullptr;
    Queue& queue = fQueues[static_cast<size_t>(fQueueCount++)];
    queue.id = id;
    queue.count = 0;
    return &queue;
}

// The host's way to fill the queues, with the same rule as the plug-in's: one queue per id, points
// kept in the order added. False means the change was not stored, because either the queues or
// this queue's points ran out.
bool Vst3ParameterChanges::add(v3_param_id id, int32_t sampleOffset, double value)
{
    Queue* queue = findQueue(id);
    if (queue == nullptr)
        queue = addQueue(id);
    if (queue == nullptr || queue->count >= kMaxPoints)
        return false;
    queue->points[static_cast<size_t>(queue->count++)] = {sampleOffset, value};
    return true;
}

// Gives 0 for an index out of range. Since 0 may also be a real parameter id, check the index
// against the queue count rather than the result.
v3_param_id Vst3ParameterChanges::queueId(int32_t index) const
{
    return index >= 0 && index < fQueueCount ? fQueues[static_cast<size_t>(index)].id : 0;
}

int32_t Vst3ParameterChanges::pointCount(int32_t index) const
{
    return index >= 0 && index < fQueueCount ? fQueues[static_cast<size_t>(index)].count : 0;
}

// Writes the outputs only when both indices are valid; on false they keep their earlier values.
bool Vst3ParameterChanges::point(int32_t index, int32_t pointIndex, int32_t& sampleOffset,
                                 double& value) const
{
    if (index < 0 || index >= fQueueCount)
        return false;
    const Queue& queue = fQueues[static_cast<size_t>(index)];
    if (pointIndex < 0 || pointIndex >= queue.count)
        return false;
    sampleOffset = queue.points[static_cast<size_t>(pointIndex)].first;
    value = queue.points[static_cast<size_t>(pointIndex)].second;
    return true;
}

// Takes the point added last, not the one with the highest offset. Points (64, 0.7) then (0, 0.2)
// give 0.2. False means the parameter has no point in this block.
bool Vst3ParameterChanges::lastValue(v3_param_id id, double& value) const
{
    for (int32_t i = 0; i < fQueueCount; ++i)
    {
        const Queue& queue = fQueues[static_cast<size_t>(i)];
        if (queue.id == id && queue.count > 0)
        {
            value = queue.points[static_cast<size_t>(queue.count - 1)].second;
            return true;
        }
    }
    return false;
}

// ----------------------------------------------------------------------------------------------------------
// Vst3Module

namespace
{

#ifdef _WIN32
using ModuleEntryFunction = bool (*)();
// Entry and exit names go with the signature chosen beside them: on Windows the entry function
// takes no argument, elsewhere it takes one pointer.
constexpr const char* kModuleEntryName = "InitDll";
constexpr const char* kModuleExitName = "ExitDll";
#else
using ModuleEntryFunction = bool (*)(void*);
constexpr const char* kModuleEntryName = "ModuleEntry";
constexpr const char* kModuleExitName = "ModuleExit";
#endif
using ModuleExitFunction = bool (*)();
using GetFactoryFunction = const void* (*)();

} // namespace

// Each failing step sets fError and returns, leaving fFactory null, which is what the query
// methods below test. The order is fixed: the library must be open to find the functions, and the
// module must be entered before its factory is asked for.
Vst3Module::Vst3Module(const std::string& path)
{
    if (!fLibrary.open(path))
    {
        fError = fLibrary.error();
        return;
    }

    const auto entry = reinterpret_cast<ModuleEntryFunction>(fLibrary.symbol(kModuleEntryName));
    const auto getFactory = reinterpret_cast<GetFactoryFunction>(fLibrary.symbol("GetPluginFactory"));
    if (entry == nullptr || getFactory == nullptr)
    {
        fError = std::string("no ") + kModuleEntryName + " or GetPluginFactory in " + path;
        return;
    }

#ifdef _WIN32
    fEntered = entry();
#else
    fEntered = entry(nullptr);
#endif
    // fEntered also tells the destructor whether the exit function is due; a module that refused
    // to start is not told to stop.
    if (!fEntered)
    {
        fError = std::string(kModuleEntryName) + " failed for " + path;
        return;
    }

    fFactory = static_cast<v3_plugin_factory**>(const_cast<void*>(getFactory()));
    if (fFactory == nullptr)
    {
        fError = "GetPluginFactory returned null for " + path;
        return;
    }

    // The third factory version is optional. A plug-in without it still loads and simply gets no
    // host context at this point.
    v3_plugin_factory_3** factory3 = nullptr;
    if (v3_cpp_obj_query_interface(fFactory, v3_plugin_factory_3_iid, &factory3) == V3_OK
        && factory3 != nullptr)
    {
        v3_cpp_obj(factory3)->set_host_context(factory3, fHostApplication.object());
        // A successful query added a reference of its own. fFactory keeps the first one until the
        // destructor.
        v3_cpp_obj_unref(factory3);
    }
}

// Undoes the constructor backwards: release the factory, leave the module, close the library. Both
// earlier steps run code inside the library, so closing must come last.
Vst3Module::~Vst3Module()
{
    if (fFactory != nullptr)
        v3_cpp_obj_unref(fFactory);
    fFactory = nullptr;

    if (fEntered)
    {
        if (const auto exitModule = reinterpret_cast<ModuleExitFunction>(fLibrary.symbol(kModuleExitName)))
            exitModule();
    }
    fLibrary.close();
}

bool Vst3Module::factoryInfo(v3_factory_info& info) const
{
    // Cleared first, so the caller finds zeros rather than leftovers when there is no factory.
    std::memset(&info, 0, sizeof(info));
    return fFactory != nullptr && v3_cpp_obj(fFactory)->get_factory_info(fFactory, &info) == V3_OK;
}

int32_t Vst3Module::classCount() const
{
    return fFactory != nullptr ? v3_cpp_obj(fFactory)->num_classes(fFactory) : 0;
}

bool Vst3Module::classInfo(int32_t index, v3_class_info& info) const
{
    std::memset(&info, 0, sizeof(info));
    return fFactory != nullptr && v3_cpp_obj(fFactory)->get_class_info(fFactory, index, &info) == V3_OK;
}

// Asks for the second factory version on each call and releases it again, so no extra reference is
// held. False covers a missing factory, an older factory and a bad index alike.
bool Vst3Module::classInfo2(int32_t index, v3_class_info_2& info) const
{
    std::memset(&info, 0, sizeof(info));
    v3_plugin_factory_2** factory2 = nullptr;
    if (fFactory == nullptr
        || v3_cpp_obj_query_interface(fFactory, v3_plugin_factory_2_iid, &factory2) != V3_OK
        || factory2 == nullptr)
        return false;
    const bool ok = v3_cpp_obj(factory2)->get_class_info_2(factory2, index, &info) == V3_OK;
    v3_cpp_obj_unref(factory2);
    return ok;
}

bool Vst3Module::classInfoUtf16(int32_t index, v3_class_info_3& info) const
{
    std::memset(&info, 0, sizeof(info));
    v3_plugin_factory_3** factory3 = nullptr;
    if (fFactory == nullptr
        || v3_cpp_obj_query_interface(fFactory, v3_plugin_factory_3_iid, &factory3) != V3_OK
        || factory3 == nullptr)
        return false;
    const bool ok = v3_cpp_obj(factory3)->get_class_info_utf16(factory3, index, &info) == V3_OK;
    v3_cpp_obj_unref(factory3);
    return ok;
}

// Returns the first class of the category and writes classId only on success.
bool Vst3Module::findClass(const char* category, v3_tuid classId) const
{
    for (int32_t i = 0, count = classCount(); i < count; ++i)
    {
        v3_class_info info;
        // The comparison is bounded by the field's size, so a category that fills the field
        // without a terminator is not read beyond it.
        if (classInfo(i, info) && std::strncmp(info.category, category, sizeof(info.category)) == 0)
        {
            std::memcpy(classId, info.class_id, sizeof(v3_tuid));
            return true;
        }
    }
    return false;
}

// ----------------------------------------------------------------------------------------------------------
// Vst3Instance

Vst3Instance::Vst3Instance(Vst3Module& module)
{
    v3_plugin_factory** const factory = module.factory();
    if (factory == nullptr)
    {
        fError = "module not loaded";
        return;
    }

    // An instance always uses the first audio class the factory lists, even if the module offers
    // several.
    v3_tuid componentClass;
    if (!module.findClass("Audio Module Class", componentClass))
    {
        fError = "no audio module class";
        return;
    }

    v3_tuid componentIid;
    // The interface takes ids as non-const arrays, so the constant is copied into a local one
    // first.
    std::memcpy(componentIid, v3_component_iid, sizeof(v3_tuid));
    if (v3_cpp_obj(factory)->create_instance(factory, componentClass, componentIid,
                                             reinterpret_cast<void**>(&fComponent))
            != V3_OK
        || fComponent == nullptr)
    {
        fError = "create_instance failed for the component";
        fComponent = nullptr;
        return;
    }

    if (v3_cpp_obj_initialize(fComponent, module.hostApplication().object()) != V3_OK)
    {
        fError = "component initialize failed";
        return;
    }
    // Set only after initialize succeeded, because release() must terminate the component only in
    // that case. Since errors return instead of throwing, the destructor runs and cleans up a
    // half-built instance.
    fComponentInitialised = true;

    if (v3_cpp_obj_query_interface(fComponent, v3_audio_processor_iid, &fProcessor) != V3_OK
        || fProcessor == nullptr)
    {
        fError = "no audio processor";
        fProcessor = nullptr;
        return;
    }

    // A single-object plug-in is its own controller; otherwise the controller is a class of its own.
    if (v3_cpp_obj_query_interface(fComponent, v3_edit_controller_iid, &fController) != V3_OK
        || fController == nullptr)
    {
        fController = nullptr;
        v3_tuid controllerClass;
        if (v3_cpp_obj(fComponent)->get_controller_class_id(fComponent, controllerClass) != V3_OK)
        {
            fError = "no edit controller";
            return;
        }
        v3_tuid controllerIid;
        std::memcpy(controllerIid, v3_edit_controller_iid, sizeof(v3_tuid));
        v3_edit_controller** controller = nullptr;
        if (v3_cpp_obj(factory)->create_instance(factory, controllerClass, controllerIid,
                                                 reinterpret_cast<void**>(&controller))
                != V3_OK
            || controller == nullptr)
        {
            fError = "create_instance failed for the edit controller";
            return;
        }
        // From here on the controller needs its own initialise, terminate and copy of the state.
        // For a single object fControllerInitialised stays false, so release() does not terminate
        // the same object twice.
        fSeparateController = true;
        if (v3_cpp_obj_initialize(controller, module.hostApplication().object()) != V3_OK)
        {
            // fController is not set yet, so release() would not see this object and its reference
            // has to be dropped here.
            v3_cpp_obj_unref(controller);
            fError = "edit controller initialize failed";
            return;
        }
        fControllerInitialised = true;
        fController = controller;

        // The connection is optional and is made only when both sides offer a connection point. If
        // just one does, it stays unconnected but is still released later.
        if (v3_cpp_obj_query_interface(fComponent, v3_connection_point_iid, &fComponentPoint) == V3_OK
            && v3_cpp_obj_query_interface(fController, v3_connection_point_iid, &fControllerPoint) == V3_OK
            && fComponentPoint != nullptr && fControllerPoint != nullptr)
        {
            v3_cpp_obj(fComponentPoint)->connect(fComponentPoint, fControllerPoint);
            v3_cpp_obj(fControllerPoint)->connect(fControllerPoint, fComponentPoint);
        }
    }

    v3_cpp_obj(fController)->set_component_handler(fController, fHandler.object());

    // A separate controller does not share the component's data, so it is given the component's
    // current state to start with the same values. If the state can't be read, the controller
    // keeps its own and this is not an error.
    if (fSeparateController)
    {
        std::string blob;
        if (getState(blob))
        {
            Vst3MemoryStream stream(blob);
            v3_cpp_obj(fController)->set_component_state(fController, stream.object());
        }
    }
}

Vst3Instance::~Vst3Instance()
{
    release();
}

// Takes the instance apart in reverse order: stop, disconnect, then controller, processor and
// component. Pointers are set to null on the way, so a second call finds nothing left to do.
void Vst3Instance::release()
{
    stop();

    if (fComponentPoint != nullptr && fControllerPoint != nullptr)
    {
        // Both ends are told before either object is terminated, while each can still talk to the
        // other.
        v3_cpp_obj(fComponentPoint)->disconnect(fComponentPoint, fControllerPoint);
        v3_cpp_obj(fControllerPoint)->disconnect(fControllerPoint, fComponentPoint);
    }
    if (fComponentPoint != nullptr)
        v3_cpp_obj_unref(fComponentPoint);
    if (fControllerPoint != nullptr)
        v3_cpp_obj_unref(fControllerPoint);
    fComponentPoint = fControllerPoint = nullptr;

    if (fController != nullptr)
    {
        // Takes the handler away before terminate, so the controller no longer holds a pointer to
        // fHandler, which goes away with this instance.
        v3_cpp_obj(fController)->set_component_handler(fController, nullptr);
        if (fControllerInitialised)
            v3_cpp_obj_terminate(fController);
        v3_cpp_obj_unref(fController);
        fController = nullptr;
    }
    if (fProcessor != nullptr)
    {
        v3_cpp_obj_unref(fProcessor);
        fProcessor = nullptr;
    }
    if (fComponent != nullptr)
    {
        if (fComponentInitialised)
            v3_cpp_obj_terminate(fComponent);
        v3_cpp_obj_unref(fComponent);
        fComponent = nullptr;
    }
}

bool Vst3Instance::setStereoBuses()
{
    if (fProcessor == nullptr)
        return false;
    v3_speaker_arrangement in = V3_SPEAKER_L | V3_SPEAKER_R;
    v3_speaker_arrangement out = V3_SPEAKER_L | V3_SPEAKER_R;
    return v3_cpp_obj(fProcessor)->set_bus_arrangements(fProcessor, &in, 1, &out, 1) == V3_OK;
}

bool Vst3Instance::setupProcessing(double sampleRate, int32_t maxBlockSize, int32_t processMode)
{
    if (fProcessor == nullptr)
        return false;
    v3_process_setup setup {};
    setup.process_mode = processMode;
    setup.symbolic_sample_size = V3_SAMPLE_32;
    setup.max_block_size = maxBlockSize;
    setup.sample_rate = sampleRate;
    // Kept for process(), which must state the same mode for each block as was agreed here.
    fProcessMode = processMode;
    return v3_cpp_obj(fProcessor)->setup_processing(fProcessor, &setup) == V3_OK;
}

bool Vst3Instance::setActive(bool active)
{
    if (fComponent == nullptr)
        return false;
    const bool ok = v3_cpp_obj(fComponent)->set_active(fComponent, active ? 1 : 0) == V3_OK;
    // The flag follows the plug-in's answer, so a refused change leaves it at the last state that
    // was accepted.
    if (ok)
        fActive = active;
    return ok;
}

bool Vst3Instance::setProcessing(bool processing)
{
    if (fProcessor == nullptr)
        return false;
    const bool ok = v3_cpp_obj(fProcessor)->set_processing(fProcessor, processing ? 1 : 0) == V3_OK;
    if (ok)
        fProcessing = processing;
    return ok;
}

// The order matters: buses and setup are agreed while the component is inactive, then it is
// activated, and only then does processing begin. The first refusal ends the chain; stop() undoes
// the steps that took effect.
bool Vst3Instance::start(double sampleRate, int32_t maxBlockSize)
{
    return setStereoBuses() && setupProcessing(sampleRate, maxBlockSize) && setActive(true)
        && setProcessing(true);
}

void Vst3Instance::stop()
{
    // The reverse of start(), touching only what is on. The flags are cleared even if the plug-in
    // refuses, so stop() does not try again later.
    if (fProcessing)
        setProcessing(false);
    if (fActive)
        setActive(false);
    fProcessing = fActive = false;
}

// Runs one block with one input and one output bus. Queued input changes are used up by this call
// whatever its result; without a processor it returns earlier and they stay queued.
v3_result Vst3Instance::process(const float* const* inputs, float* const* outputs, int32_t frames,
                                v3_process_context* context, int32_t channels)
{
    if (fProcessor == nullptr)
        return kNotInitialised;

    // The local pointer arrays hold kMaxChannels entries, so a larger request is cut to that.
    channels = std::min(channels, kMaxChannels);
    float* inData[kMaxChannels] = {};
    float* outData[kMaxChannels] = {};
    for (int32_t c = 0; c < channels; ++c)
    {
        // The interface has no const input buffers, hence the cast. Null `inputs` or `outputs`
        // still gives a bus with its channel count but with null channel pointers.
        inData[c] = inputs != nullptr ? const_cast<float*>(inputs[c]) : nullptr;
        outData[c] = outputs != nullptr ? outputs[c] : nullptr;
    }

    v3_audio_bus_buffers inBus {};
    inBus.num_channels = channels;
    inBus.channel_buffers_32 = inData;
    v3_audio_bus_buffers outBus {};
    outBus.num_channels = channels;
    outBus.channel_buffers_32 = outData;

    // Cleared before the call, not after it, so the caller can read what the plug-in reported
    // until the next block.
    fOutputChanges.clear();

    v3_process_data data {};
    data.process_mode = fProcessMode;
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = frames;
    data.num_input_buses = 1;
    data.num_output_buses = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.input_params = fInputChanges.object();
    // With fPassOutputChanges off the plug-in gets no output list, which the interface allows, and
    // it has to cope without one.
    data.output_params = fPassOutputChanges ? fOutputChanges.object() : nullptr;
    data.ctx = context;

    const v3_result result = v3_cpp_obj(fProcessor)->process(fProcessor, &data);
    fInputChanges.clear();
    return result;
}

// Does what a host does for automation: the controller is told the value for display, and the
// processor gets it at `sampleOffset` in the next block.
bool Vst3Instance::automateParameter(v3_param_id id, double normalised, int32_t sampleOffset)
{
    const bool told = setParameterNormalised(id, normalised);
    // add() stands first so that the change is queued even if the controller refused the value.
    // True needs both to succeed.
    return fInputChanges.add(id, sampleOffset, normalised) && told;
}

// Passes the plug-in's reported values on to the controller, as a host does after a block. Call it
// before the next process(), which empties the list.
void Vst3Instance::forwardOutputParameterChanges()
{
    if (fController == nullptr)
        return;
    for (int32_t i = 0; i < fOutputChanges.queueCount(); ++i)
    {
        // Only the last point of each queue matters for display: points (0, 0.2) and (64, 0.7)
        // send 0.7 once.
        const int32_t points = fOutputChanges.pointCount(i);
        int32_t offset = 0;
        double value = 0.0;
        if (points > 0 && fOutputChanges.point(i, points - 1, offset, value))
            v3_cpp_obj(fController)->set_parameter_normalised(fController, fOutputChanges.queueId(i), value);
    }
}

int32_t Vst3Instance::parameterCount() const
{
    return fController != nullptr ? v3_cpp_obj(fController)->get_parameter_count(fController) : 0;
}

bool Vst3Instance::parameterInfo(int32_t index, v3_param_info& info) const
{
    std::memset(&info, 0, sizeof(info));
    return fController != nullptr
        && v3_cpp_obj(fController)->get_parameter_info(fController, index, &info) == V3_OK;
}

// Lists the ids in index order, leaving out hidden parameters and those whose info can't be read.
// Positions in the result can therefore differ from parameter indices.
std::vector<v3_param_id> Vst3Instance::pluginParameterIds() const
{
    std::vector<v3_param_id> ids;
    for (int32_t i = 0, count = parameterCount(); i < count; ++i)
    {
        v3_param_info info;
        if (parameterInfo(i, info) && (info.flags & V3_PARAM_IS_HIDDEN) == 0)
            ids.push_back(info.param_id);
    }
    return ids;
}

// This and the value and text methods below use fController directly, so they need an instance
// that was built without error and not yet released.
double Vst3Instance::normalisedToPlain(v3_param_id id, double normalised) const
{
    return v3_cpp_obj(fController)->normalised_parameter_to_plain(fController, id, normalised);
}

double Vst3Instance::plainToNormalised(v3_param_id id, double plain) const
{
    return v3_cpp_obj(fController)->plain_parameter_to_normalised(fController, id, plain);
}

double Vst3Instance::parameterNormalised(v3_param_id id) const
{
    return v3_cpp_obj(fController)->get_parameter_normalised(fController, id);
}

bool Vst3Instance::setParameterNormalised(v3_param_id id, double normalised)
{
    return v3_cpp_obj(fController)->set_parameter_normalised(fController, id, normalised) == V3_OK;
}

// `text` changes only on success. The buffer starts zeroed and is read for at most its 128 units.
bool Vst3Instance::parameterText(v3_param_id id, double normalised, std::string& text) const
{
    v3_str_128 output {};
    if (v3_cpp_obj(fController)->get_parameter_string_for_value(fController, id, normalised, output) != V3_OK)
        return false;
    text = utf16ToUtf8(output, 128);
    return true;
}

bool Vst3Instance::parameterValueForText(v3_param_id id, const std::string& text, double& normalised) const
{
    // A non-const local, because the interface takes a writable, terminated string.
    std::vector<int16_t> input = utf8ToUtf16(text);
    return v3_cpp_obj(fController)->get_parameter_value_for_string(fController, id, input.data(), &normalised)
        == V3_OK;
}

// Collects the component's state through a stream that accepts at most `chunk` bytes per write.
// `blob` is replaced even on failure, with whatever was written until then, so check the result
// first.
bool Vst3Instance::getState(std::string& blob, int32_t chunk) const
{
    if (fComponent == nullptr)
        return false;
    Vst3MemoryStream stream(std::string(), chunk);
    const bool ok = v3_cpp_obj(fComponent)->get_state(fComponent, stream.object()) == V3_OK;
    blob = stream.data();
    return ok;
}

bool Vst3Instance::setState(const std::string& blob, int32_t chunk)
{
    if (fComponent == nullptr)
        return false;
    Vst3MemoryStream stream(blob, chunk);
    if (v3_cpp_obj(fComponent)->set_state(fComponent, stream.object()) != V3_OK)
        return false;
    if (fSeparateController)
    {
        // The controller gets a stream of its own, because the component's reads have moved the
        // position of the first one. It is reached only if the component accepted the state.
        Vst3MemoryStream controllerStream(blob, chunk);
        return v3_cpp_obj(fController)->set_component_state(fController, controllerStream.object()) == V3_OK;
    }
    return true;
}

int32_t Vst3Instance::busCount(int32_t mediaType, int32_t direction) const
{
    return fComponent != nullptr ? v3_cpp_obj(fComponent)->get_bus_count(fComponent, mediaType, direction)
                                 : 0;
}

bool Vst3Instance::busInfo(int32_t mediaType, int32_t direction, int32_t index, v3_bus_info& info) const
{
    std::memset(&info, 0, sizeof(info));
    return fComponent != nullptr
        && v3_cpp_obj(fComponent)->get_bus_info(fComponent, mediaType, direction, index, &info) == V3_OK;
}

// Gives 0 without a processor, which can't be told apart from a plug-in that reports no latency.
uint32_t Vst3Instance::latencySamples() const
{
    return fProcessor != nullptr ? v3_cpp_obj(fProcessor)->get_latency_samples(fProcessor) : 0;
}

} // namespace plonvar::hosts
