// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Vst3Host.h"

#include "public.sdk/source/common/commonstringconvert.h"

#if defined(_WIN32)
 #include <windows.h>
#elif defined(__APPLE__)
 #include <CoreFoundation/CoreFoundation.h>
#else
 #include <dlfcn.h>
 #include <sys/utsname.h>
#endif

namespace vst3host
{

namespace
{
    // The SDK's loader takes a bundle; the tests and tools name the binary inside it. The
    // bundle is the folder before "Contents" (a folder above it may end in .vst3 too: ~/.vst3).
    std::string bundleOf (const std::string& path)
    {
        for (const auto* contents : { ".vst3/Contents/", ".vst3\\Contents\\" })
        {
            const auto marker = path.rfind (contents);

            if (marker != std::string::npos)
                return path.substr (0, marker + 5);
        }

        return path;
    }

    std::string stemOf (const std::string& bundle)
    {
        const auto slash = bundle.find_last_of ("/\\");
        const auto name = slash == std::string::npos ? bundle : bundle.substr (slash + 1);
        return name.substr (0, name.size() - 5); // less ".vst3"
    }

    // The binary inside a bundle, as each platform names a loaded one.
    std::string binaryOf (const std::string& bundle)
    {
#if defined(_WIN32)
        // Windows finds a loaded module by its file name, whichever slashes its path was given with.
        return stemOf (bundle) + ".vst3";
#elif defined(__APPLE__)
        return bundle;
#else
        utsname machine {};
        uname (&machine);
        return bundle + "/Contents/" + machine.machine + "-linux/" + stemOf (bundle) + ".so";
#endif
    }
} // namespace

//==============================================================================
// The module stays open for as long as the SDK's loader holds it: looking a symbol up here
// neither opens nor enters it again.
#if defined(_WIN32)
void* Module::findSymbol (const char* name) const
{
    const auto wide = StringConvert::convert (binaryOf (module->getPath()));
    auto* handle = GetModuleHandleW (reinterpret_cast<const wchar_t*> (wide.c_str()));
    return handle != nullptr ? reinterpret_cast<void*> (GetProcAddress (handle, name)) : nullptr;
}
#elif defined(__APPLE__)
void* Module::findSymbol (const char* name) const
{
    const auto& path = module->getPath();
    auto* url = CFURLCreateFromFileSystemRepresentation (nullptr, reinterpret_cast<const UInt8*> (path.c_str()),
                                                         static_cast<CFIndex> (path.size()), true);
    auto bundle = url != nullptr ? CFBundleCreate (nullptr, url) : nullptr;
    auto symbol = CFStringCreateWithCString (nullptr, name, kCFStringEncodingUTF8);
    auto* address = bundle != nullptr ? CFBundleGetFunctionPointerForName (bundle, symbol) : nullptr;
    CFRelease (symbol);

    if (bundle != nullptr)
        CFRelease (bundle);

    if (url != nullptr)
        CFRelease (url);

    return address;
}
#else
void* Module::findSymbol (const char* name) const
{
    auto* handle = dlopen (binaryOf (module->getPath()).c_str(), RTLD_LAZY | RTLD_NOLOAD);

    if (handle == nullptr)
        return nullptr;

    auto* address = dlsym (handle, name);
    dlclose (handle);
    return address;
}
#endif

std::unique_ptr<Module> Module::load (const std::string& path, std::string& error)
{
    auto loaded = VST3::Hosting::Module::create (bundleOf (path), error);

    if (loaded == nullptr)
        return nullptr;

    std::unique_ptr<Module> result (new Module());
    result->module = std::move (loaded);
    return result;
}

bool Module::exports (const char* symbolName) const
{
    return findSymbol (symbolName) != nullptr;
}

IPtr<IPluginFactory> Module::createFactory() const
{
    // A new factory object from each call, as each host that asks gets one; it comes with a
    // reference count of one, which the caller owns.
    using GetFactoryFn = IPluginFactory*(PLUGIN_API*) ();

    if (auto* getFactory = reinterpret_cast<GetFactoryFn> (findSymbol ("GetPluginFactory")))
        return owned (getFactory());

    return nullptr;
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
