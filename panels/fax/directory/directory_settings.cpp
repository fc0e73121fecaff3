/*
 * Turns the key=value maps of directory files into checked DirectorySettings, builds search
 * filters, gathers all configured files and finds bind passwords. ConfiguredDirectories lists each
 * folder's .conf files, reads each one, and passes its map to DirectoryFromSettings. That function
 * rejects unknown keys and any password key before it checks values; a file that fails is reported
 * and skipped. DirectoryFilter fills the configured or default filter with the escaped text.
 * DirectoryPassword, used at search time, tries the secret store before the password file.
 */
#include "panels/fax/directory/directory_settings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "panels/fax/directory/directory_search.h"
#include "platform/config_file.h"
#include "platform/folders.h"
#include "platform/secret_store.h"

namespace vl {

namespace {

// A file holding any other key is rejected whole, so a new setting must be added here as well as
// read in DirectoryFromSettings.
const char *const kKnownKeys[] = {"uri",
                                  "base",
                                  "bind_dn",
                                  "password_file",
                                  "filter",
                                  "name_attributes",
                                  "fax_attribute",
                                  "company_attribute",
                                  "mail_attribute",
                                  "phone_attribute",
                                  "size_limit",
                                  "time_limit",
                                  "ca_file",
                                  "tls"};

// An attribute description: letters, digits, '-' and ';' options, or an OID.
bool IsAttributeName(const std::string &a) {
    // The limit is 64 characters of letters, digits, '-', ';' and '.', which lets an OID through.
    // Brackets, '=', '*' and spaces are refused, which matters because DirectoryFilter pastes
    // these names into the filter without escaping.
    return !a.empty() && a.size() <= 64 && std::all_of(a.begin(), a.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == ';' || c == '.';
    });
}

bool ReadLimit(const std::string &text, int low, int high, int *out) {
    // Only one to six digits are accepted, so no sign, space or out-of-range value reaches stoi.
    // "0200" gives 200, while "-1" and "1000000" are refused before the range check.
    if (text.empty() || text.size() > 6 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    int v = std::stoi(text);
    if (v < low || v > high)
        return false;
    *out = v;
    return true;
}

std::vector<std::string> ConfFiles(const std::string &folder) {
    std::vector<std::string> names;
    // Takes names ending in ".conf" with at least one character before the suffix. A folder that
    // cannot be opened gives no files.
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 5 && n.compare(n.size() - 5, 5, ".conf") == 0)
                names.push_back(n);
        }
        closedir(d);
    }
    // readdir returns names in no fixed order; sorting makes files load in name order.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::optional<DirectorySettings> DirectoryFromSettings(const std::map<std::string, std::string> &kv,
                                                       const std::string &name,
                                                       std::string *error) {
    auto fail = [&](std::string why) -> std::optional<DirectorySettings> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    for (const auto &[key, value] : kv) {
        // Any key containing "password", except password_file, is refused before the unknown-key
        // check. A stray "password = ..." line therefore gets the message about where passwords
        // belong.
        if (key.find("password") != std::string::npos && key != "password_file")
            return fail("a password is never kept in the settings: use the secret store or "
                        "password_file");
        if (std::find(std::begin(kKnownKeys), std::end(kKnownKeys), key) == std::end(kKnownKeys))
            return fail("unknown setting " + key);
    }
    auto get = [&](const char *key) {
        auto it = kv.find(key);
        return it == kv.end() ? std::string() : it->second;
    };
    DirectorySettings s;
    s.name = name;
    s.uri = get("uri");
    s.base = get("base");
    s.bindDN = get("bind_dn");
    s.passwordFile = get("password_file");
    s.caFile = get("ca_file");
    s.filter = get("filter");
    // A missing uri also fails here, since the empty string has neither prefix.
    if (s.uri.rfind("ldap://", 0) != 0 && s.uri.rfind("ldaps://", 0) != 0)
        return fail("uri must start with ldap:// or ldaps://");
    if (s.base.empty())
        return fail("no search base");
    // A custom filter must open with a bracket and hold at least one %s. An empty filter means
    // DirectoryFilter builds the default.
    if (!s.filter.empty() && (s.filter.find("%s") == std::string::npos || s.filter.front() != '('))
        return fail("the filter must be in brackets and hold %s where the text goes");
    if (std::string tls = get("tls"); !tls.empty()) {
        if (tls != "starttls" && tls != "none")
            return fail("tls takes starttls or none");
        s.startTLS = tls == "starttls";
    }
    // tls = none together with a bind_dn is refused, so a bind password is never sent without TLS.
    if (!s.startTLS && !s.bindDN.empty())
        return fail("a directory without TLS is searched anonymously: no bind_dn");
    // name_attributes replaces the default list, split on white space: "cn sn" gives cn and sn.
    if (std::string names = get("name_attributes"); !names.empty()) {
        s.nameAttributes.clear();
        std::istringstream words(names);
        for (std::string w; words >> w;)
            s.nameAttributes.push_back(w);
    }
    std::pair<const char *, std::string *> single[] = {{"fax_attribute", &s.faxAttribute},
                                                       {"company_attribute", &s.companyAttribute},
                                                       {"mail_attribute", &s.mailAttribute},
                                                       {"phone_attribute", &s.phoneAttribute}};
    for (auto &[key, field] : single)
        if (std::string v = get(key); !v.empty())
            *field = v;
    // Checked after the overrides, so the defaults and the configured names are held to the same
    // rule.
    for (const std::string *a :
         {&s.faxAttribute, &s.companyAttribute, &s.mailAttribute, &s.phoneAttribute})
        if (!IsAttributeName(*a))
            return fail("not an attribute name: " + *a);
    for (const std::string &a : s.nameAttributes)
        if (!IsAttributeName(a))
            return fail("not an attribute name: " + a);
    // Only a present value is checked; without one the defaults of 200 and 3 stay.
    if (std::string v = get("size_limit"); !v.empty() && !ReadLimit(v, 1, 10000, &s.sizeLimit))
        return fail("size_limit takes 1 to 10000");
    if (std::string v = get("time_limit"); !v.empty() && !ReadLimit(v, 1, 60, &s.timeLimit))
        return fail("time_limit takes 1 to 60 seconds");
    return s;
}

std::string DirectoryFilter(const DirectorySettings &settings, const std::string &text) {
    const std::string escaped = EscapeFilterValue(text);
    std::string filter = settings.filter;
    // For the default, with nameAttributes cn and displayName, company o and fax attribute f, the
    // filter is (&(f=*)(|(cn=*%s*)(displayName=*%s*)(o=*%s*)(f=*%s*))).
    if (filter.empty()) {
        filter = "(&(" + settings.faxAttribute + "=*)(|";
        for (const std::string &a : settings.nameAttributes)
            filter += "(" + a + "=*%s*)";
        filter += "(" + settings.companyAttribute + "=*%s*)(" + settings.faxAttribute + "=*%s*)))";
    }
    std::string out;
    for (size_t i = 0; i < filter.size(); ++i) {
        // Only the two characters "%s" are replaced. A lone '%' is copied as it is, and the
        // inserted text is not scanned again, so a typed "%s" stays literal.
        if (filter[i] == '%' && i + 1 < filter.size() && filter[i + 1] == 's') {
            out += escaped;
            ++i;
        } else {
            out += filter[i];
        }
    }
    return out;
}

std::vector<DirectorySettings> ConfiguredDirectories(std::string *problems) {
    std::vector<DirectorySettings> all;
    // The machine folder is read before the user's. A directory's name is its file name without
    // ".conf", so office.conf in both folders gives two directories named office.
    for (const std::string &folder : {JoinPath(MachinePreferencesFolder(), "directories"),
                                      JoinPath(UserPreferencesFolder(), "vantorel/directories")}) {
        for (const std::string &file : ConfFiles(folder)) {
            std::string error;
            std::string path = JoinPath(folder, file);
            if (auto s = DirectoryFromSettings(ReadConfigFile(path),
                                               file.substr(0, file.size() - 5), &error))
                all.push_back(std::move(*s));
            else if (problems)
                *problems += path + ": " + error + "\n";
        }
    }
    return all;
}

std::optional<std::string> DirectoryPassword(const DirectorySettings &settings,
                                             std::string *error) {
    // An anonymous directory gets an empty password rather than nullopt, so SearchDirectories
    // still searches it.
    if (settings.bindDN.empty())
        return std::string();
    std::string secret;
    // The store key holds the uri as well as the bind DN, so one bind DN on two servers can have
    // two passwords.
    if (LookupSecret({"directory", settings.uri, settings.bindDN}, &secret) == SecretStatus::ok)
        return secret;
    auto fail = [&](std::string why) -> std::optional<std::string> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    if (settings.passwordFile.empty())
        return fail("no password for " + settings.bindDN + " in the secret store");
    // O_NOFOLLOW refuses a symbolic link as the last path part. The checks below run fstat on the
    // descriptor that is read, not on the path again.
    int fd = open(settings.passwordFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0)
            close(fd);
        return fail("cannot read the password file " + settings.passwordFile);
    }
    // The file must be regular, owned by the effective user, with no group or other bits: 0600 and
    // 0400 pass, 0640 fails.
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        close(fd);
        return fail("the password file " + settings.passwordFile +
                    " must be yours and readable by you alone (chmod 600)");
    }
    // One read of at most 1024 bytes is made, and everything from the first newline on is dropped,
    // so "secret\n" gives "secret".
    char buf[1024];
    ssize_t n = read(fd, buf, sizeof buf);
    close(fd);
    if (n < 0)
        return fail("cannot read the password file " + settings.passwordFile);
    std::string password(buf, size_t(n));
    if (size_t nl = password.find('\n'); nl != std::string::npos)
        password.resize(nl);
    return password;
}

} // namespace vl
