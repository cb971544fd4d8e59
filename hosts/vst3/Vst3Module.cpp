// SPDX-License-Identifier: AGPL-3.0-or-later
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
// What each platform's hosts do: open the module, find a symbol in it, close it,
// and enter it (Linux hosts pass the library handle, macOS hosts the bundle,
// and Windows' InitDll takes nothing).
#if defined(_WIN32)
    constexpr auto entryName = "InitDll";
    constexpr auto exitName = "ExitDll";

    void* openModule (const std::string& path, std::string& error)
    {
        const auto wide = StringConvert::convert (path);
        auto* handle = LoadLibraryW (reinterpret_cast<const wchar_t*> (wide.c_str()));

        if (handle == nullptr)
            error = "LoadLibraryW failed with error " + std::to_string (GetLastError());

        return reinterpret_cast<void*> (handle);
    }

    void* findSymbol (void* module, const char* name) { return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (module), name)); }
    void closeModule (void* module) { FreeLibrary (static_cast<HMODULE> (module)); }
    bool enter (void* entry, void*) { return reinterpret_cast<bool (*)()> (entry)(); }
#elif defined(__APPLE__)
    constexpr auto entryName = "bundleEntry";
    constexpr auto exitName = "bundleExit";

    void* openModule (const std::string& path, std::string& error)
    {
        // Hosts open the bundle; a path to the binary inside it names the bundle.
        auto bundlePath = path;
        const auto marker = bundlePath.find (".vst3/");

        if (marker != std::string::npos)
            bundlePath.resize (marker + 5);

        auto* url = CFURLCreateFromFileSystemRepresentation (nullptr, reinterpret_cast<const UInt8*> (bundlePath.c_str()),
                                                             static_cast<CFIndex> (bundlePath.size()), true);
        auto bundle = url != nullptr ? CFBundleCreate (nullptr, url) : nullptr;

        if (url != nullptr)
            CFRelease (url);

        if (bundle != nullptr && ! CFBundleLoadExecutable (bundle))
        {
            CFRelease (bundle);
            bundle = nullptr;
        }

        if (bundle == nullptr)
            error = "cannot open the bundle " + bundlePath;

        return const_cast<void*> (static_cast<const void*> (bundle));
    }

    void* findSymbol (void* module, const char* name)
    {
        auto symbol = CFStringCreateWithCString (nullptr, name, kCFStringEncodingUTF8);
        auto* address = CFBundleGetFunctionPointerForName (static_cast<CFBundleRef> (module), symbol);
        CFRelease (symbol);
        return address;
    }

    void closeModule (void* module) { CFRelease (static_cast<CFBundleRef> (module)); }
    bool enter (void* entry, void* module) { return reinterpret_cast<bool (*) (CFBundleRef)> (entry) (static_cast<CFBundleRef> (module)); }
#else
    constexpr auto entryName = "ModuleEntry";
    constexpr auto exitName = "ModuleExit";

    void* openModule (const std::string& path, std::string& error)
    {
        auto* handle = dlopen (path.c_str(), RTLD_LAZY | RTLD_LOCAL);

        if (handle == nullptr)
            error = dlerror();

        return handle;
    }

    void* findSymbol (void* module, const char* name) { return dlsym (module, name); }
    void closeModule (void* module) { dlclose (module); }
    bool enter (void* entry, void* module) { return reinterpret_cast<bool (*) (void*)> (entry) (module); }
#endif
} // namespace

std::unique_ptr<Module> Module::load (const std::string& path, std::string& error)
{
    auto* opened = openModule (path, error);

    if (opened == nullptr)
        return nullptr;

    std::unique_ptr<Module> module (new Module());
    module->library = opened;

    auto* entry = findSymbol (opened, entryName);

    if (entry == nullptr || ! enter (entry, opened))
    {
        error = std::string (entryName) + " missing or failed";
        return nullptr;
    }

    module->entered = true;
    module->getFactory = reinterpret_cast<GetFactoryFn> (findSymbol (opened, "GetPluginFactory"));

    if (module->getFactory == nullptr)
    {
        error = "GetPluginFactory missing";
        return nullptr;
    }

    return module;
}

Module::~Module()
{
    if (library == nullptr)
        return;

    if (entered)
        if (auto* exitFn = findSymbol (library, exitName))
            reinterpret_cast<bool (*)()> (exitFn)();

    closeModule (library);
}

bool Module::exports (const char* symbolName) const
{
    return findSymbol (library, symbolName) != nullptr;
}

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
