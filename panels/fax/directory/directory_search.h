// One search of the office directory through the OpenLDAP client library.
// The typed text is escaped as LDAP filters require, only the configured
// attributes are asked for, and the server's size and time limits are set
// from the settings; the whole search (connect, StartTLS, bind, answer)
// gives up after the time limit. People without a fax number are skipped;
// a person with two numbers gives two results.
#pragma once

#include <string>
#include <vector>

#include "panels/fax/directory/directory_settings.h"

namespace vl {

struct DirectoryPerson {
    std::string name, company, fax, mail, phone;
    std::vector<std::string> otherNames; // the later name attributes' values, in order
    std::string directory;               // the settings' name it came from
};

struct DirectoryAnswer {
    enum class Status { ok, timedOut, unreachable, refused, failed };
    Status status = Status::ok;
    std::string message;    // why, for anything but ok (English)
    bool truncated = false; // the size limit cut the answer short
    std::vector<DirectoryPerson> people;
};

// The text as an LDAP filter value: '*', '(', ')', '\\' and NUL escaped.
std::string EscapeFilterValue(const std::string &text);

// A fax number as the device dials it: spaces, dashes, dots, slashes and
// brackets dropped; a leading '+' (international access) kept, since the
// device takes it as typed. "+81 (3) 1234-5678" -> "+81312345678".
std::string NormaliseFaxNumber(const std::string &number);

// The results one directory entry gives: one a fax number, numbers
// normalised, entries without one skipped. values: attribute name (as the
// settings name it, matched without case) to its values.
std::vector<DirectoryPerson>
PeopleFromEntry(const DirectorySettings &settings,
                const std::vector<std::pair<std::string, std::vector<std::string>>> &values);

// Searches one directory (password: the bind password, empty for anonymous).
DirectoryAnswer SearchDirectory(const DirectorySettings &settings, const std::string &password,
                                const std::string &text);

// Searches every directory given (their passwords looked up), results in
// order; the first directory that fails gives the answer's status and
// message while the others' people are still kept.
DirectoryAnswer SearchDirectories(const std::vector<DirectorySettings> &directories,
                                  const std::string &text);

// "Name (Company) <fax>", for lists on a command line or in a refusal.
std::string DirectoryPersonLine(const DirectoryPerson &person);

} // namespace vl
