// Plug-in bundles: dlopen the module and ask its factory for the plug-in.
#include "platform/plugin_loader.h"

#include <dlfcn.h>

namespace vl {

std::unique_ptr<LoadedPlugIn> LoadedPlugIn::Load(const std::string &bundleFolder,
                                                 std::string *error) {
    auto fail = [&](const std::string &why) -> std::unique_ptr<LoadedPlugIn> {
        if (error)
            *error = why;
        return nullptr;
    };
    std::unique_ptr<LoadedPlugIn> loaded(new LoadedPlugIn());
    loaded->bundle_ = Bundle::Open(bundleFolder);
    if (!loaded->bundle_)
        return fail("not a bundle: " + bundleFolder);
    std::string module = loaded->bundle_->executablePath();
    if (module.empty())
        return fail("bundle names no executable: " + bundleFolder);
    loaded->module_ = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!loaded->module_) {
        const char *why = dlerror();
        return fail(std::string("cannot load module: ") + (why ? why : module));
    }
    auto factory =
        reinterpret_cast<PDEPlugInFactory>(dlsym(loaded->module_, kPDEPlugInFactoryName));
    if (!factory)
        return fail(std::string("module has no ") + kPDEPlugInFactoryName + ": " + module);
    loaded->plugIn_.reset(factory());
    if (!loaded->plugIn_)
        return fail("the factory made no plug-in: " + module);
    if (!loaded->plugIn_->initWithBundle(*loaded->bundle_))
        return fail("the plug-in refused its bundle: " + bundleFolder);
    return loaded;
}

LoadedPlugIn::~LoadedPlugIn() {
    plugIn_.reset(); // its code lives in the module
    if (module_)
        dlclose(module_);
    bundle_.reset();
}

} // namespace vl
