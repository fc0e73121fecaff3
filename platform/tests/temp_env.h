// Test helpers: a temporary folder removed afterwards, and environment
// variables set for a scope.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// Creates a uniquely named folder under the system temporary folder and removes it with everything
// in it on destruction. Removal errors are collected in an error_code and ignored.
class TempDir {
  public:
    TempDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "vlplatform.XXXXXX").string();
        // mkdtemp replaces XXXXXX in place, so templ then holds the created path. When creation
        // fails, path_ stays empty.
        path_ = mkdtemp(templ.data()) ? templ : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string &path() const { return path_; }
    // This only joins the name onto the folder path; it creates no file.
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

class ScopedEnv {
  public:
    // The old value is saved, then restored on destruction, or the variable is unset if it had
    // none. name_ keeps the pointer rather than a copy, so the name's storage must outlive this
    // object.
    ScopedEnv(const char *name, const std::string &value) : name_(name) {
        if (const char *old = getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char *name_;
    std::optional<std::string> old_;
};
