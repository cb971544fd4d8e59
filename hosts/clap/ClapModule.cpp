// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ClapHost.h"

#include <string>

#if defined(_WIN32)
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace claphost
{
namespace
{
#if defined(_WIN32)
    // Loads a .clap library and brings its clap_entry to life, behind three small wrappers that
    // hide the platform's loader. Module::load opens the library, finds the entry, checks its
    // version and initialises it; on failure it returns null with a reason in error. The
    // destructor undoes just the steps that succeeded. Plug-ins run code from the library, so a
    // Module must outlive the instances made from it.
    void* openLibrary (const std::string& path, std::string& error)
    {
        auto* handle = LoadLibraryA (path.c_str());

        if (handle == nullptr)
            error = "LoadLibrary failed with error " + std::to_string (GetLastError());

        return reinterpret_cast<void*> (handle);
    }

    void* findSymbol (void* handle, const char* name) { return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (handle), name)); }
    void closeLibrary (void* handle) { FreeLibrary (static_cast<HMODULE> (handle)); }
#else
    void* openLibrary (const std::string& path, std::string& error)
    {
        // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a later call,
        // and RTLD_LOCAL keeps the plug-in's symbols from being used to resolve those of other
        // libraries.
        auto* handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
        {
            // Reading dlerror also clears it, so the text is fetched once and kept.
            const auto* why = dlerror();
            error = why != nullptr ? why : "dlopen failed";
        }

        return handle;
    }

    void* findSymbol (void* handle, const char* name) { return dlsym (handle, name); }
    void closeLibrary (void* handle) { dlclose (handle); }
#endif
} // namespace

std::unique_ptr<Module> Module::load (const std::string& path, std::string& error)
{
    // The constructor is private, which rules out std::make_unique. Holding the module from the
    // start lets the early returns below close the library through the destructor.
    std::unique_ptr<Module> module (new Module());
    module->handle = openLibrary (path, error);

    if (module->handle == nullptr)
        return nullptr;

    module->entryPoint = static_cast<const clap_plugin_entry*> (findSymbol (module->handle, "clap_entry"));

    if (module->entryPoint == nullptr)
    {
        error = "no clap_entry";
        return nullptr;
    }

    // The version comes first: init is not called on an entry with an incompatible one.
    if (! clap_version_is_compatible (module->entryPoint->clap_version) || ! module->entryPoint->init (path.c_str()))
    {
        error = "clap_entry refused to initialise";
        // Cleared so that the destructor closes the library without calling deinit on an entry
        // that was not initialised.
        module->entryPoint = nullptr;
        return nullptr;
    }

    return module;
}

Module::~Module()
{
    // deinit is code inside the library, so it has to run before the library is closed.
    if (entryPoint != nullptr)
        entryPoint->deinit();

    if (handle != nullptr)
        closeLibrary (handle);
}

const clap_plugin_factory* Module::factory() const
{
    return static_cast<const clap_plugin_factory*> (entryPoint->get_factory (CLAP_PLUGIN_FACTORY_ID));
}

} // namespace claphost
