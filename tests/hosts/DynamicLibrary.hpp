// A shared library opened at run time: dlopen on POSIX systems, LoadLibrary on Windows.
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace plonvar::hosts
{

// Owns at most one library handle: opening releases the previous one first, the destructor
// releases the last, and copying is deleted so that two objects never release the same handle.
// Addresses from symbol() are good only while the library stays open.
class DynamicLibrary
{
public:
    DynamicLibrary() = default;

    explicit DynamicLibrary(const std::string& path) { open(path); }

    ~DynamicLibrary() { close(); }

    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    bool open(const std::string& path)
    {
        close();
#ifdef _WIN32
        fHandle = ::LoadLibraryA(path.c_str());
        if (fHandle == nullptr)
            fError = "LoadLibrary failed for " + path + " (error " + std::to_string(::GetLastError()) + ")";
#else
        // RTLD_NOW resolves undefined functions here, so a missing one fails the open instead of a
        // later call.
        fHandle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (fHandle == nullptr)
        {
            // dlerror() clears its message when read, so it is called once and the result kept for
            // both the null test and the copy.
            const char* const message = ::dlerror();
            fError = message != nullptr ? message : ("dlopen failed for " + path);
        }
#endif
        return fHandle != nullptr;
    }

    void close()
    {
        if (fHandle == nullptr)
            return;
#ifdef _WIN32
        ::FreeLibrary(fHandle);
#else
        ::dlclose(fHandle);
#endif
        // Makes a second close(), such as the destructor's, do nothing.
        fHandle = nullptr;
    }

    bool isOpen() const noexcept
    {
        return fHandle != nullptr;
    }

    const std::string& error() const noexcept
    {
        return fError;
    }

    // The address of an exported symbol, or null.
    void* symbol(const char* name) const
    {
        if (fHandle == nullptr)
            return nullptr;
#ifdef _WIN32
        return reinterpret_cast<void*>(::GetProcAddress(fHandle, name));
#else
        return ::dlsym(fHandle, name);
#endif
    }

private:
#ifdef _WIN32
    HMODULE fHandle = nullptr;
#else
    void* fHandle = nullptr;
#endif
    std::string fError;
};

} // namespace plonvar::hosts
