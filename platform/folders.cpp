// Well-known folders and file helpers.
#include "platform/folders.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vl {

namespace {

std::string EnvOr(const char *name, const std::string &fallback) {
    // An empty variable counts as unset.
    const char *v = getenv(name);
    return v && *v ? std::string(v) : fallback;
}

} // namespace

std::string HomeFolder() {
    // $HOME wins, then the password database entry for the real user, then "/".
    const char *home = getenv("HOME");
    if (home && *home)
        return home;
    struct passwd pw, *result = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return "/";
}

std::string UserLibraryFolder() {
    return EnvOr("XDG_DATA_HOME", HomeFolder() + "/.local/share");
}
std::string ApplicationSupportFolder() {
    return UserLibraryFolder();
}
std::string UserPreferencesFolder() {
    return EnvOr("XDG_CONFIG_HOME", HomeFolder() + "/.config");
}
std::string MachinePreferencesFolder() {
    return EnvOr("VL_SYSTEM_PREFERENCES_DIR", "/etc/vantorel");
}

std::string SharedSettingsFolder() {
    return JoinPath(MachinePreferencesFolder(), "shared");
}

bool FileExists(const std::string &path) {
    struct stat st;
    // True for any kind of item, including folders.
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool FolderExists(const std::string &path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolder(const std::string &path) {
    if (path.empty())
        return false;
    if (FolderExists(path))
        return true;
    std::string parent = DeletingLastPathComponent(path);
    // Parents are created first, by recursion. The parent != path test ends the recursion at "/".
    if (!parent.empty() && parent != path && !FolderExists(parent) && !CreateFolder(parent))
        return false;
    // EEXIST is accepted only if a folder really is there, which covers another process creating
    // it at the same moment.
    return mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && FolderExists(path));
}

bool IsGroupSharedFolder(const std::string &path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           (st.st_mode & S_ISGID);
}

bool CreateSharedFolder(const std::string &path) {
    std::string parent = DeletingLastPathComponent(path);
    // Only a folder whose parent has the set-group-ID bit gets the careful path below; any other
    // parent falls back to CreateFolder.
    if (!IsGroupSharedFolder(parent))
        return CreateFolder(path);
    // A link another administrator left would send root's writes elsewhere.
    struct stat st;
    if (lstat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // Created owner-only first, and widened to 02775 only after the descriptor is known to be a
    // folder.
    if (mkdir(path.c_str(), 0700) != 0)
        return errno == EEXIST && FolderExists(path);
    // Through the descriptor: the name may be replaced by someone else's link meanwhile.
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, 02775) == 0;
    close(fd);
    return ok;
}

bool RemoveItem(const std::string &path) {
    if (path.empty())
        return false;
    // Success when the item is removed, and also when it was already absent. Any other failure
    // reports false.
    if (remove(path.c_str()) == 0)
        return true;
    struct stat st;
    return lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

std::optional<std::string> ReadWholeFile(const std::string &path) {
    // Closes the descriptor on every return path.
    struct File {
        int fd;
        ~File() {
            if (fd >= 0)
                close(fd);
        }
    } file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        return std::nullopt;
    // One buffer of the file's size; a file that grows meanwhile is read on.
    std::string out;
    struct stat st;
    // Presizes to the file's size. Special files and empty files start at zero and grow in the
    // loop.
    if (fstat(file.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    for (;;) {
        if (done == out.size())
            out.resize(std::max<size_t>(65536, out.size() * 2));
        ssize_t n = read(file.fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    return out;
}

namespace {
// When set, Step reports each stage by name: "created", "written" after every write, "synced" and
// "renamed".
AtomicWriteStepHook g_atomicWriteStepHook = nullptr;

void Step(const char *name) {
    if (g_atomicWriteStepHook)
        g_atomicWriteStepHook(name);
}
} // namespace

void SetAtomicWriteStepHook(AtomicWriteStepHook hook) {
    g_atomicWriteStepHook = hook;
}

bool WriteFileAtomically(const std::string &path, const std::string &bytes) {
    // Keep the usual permissions of a new file rather than mkstemp's 0600.
    mode_t mask = umask(0);
    umask(mask);
    return WriteFileAtomically(path, bytes, 0666 & ~mask);
}

bool WriteFileAtomically(const std::string &path, const std::string &bytes, unsigned mode) {
    if (path.empty())
        return false;
    // The temporary file sits next to the target, so the rename stays within one file system and
    // replaces the target in one step.
    std::string tmp = path + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0)
        return false;
    Step("created");
    fchmod(fd, mode_t(mode));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        // A write that returns 0 or fails ends the loop; the size check below then reports
        // failure.
        if (w <= 0)
            break;
        done += static_cast<size_t>(w);
        Step("written");
    }
    // fsync comes before rename, so the name never points at contents that are not yet on disk.
    bool ok = done == bytes.size() && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    Step("synced");
    if (ok && rename(tmp.c_str(), path.c_str()) == 0) {
        Step("renamed");
        return true;
    }
    // On any failure the temporary file is removed and the old file at path is left as it was.
    unlink(tmp.c_str());
    return false;
}

bool WritePrivateFileAtomically(const std::string &path, const std::string &bytes) {
    struct stat st;
    // An existing file keeps only its owner read and write bits, so 0644 becomes 0600 and 0400
    // stays 0400. A new file gets 0600.
    unsigned mode = stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode) & 0600 : 0600;
    return WriteFileAtomically(path, bytes, mode);
}

void RemoveAtomicWriteLeftovers(const std::string &path) {
    std::string folder = DeletingLastPathComponent(path);
    std::string prefix = LastPathComponent(path) + ".";
    if (folder.empty())
        folder = ".";
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (struct dirent *d = readdir(dir)) {
        std::string name = d->d_name;
        // Matches the temporary names WriteFileAtomically makes: the file name, a dot, then
        // exactly six letters or digits.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        bool ours = true;
        for (size_t i = prefix.size(); i < name.size(); ++i)
            ours = ours && std::isalnum(static_cast<unsigned char>(name[i]));
        std::string full = JoinPath(folder, name);
        struct stat st;
        // lstat means links and folders are never unlinked, only regular files.
        if (ours && lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            unlink(full.c_str());
    }
    closedir(dir);
}

std::string LastPathComponent(const std::string &path) {
    std::string p = path;
    // Trailing slashes are ignored, so "/a/b/" gives "b". "/" stays "/".
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    size_t slash = p.rfind('/');
    return slash == std::string::npos || p == "/" ? p : p.substr(slash + 1);
}

std::string PathExtension(const std::string &path) {
    std::string last = LastPathComponent(path);
    size_t dot = last.rfind('.');
    // A dot at the start is not an extension, so ".profile" gives "", while "a.tar.gz" gives "gz".
    return dot == std::string::npos || dot == 0 ? std::string() : last.substr(dot + 1);
}

std::string DeletingLastPathComponent(const std::string &path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    size_t slash = p.rfind('/');
    // "a" gives "", "/a" gives "/" and "/a/b/" gives "/a".
    if (slash == std::string::npos)
        return "";
    return slash == 0 ? "/" : p.substr(0, slash);
}

std::string JoinPath(const std::string &folder, const std::string &name) {
    if (folder.empty())
        return name;
    if (name.empty())
        return folder;
    // Adds a slash only when folder does not already end in one, so "/" and "x" give "/x".
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

} // namespace vl
