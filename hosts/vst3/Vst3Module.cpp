#include "Vst3Host.h"

#include "public.sdk/source/common/commonstringconvert.h"

#if defined(_WIN32)
 #include <windows.h>
#elif defined(__APPLE__)
 #include <CoreFoundation/CoreFoundation.h>
#else
 #include <dlfcn.h>
#endif

namespace vst3host
{

namespace
{
#if defined(_WIN32)
    void* openLibrary (const std::string& path, std::string& error)
    {
        const auto wide = StringConvert::convert (path);
        auto* handle = LoadLibraryW (reinterpret_cast<const wchar_t*> (wide.c_str()));

        if (handle == nullptr)
            error = "LoadLibraryW failed with error " + std::to_string (GetLastError());

        return reinterpret_cast<void*> (handle);
    }

    void* findSymbol (void* handle, const char* name) { return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (handle), name)); }
    void closeLibrary (void* handle) { FreeLibrary (static_cast<HMODULE> (handle)); }
#elif ! defined(__APPLE__)
    void* openLibrary (const std::string& path, std::string& error)
    {
        auto* handle = dlopen (path.c_str(), RTLD_LAZY | RTLD_LOCAL);

        if (handle == nullptr)
            error = dlerror();

        return handle;
    }

    void* findSymbol (void* handle, const char* name) { return dlsym (handle, name); }
    void closeLibrary (void* handle) { dlclose (handle); }
#endif
} // namespace

#if defined(__APPLE__)
std::unique_ptr<Module> Module::load (const std::string& path, std::string& error)
{
    // Hosts open the bundle; a path to the binary inside it names the bundle three levels up.
    auto bundlePath = path;
    const auto marker = bundlePath.find (".vst3/");

    if (marker != std::string::npos)
        bundlePath.resize (marker + 5);

    auto* url = CFURLCreateFromFileSystemRepresentation (nullptr, reinterpret_cast<const UInt8*> (bundlePath.c_str()),
                                                         static_cast<CFIndex> (bundlePath.size()), true);
    auto bundleRef = url != nullptr ? CFBundleCreate (nullptr, url) : nullptr;

    if (url != nullptr)
        CFRelease (url);

    if (bundleRef == nullptr || ! CFBundleLoadExecutable (bundleRef))
    {
        error = "cannot open the bundle " + bundlePath;

        if (bundleRef != nullptr)
            CFRelease (bundleRef);

        return nullptr;
    }

    std::unique_ptr<Module> module (new Module());
    module->bundle = const_cast<void*> (static_cast<const void*> (bundleRef));

    using EntryFn = bool (*) (CFBundleRef);
    auto entry = reinterpret_cast<EntryFn> (CFBundleGetFunctionPointerForName (bundleRef, CFSTR ("bundleEntry")));

    if (entry == nullptr || ! entry (bundleRef))
    {
        error = "bundleEntry missing or failed";
        return nullptr;
    }

    module->handle = module->bundle;
    module->getFactory = reinterpret_cast<GetFactoryFn> (CFBundleGetFunctionPointerForName (bundleRef, CFSTR ("GetPluginFactory")));

    if (module->getFactory == nullptr)
    {
        error = "GetPluginFactory missing";
        return nullptr;
    }

    return module;
}

Module::~Module()
{
    if (bundle == nullptr)
        return;

    auto bundleRef = static_cast<CFBundleRef> (bundle);

    if (handle != nullptr)
        if (auto exitFn = reinterpret_cast<bool (*)()> (CFBundleGetFunctionPointerForName (bundleRef, CFSTR ("bundleExit"))))
            exitFn();

    CFRelease (bundleRef);
}

bool Module::exports (const char* symbolName) const
{
    auto name = CFStringCreateWithCString (nullptr, symbolName, kCFStringEncodingUTF8);
    const auto found = CFBundleGetFunctionPointerForName (static_cast<CFBundleRef> (bundle), name) != nullptr;
    CFRelease (name);
    return found;
}
#else
std::unique_ptr<Module> Module::load (const std::string& path, std::string& error)
{
 #if defined(_WIN32)
    constexpr auto entryName = "InitDll";
 #else
    constexpr auto entryName = "ModuleEntry";
 #endif

    auto* handle = openLibrary (path, error);

    if (handle == nullptr)
        return nullptr;

    std::unique_ptr<Module> module (new Module());
    module->bundle = handle;

    // Linux hosts pass the library handle to ModuleEntry; Windows' InitDll takes nothing.
 #if defined(_WIN32)
    auto entry = reinterpret_cast<bool (*)()> (findSymbol (handle, entryName));
    const auto entered = entry != nullptr && entry();
 #else
    auto entry = reinterpret_cast<bool (*) (void*)> (findSymbol (handle, entryName));
    const auto entered = entry != nullptr && entry (handle);
 #endif

    if (! entered)
    {
        error = std::string (entryName) + " missing or failed";
        return nullptr;
    }

    module->handle = handle;
    module->getFactory = reinterpret_cast<GetFactoryFn> (findSymbol (handle, "GetPluginFactory"));

    if (module->getFactory == nullptr)
    {
        error = "GetPluginFactory missing";
        return nullptr;
    }

    return module;
}

Module::~Module()
{
    if (bundle == nullptr)
        return;

 #if defined(_WIN32)
    constexpr auto exitName = "ExitDll";
 #else
    constexpr auto exitName = "ModuleExit";
 #endif

    // Only a module that was entered is left.
    if (handle != nullptr)
        if (auto exitFn = reinterpret_cast<bool (*)()> (findSymbol (handle, exitName)))
            exitFn();

    closeLibrary (bundle);
}

bool Module::exports (const char* symbolName) const
{
    return findSymbol (bundle, symbolName) != nullptr;
}
#endif

IPtr<IPluginFactory> Module::createFactory() const
{
    // The factory comes with a reference count of one, which the host owns.
    return owned (getFactory());
}

std::string uidToText (const TUID uid)
{
    char text[40];
    FUID::fromTUID (uid).toRegistryString (text);
    return text;
}

std::string toUtf8 (const Vst::TChar* text)
{
    return StringConvert::convert (std::u16string (text));
}

} // namespace vst3host
