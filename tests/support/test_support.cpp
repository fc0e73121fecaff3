/*
 * Implements the shared test helpers. TempDir creates its folder with mkdtemp and removes it
 * recursively on destruction. ScopedEnv saves a variable's previous value and restores it on
 * destruction. The file helpers read and write whole files in binary mode.
 */
#include "tests/support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vl::test {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path().string()) {}

TempDir::TempDir(const std::string &parent) {
    std::string pattern = parent + "/vltest.XXXXXX";
    // mkdtemp replaces the six X's in place, which is why the pattern is a writable string; a
    // failure throws, so a TempDir never exists without its folder.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    // Removal errors go into a code instead of being thrown, because a destructor must not throw.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(std::string_view name, std::string_view content) const {
    std::string path = file(name);
    WriteFile(path, content);
    return path;
}

ScopedEnv::ScopedEnv(const char *name, const std::optional<std::string> &value) : name_(name) {
    if (const char *old = getenv(name))
        old_ = old;
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        setenv(name_, old_->c_str(), 1);
    else
        unsetenv(name_);
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // If the file cannot be opened, the read returns an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::string &path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string SourcePath(std::string_view relative) {
    return std::string(VL_SOURCE_DIR) + "/" + std::string(relative);
}

} // namespace vl::test
