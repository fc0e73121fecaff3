// Helpers every test and benchmark shares: a temporary folder, environment
// variables set for a scope, whole-file reads and writes, source paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vl::test {

// A fresh folder under the system's temporary folder (or `parent`), removed
// with everything in it at the end of the scope.
class TempDir {
  public:
    TempDir();
    explicit TempDir(const std::string &parent);
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
    // Writes `content` to file(name) and returns that path.
    std::string write(std::string_view name, std::string_view content) const;

  private:
    std::string path_;
};

// Sets (or, with nullopt, unsets) an environment variable until the end of the scope.
class ScopedEnv {
  public:
    ScopedEnv(const char *name, const std::optional<std::string> &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

  private:
    const char *name_;
    std::optional<std::string> old_;
};

std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, std::string_view bytes);
// A path inside the source tree.
std::string SourcePath(std::string_view relative);

} // namespace vl::test
