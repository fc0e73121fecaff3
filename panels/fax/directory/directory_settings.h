// Where the office directories are and how to search them: small
// "key=value" files, one a directory. Administrators put them in the
// machine-wide folder (MachinePreferencesFolder()/directories/*.conf); a
// person adds their own in $XDG_CONFIG_HOME/vantorel/directories/*.conf.
// Machine directories come first, each folder in file-name order.
//
//   uri          = ldap://ldap.example.com   (StartTLS) or ldaps://...
//   base         = ou=people,dc=example,dc=com
//   bind_dn      = cn=fax,dc=example,dc=com  (optional; anonymous without it)
//   password_file= /home/me/.config/vantorel/directories/office.pw  (mode 0600)
//   filter       = (|(cn=*%s*)(o=*%s*))      (each %s: the typed text, escaped;
//                  default: the fax attribute present and a name, the company or
//                  the fax number containing the text)
//   name_attributes = cn displayName
//   fax_attribute, company_attribute, mail_attribute, phone_attribute
//   size_limit   = 200      time_limit = 3   (seconds)
//   ca_file      = /etc/ssl/office-ca.pem    (certificates are always checked)
//   tls          = starttls | none           (ldap:// only; none sends no password)
//
// A bind password never sits in these files: it comes from the desktop's
// secret store (printer "directory", field the uri, user the bind_dn), or a
// password_file only its owner can read.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vl {

struct DirectorySettings {
    std::string name; // the file's name without ".conf": what the windows show
    std::string uri, base, bindDN, passwordFile, caFile;
    std::string filter; // empty: the fax attribute present and any name, company or fax matching
    std::vector<std::string> nameAttributes{"cn", "displayName"};
    std::string faxAttribute = "facsimileTelephoneNumber";
    std::string companyAttribute = "o";
    std::string mailAttribute = "mail";
    std::string phoneAttribute = "telephoneNumber";
    int sizeLimit = 200;
    int timeLimit = 3; // seconds, for the whole search: connecting, TLS, bind and answer
    bool startTLS = true;
};

// One directory from its settings: nullopt with *error when a value is
// wrong (no uri or base, a scheme other than ldap/ldaps, a limit out of
// range, a filter without %s, a password written in the file).
std::optional<DirectorySettings> DirectoryFromSettings(const std::map<std::string, std::string> &kv,
                                                       const std::string &name, std::string *error);

// The filter searched for the text (escaped here).
std::string DirectoryFilter(const DirectorySettings &settings, const std::string &text);

// Every configured directory; problems with a file go to *problems (one a
// line) and that file is skipped.
std::vector<DirectorySettings> ConfiguredDirectories(std::string *problems = nullptr);

// The bind password: from the secret store, else the password file (which
// must be a regular file of the user's, not readable by others). Empty
// when the directory is searched anonymously; nullopt with *error when it
// binds and no password can be had.
std::optional<std::string> DirectoryPassword(const DirectorySettings &settings, std::string *error);

} // namespace vl
