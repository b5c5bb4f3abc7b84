/*
 * Plays the host's side of the VST3 editor protocol with function tables filled in by hand. open()
 * creates an X window, asks the edit controller for a view, gives it the plug frame and attaches
 * it, then pumps until a child window is viewable. The view calls back into the static functions
 * of Callbacks, which reach the session through the owner pointer stored beside each table.
 * Registered timers advance only inside pump(), on the caller's thread. close() takes everything
 * down in reverse and copes with an open() that stopped halfway.
 */
#include "Vst3EditorSession.hpp"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace plonvar::uitest
{

namespace
{

constexpr int kPumpStepMs = 10;

bool matches(const v3_tuid a, const v3_tuid b)
{
    // Array parameters decay to pointers, so the size is taken from the type; sizeof(a) would
    // compare only a pointer's worth of bytes.
    return std::memcmp(a, b, sizeof(v3_tuid)) == 0;
}

// Stands in for both ref and unref in the two tables: the objects are members of the session, so
// no count may ever delete them.
uint32_t V3_API refNothing(void*)
{
    return 1;
}

Display* displayOf(void* display)
{
    return static_cast<Display*>(display);
}

} // namespace

// The frame and the run loop live as long as the session; their references are counted by nobody.
struct Vst3EditorSession::Callbacks
{
    // `self` is the address of fFrame or fRunLoop. The table pointer must stay the first member of
    // both structs, because the plug-in reads that same address as a pointer to its function
    // table.
    static Vst3EditorSession* ownerOfFrame(void* self) { return static_cast<Frame*>(self)->owner; }
    static Vst3EditorSession* ownerOfRunLoop(void* self) { return static_cast<RunLoop*>(self)->owner; }

    static v3_result V3_API frameQuery(void* self, const v3_tuid iid, void** obj)
    {
        Vst3EditorSession* const session = ownerOfFrame(self);
        if (matches(iid, v3_funknown_iid) || matches(iid, v3_plugin_frame_iid))
        {
            *obj = self;
            return V3_OK;
        }
        // The view gets the run loop by querying the frame. The pointer handed out is a different
        // object, so later calls on it arrive with fRunLoop as `self`.
        if (matches(iid, v3_run_loop_iid))
        {
            *obj = &session->fRunLoop;
            return V3_OK;
        }
        *obj = nullptr;
        return V3_NO_INTERFACE;
    }

    static v3_result V3_API resizeView(void* self, v3_plugin_view** view, v3_view_rect* rect)
    {
        Vst3EditorSession* const session = ownerOfFrame(self);
        const int32_t width = rect->right - rect->left;
        const int32_t height = rect->bottom - rect->top;
        // Recorded before the size check, so a test also sees requests with an empty or negative
        // size, which leave the host window alone.
        session->fResizes.emplace_back(width, height);
        if (session->fParent != 0 && width > 0 && height > 0)
        {
            XResizeWindow(displayOf(session->fDisplay), session->fParent, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
            XFlush(displayOf(session->fDisplay));
        }
        // A host that agrees tells the view its new size.
        return v3_cpp_obj(view)->on_size(view, rect);
    }

    static const v3_plugin_frame_cpp* frameVtable()
    {
        // One table serves all sessions: it is built on the first call and holds no session data,
        // since each callback finds its session from `self`.
        static const v3_plugin_frame_cpp vtable = []
        {
            v3_plugin_frame_cpp v {};
            v.query_interface = frameQuery;
            v.ref = refNothing;
            v.unref = refNothing;
            v.frame.resize_view = resizeView;
            return v;
        }();
        return &vtable;
    }

    static v3_result V3_API runLoopQuery(void* self, const v3_tuid iid, void** obj)
    {
        if (matches(iid, v3_funknown_iid) || matches(iid, v3_run_loop_iid))
        {
            *obj = self;
            return V3_OK;
        }
        *obj = nullptr;
        return V3_NO_INTERFACE;
    }

    // The editor processes its window's events from its timer: no file descriptor is watched.
    static v3_result V3_API registerEventHandler(void*, v3_event_handler**, int)
    {
        return V3_NOT_IMPLEMENTED;
    }
    static v3_result V3_API unregisterEventHandler(void*, v3_event_handler**) { return V3_NOT_IMPLEMENTED; }

    // The requested interval is ignored: each handler runs once per pass of pump(). The list holds
    // a reference to the handler, which unregisterTimer gives back. A handler registered twice is
    // listed, and called, twice.
    static v3_result V3_API registerTimer(void* self, v3_timer_handler** handler, uint64_t)
    {
        Vst3EditorSession* const session = ownerOfRunLoop(self);
        v3_cpp_obj_ref(handler);
        session->fTimers.push_back(handler);
        return V3_OK;
    }

    static v3_result V3_API unregisterTimer(void* self, v3_timer_handler** handler)
    {
        Vst3EditorSession* const session = ownerOfRunLoop(self);
        const auto at = std::find(session->fTimers.begin(), session->fTimers.end(), handler);
        if (at == session->fTimers.end())
            return V3_INVALID_ARG;
        // The entry goes before the reference does, as the unref may destroy the handler.
        session->fTimers.erase(at);
        v3_cpp_obj_unref(handler);
        return V3_OK;
    }

    static const v3_run_loop_cpp* runLoopVtable()
    {
        static const v3_run_loop_cpp vtable = []
        {
            v3_run_loop_cpp v {};
            v.query_interface = runLoopQuery;
            v.ref = refNothing;
            v.unref = refNothing;
            v.loop.register_event_handler = registerEventHandler;
            v.loop.unregister_event_handler = unregisterEventHandler;
            v.loop.register_timer = registerTimer;
            v.loop.unregister_timer = unregisterTimer;
            return v;
        }();
        return &vtable;
    }
};

// Both structs carry `this`, and the view is given the frame's address, so a session has to stay
// where it was built; the deleted copy operations see to that.
Vst3EditorSession::Vst3EditorSession(hosts::Vst3Instance& instance)
    : fInstance(instance)
    , fFrame {Callbacks::frameVtable(), this}
    , fRunLoop {Callbacks::runLoopVtable(), this}
{
}

Vst3EditorSession::~Vst3EditorSession()
{
    close();
}

// Expects a closed session, since it overwrites the handles that close() needs. After a failure,
// whatever was already created stays until close() or the destructor.
bool Vst3EditorSession::open(int width, int height)
{
    v3_edit_controller** const controller = fInstance.controller();
    if (controller == nullptr)
    {
        fError = "the instance has no edit controller";
        return false;
    }

    Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        fError = "no X display";
        return false;
    }
    fDisplay = display;
    fParent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, 0, 0);
    XStoreName(display, fParent, "VST3 test host");
    XMapWindow(display, fParent);
    // Waits until the server has handled the requests, so that the window exists for any other
    // connection before the view is given its id.
    XSync(display, False);

    fView = v3_cpp_obj(controller)->create_view(controller, "editor");
    if (fView == nullptr)
    {
        fError = "create_view(\"editor\") gave no view";
        return false;
    }
    if (v3_cpp_obj(fView)->is_platform_type_supported(fView, V3_VIEW_PLATFORM_TYPE_X11) != V3_OK)
    {
        fError = "the view does not take an X11 window";
        return false;
    }
    // Set before attached(), so that a view which registers its timers while attaching can already
    // reach the run loop.
    v3_cpp_obj(fView)->set_frame(fView, reinterpret_cast<v3_plugin_frame**>(&fFrame));
    if (v3_cpp_obj(fView)->attached(fView, reinterpret_cast<void*>(fParent), V3_VIEW_PLATFORM_TYPE_X11)
        != V3_OK)
    {
        fError = "attached failed";
        return false;
    }
    fAttached = true;

    // The editor's window appears inside the host's once its first events have gone through.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;)
    {
        pump(kPumpStepMs);
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        bool shown = false;
        if (XQueryTree(display, fParent, &root, &parent, &children, &count) != 0)
        {
            for (unsigned i = 0; i < count; ++i)
            {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display, children[i], &attributes) != 0
                    && attributes.map_state == IsViewable)
                    shown = true;
            }
            if (children != nullptr)
                XFree(children);
        }
        if (shown)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
        {
            fError = "the editor's window did not show inside the host window";
            return false;
        }
    }
}

// The order matters: removed() may still unregister timers, so fTimers is cleared after it, and
// the host window outlives the view whose window sits inside it. A second call finds nothing left
// to do.
void Vst3EditorSession::close()
{
    if (fView != nullptr)
    {
        if (fAttached)
            v3_cpp_obj(fView)->removed(fView);
        fAttached = false;
        v3_cpp_obj(fView)->set_frame(fView, nullptr);
        v3_cpp_obj_unref(fView);
        fView = nullptr;
    }
    // A view that kept a timer past removed() is called no more.
    fTimers.clear();

    if (fDisplay != nullptr)
    {
        if (fParent != 0)
            XDestroyWindow(displayOf(fDisplay), fParent);
        XCloseDisplay(displayOf(fDisplay));
    }
    fParent = 0;
    fDisplay = nullptr;
}

// The clock is read after the handlers, so even pump(0) runs them once. With a wait scale of 2,
// pump(300) lasts about 600 ms.
void Vst3EditorSession::pump(int milliseconds)
{
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds * waitScale());
    for (;;)
    {
        // A timer may unregister itself from on_timer: walk a copy.
        const std::vector<v3_timer_handler**> timers = fTimers;
        for (v3_timer_handler** handler : timers)
        {
            // An earlier handler in this pass may have unregistered this one and dropped its last
            // reference, so the live list decides. Handlers added during a pass wait for the next.
            if (std::find(fTimers.begin(), fTimers.end(), handler) != fTimers.end())
                v3_cpp_obj(handler)->on_timer(handler);
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPumpStepMs));
    }
}

} // namespace plonvar::uitest
