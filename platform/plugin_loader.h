// Loads a plug-in bundle: opens the bundle, dlopens its module
// (Info.plist CFBundleExecutable), calls the exported factory
// (kPDEPlugInFactoryName) and initWithBundle.
#pragma once

#include <memory>
#include <string>

#include "platform/bundle.h"
#include "platform/pde.h"

namespace vl {

class LoadedPlugIn {
  public:
    // nullptr (and a reason in *error) when the bundle, the module, the
    // factory or initWithBundle fails.
    static std::unique_ptr<LoadedPlugIn> Load(const std::string &bundleFolder,
                                              std::string *error = nullptr);
    // Destroys the plug-in, then unloads the module, then closes the bundle.
    // Panels made by the plug-in must be destroyed first.
    ~LoadedPlugIn();
    LoadedPlugIn(const LoadedPlugIn &) = delete;
    LoadedPlugIn &operator=(const LoadedPlugIn &) = delete;

    Bundle &bundle() { return *bundle_; }
    PDEPlugIn &plugIn() { return *plugIn_; }

  private:
    LoadedPlugIn() = default;
    std::unique_ptr<Bundle> bundle_;
    void *module_ = nullptr;
    std::unique_ptr<PDEPlugIn> plugIn_;
};

} // namespace vl
