/*
 * Loads a VST3 shared library on Linux and gives access to its class factory, with helpers that
 * find the module path and turn class ids and UTF-16 text into std::string. Loading runs
 * ModuleEntry before the factory function is looked up, and destruction runs ModuleExit before the
 * library is closed. The library handle is the shared state: a null handle tells the destructor
 * that there is nothing to undo. Objects obtained from the factory run code inside the library, so
 * they must be released before their Module is destroyed.
 */
#include "Vst3Host.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace vst3host
{

std::unique_ptr<Module> Module::load (const std::string& path, std::string& error)
{
    std::unique_ptr<Module> module (new Module());
    module->handle = dlopen (path.c_str(), RTLD_LAZY | RTLD_LOCAL);

    if (module->handle == nullptr)
    {
        error = dlerror();
        return nullptr;
    }

    // Linux hosts call ModuleEntry with the library handle before anything else.
    using EntryFn = bool (*) (void*);
    auto entry = reinterpret_cast<EntryFn> (dlsym (module->handle, "ModuleEntry"));

    if (entry == nullptr || ! entry (module->handle))
    {
        error = "ModuleEntry missing or failed";
        // Closing here and clearing the handle keeps the destructor from calling ModuleExit after
        // an entry that did not succeed, and from closing the library twice.
        dlclose (module->handle);
        module->handle = nullptr;
        return nullptr;
    }

    module->getFactory = reinterpret_cast<GetFactoryFn> (dlsym (module->handle, "GetPluginFactory"));

    if (module->getFactory == nullptr)
    {
        // ModuleEntry has succeeded by now, so the handle stays set and the destructor runs
        // ModuleExit and dlclose as the module goes out of scope.
        error = "GetPluginFactory missing";
        return nullptr;
    }

    return module;
}

Module::~Module()
{
    if (handle == nullptr)
        return;

    using ExitFn = bool (*)();

    if (auto exitFn = reinterpret_cast<ExitFn> (dlsym (handle, "ModuleExit")))
        exitFn();

    dlclose (handle);
}

IPtr<IPluginFactory> Module::createFactory() const
{
    // The factory comes with a reference count of one, which the host owns.
    return owned (getFactory());
}

bool Module::exports (const char* symbolName) const
{
    return dlsym (handle, symbolName) != nullptr;
}

std::string defaultModulePath()
{
    // The environment variable wins over the path compiled in, so another module can be tested
    // without a rebuild.
    if (const auto* fromEnvironment = std::getenv ("TOVIDRELL_MODULE"))
        return fromEnvironment;

   #ifdef TOVIDRELL_BUILT_MODULE
    return TOVIDRELL_BUILT_MODULE;
   #else
    return {};
   #endif
}

std::string uidToText (const TUID uid)
{
    char text[40];
    FUID::fromTUID (uid).toRegistryString (text);
    return text;
}

std::string toUtf8 (const Vst::TChar* text)
{
    std::string result;

    for (; *text != 0; ++text)
    {
        const auto c = static_cast<uint32_t> (*text);

        if (c < 0x80)
        {
            result += static_cast<char> (c);
        }
        else if (c < 0x800)
        {
            result += static_cast<char> (0xc0 | (c >> 6));
            result += static_cast<char> (0x80 | (c & 0x3f));
        }
        else
        {
            // Three bytes carry 4, 6 and 6 bits. The euro sign, 0x20ac, becomes e2 82 ac.
            result += static_cast<char> (0xe0 | (c >> 12));
            result += static_cast<char> (0x80 | ((c >> 6) & 0x3f));
            result += static_cast<char> (0x80 | (c & 0x3f));
        }
    }

    return result;
}

} // namespace vst3host
