/*
 * Searches LDAP directories one at a time with the OpenLDAP client and turns each entry into
 * fax-number results. SearchDirectory opens a handle and sets the protocol, referral, timeout and
 * certificate options. It then optionally runs StartTLS and a simple bind, searches with the
 * filter from DirectoryFilter, and hands each entry's attribute values to PeopleFromEntry. A
 * single deadline, taken at the start, feeds every timeout through Remaining, so each later step
 * gets only the time the earlier steps left. FromCode sorts library result codes into the answer's
 * statuses, and SearchDirectories merges the answers of several directories in the order given.
 */
#include "panels/fax/directory/directory_search.h"

#include <ldap.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace vl {

namespace {

using Clock = std::chrono::steady_clock;

// These deleters let every early return after ldap_initialize unbind the handle, and free the
// search result, without explicit cleanup on each path.
struct LdapCloser {
    void operator()(LDAP *ld) const { ldap_unbind_ext_s(ld, nullptr, nullptr); }
};
struct MessageFree {
    void operator()(LDAPMessage *m) const { ldap_msgfree(m); }
};

// Builds a non-ok answer whose message starts with the directory's name and its uri in brackets,
// followed by what went wrong.
DirectoryAnswer Failure(DirectoryAnswer::Status status, const DirectorySettings &settings,
                        const std::string &what) {
    DirectoryAnswer a;
    a.status = status;
    a.message = "the directory " + settings.name + " (" + settings.uri + ") " + what;
    return a;
}

// Sorts result codes into four groups: time limits become timedOut, lost or failed connections
// become unreachable, credential and access codes become refused, and everything else becomes
// failed. step names the stage only in the last two messages. The timeout message quotes
// settings.timeLimit, not the time actually spent.
DirectoryAnswer FromCode(int rc, const DirectorySettings &settings, const char *step) {
    using S = DirectoryAnswer::Status;
    switch (rc) {
    case LDAP_TIMEOUT:
    case LDAP_TIMELIMIT_EXCEEDED:
        return Failure(S::timedOut, settings,
                       "did not answer within " + std::to_string(settings.timeLimit) + " s");
    case LDAP_SERVER_DOWN:
    case LDAP_CONNECT_ERROR:
        return Failure(S::unreachable, settings,
                       std::string("cannot be reached (") + ldap_err2string(rc) + ")");
    case LDAP_INVALID_CREDENTIALS:
    case LDAP_INSUFFICIENT_ACCESS:
    case LDAP_INAPPROPRIATE_AUTH:
    case LDAP_STRONG_AUTH_REQUIRED:
    case LDAP_CONFIDENTIALITY_REQUIRED:
        return Failure(S::refused, settings,
                       std::string("refused the ") + step + " (" + ldap_err2string(rc) + ")");
    default:
        return Failure(S::failed, settings,
                       std::string("failed at the ") + step + " (" + ldap_err2string(rc) + ")");
    }
}

// What is left of the search's time, at least a millisecond.
timeval Remaining(Clock::time_point deadline) {
    // Once the deadline has passed the difference is negative, and the 1000 µs floor keeps the
    // timeout positive. For example, 2.5 s left gives 2500000 µs, split into tv_sec 2 and tv_usec
    // 500000.
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    long us = std::max<long>(1000, long(left.count()));
    return timeval{us / 1000000, us % 1000000};
}

// Attribute names are compared without case, so "Mail" in the settings matches "mail" from the
// server.
bool SameAttribute(const std::string &a, const char *b) {
    return strcasecmp(a.c_str(), b) == 0;
}

} // namespace

// The library allocates out, so it is copied and then released with ber_memfree. If escaping fails
// the result is an empty string, which DirectoryFilter then puts wherever %s stood.
std::string EscapeFilterValue(const std::string &text) {
    berval in{text.size(), const_cast<char *>(text.data())};
    berval out{};
    if (ldap_bv2escaped_filter_value(&in, &out) != 0)
        return {};
    std::string escaped(out.bv_val, out.bv_len);
    ber_memfree(out.bv_val);
    return escaped;
}

std::string NormaliseFaxNumber(const std::string &number) {
    std::string out;
    for (char c : number) {
        // A '+' is kept only while nothing has been copied yet, so a later '+' is dropped: "03+12"
        // gives "0312". Any character not in the separator list is copied, letters included.
        if (c == '+' ? out.empty()
                     : std::string_view(" \t-./()[]").find(c) == std::string_view::npos)
            out += c;
    }
    return out;
}

std::vector<DirectoryPerson>
PeopleFromEntry(const DirectorySettings &settings,
                const std::vector<std::pair<std::string, std::vector<std::string>>> &values) {
    // Returns the first value of the first attribute matching the name that has a non-empty first
    // value. A missing or empty attribute gives an empty string.
    auto first = [&](const std::string &attribute) {
        for (const auto &[name, list] : values)
            if (SameAttribute(name, attribute.c_str()) && !list.empty() && !list.front().empty())
                return list.front();
        return std::string();
    };
    DirectoryPerson person;
    person.directory = settings.name;
    // The first name attribute that has a value becomes the name. Later values that differ from it
    // go to otherNames, so a repeat of the main name is not listed twice. If cn is empty and
    // displayName is "Ann", the name is Ann.
    for (const std::string &a : settings.nameAttributes) {
        std::string name = first(a);
        if (person.name.empty())
            person.name = name;
        else if (!name.empty() && name != person.name)
            person.otherNames.push_back(name);
    }
    person.company = first(settings.companyAttribute);
    person.mail = first(settings.mailAttribute);
    person.phone = first(settings.phoneAttribute);
    std::vector<DirectoryPerson> people;
    // Each fax value gives a copy of the shared person fields with its own number. Values that
    // normalise to the same text are kept once: "03-1234" and "03 1234" both give "031234" and
    // make one result. An entry without the fax attribute gives an empty vector.
    for (const auto &[name, list] : values) {
        if (!SameAttribute(name, settings.faxAttribute.c_str()))
            continue;
        for (const std::string &raw : list) {
            std::string fax = NormaliseFaxNumber(raw);
            if (fax.empty() || std::any_of(people.begin(), people.end(),
                                           [&](const auto &p) { return p.fax == fax; }))
                continue;
            people.push_back(person);
            people.back().fax = fax;
        }
    }
    return people;
}

DirectoryAnswer SearchDirectory(const DirectorySettings &settings, const std::string &password,
                                const std::string &text) {
    using S = DirectoryAnswer::Status;
    // One deadline covers the whole search; every timeout set below is recomputed from it.
    const auto deadline = Clock::now() + std::chrono::seconds(settings.timeLimit);
    LDAP *raw = nullptr;
    // ldap_initialize only parses the uri. The first operation makes the connection, so a server
    // that cannot be reached shows up at StartTLS, bind or search, not here.
    if (ldap_initialize(&raw, settings.uri.c_str()) != LDAP_SUCCESS || !raw)
        return Failure(S::failed, settings, "has an address the library does not take");
    std::unique_ptr<LDAP, LdapCloser> ld(raw);

    int version = LDAP_VERSION3;
    ldap_set_option(ld.get(), LDAP_OPT_PROTOCOL_VERSION, &version);
    // Referrals are not followed, so the search stays on the configured server.
    ldap_set_option(ld.get(), LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    // The network timeout bounds connecting, and LDAP_OPT_TIMEOUT bounds each synchronous call.
    // Both start with the full remaining time.
    timeval t = Remaining(deadline);
    ldap_set_option(ld.get(), LDAP_OPT_NETWORK_TIMEOUT, &t);
    ldap_set_option(ld.get(), LDAP_OPT_TIMEOUT, &t);
    // With demand, a server certificate that cannot be verified aborts the TLS handshake.
    int demand = LDAP_OPT_X_TLS_DEMAND;
    ldap_set_option(ld.get(), LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
    // A handle's own TLS context starts without the library's defaults
    // (ldap.conf, LDAPTLS_CACERT): carry the CA over unless one is named.
    if (!settings.caFile.empty()) {
        ldap_set_option(ld.get(), LDAP_OPT_X_TLS_CACERTFILE, settings.caFile.c_str());
    } else {
        // ldap_get_option on a null handle reads the global defaults. Each value found is copied
        // to this handle, and the returned string is freed either way.
        for (int option : {LDAP_OPT_X_TLS_CACERTFILE, LDAP_OPT_X_TLS_CACERTDIR}) {
            char *value = nullptr;
            if (ldap_get_option(nullptr, option, &value) == LDAP_OPT_SUCCESS && value)
                ldap_set_option(ld.get(), option, value);
            ldap_memfree(value);
        }
    }
    int server = 0;
    // Creates the handle's TLS context from the options set above, so it must follow them or they
    // would not reach the context. 0 asks for a client context.
    ldap_set_option(ld.get(), LDAP_OPT_X_TLS_NEWCTX, &server);

    if (settings.startTLS && settings.uri.rfind("ldap://", 0) == 0) {
        if (int rc = ldap_start_tls_s(ld.get(), nullptr, nullptr); rc != LDAP_SUCCESS) {
            // A refused certificate comes back as a connect error: say so.
            if (rc != LDAP_CONNECT_ERROR)
                return FromCode(rc, settings, "StartTLS");
            char *why = nullptr;
            // The handle's diagnostic text, when it has one, usually carries the TLS reason.
            // Without it, the generic text for the code is used.
            ldap_get_option(ld.get(), LDAP_OPT_DIAGNOSTIC_MESSAGE, &why);
            DirectoryAnswer a = Failure(DirectoryAnswer::Status::refused, settings,
                                        std::string("refused StartTLS: its certificate is not "
                                                    "trusted, or TLS failed (") +
                                            (why ? why : ldap_err2string(rc)) + ")");
            ldap_memfree(why);
            return a;
        }
    }
    if (!settings.bindDN.empty()) {
        // The bind gets only the time that connecting and StartTLS left. An empty bindDN skips the
        // bind and searches anonymously.
        t = Remaining(deadline);
        ldap_set_option(ld.get(), LDAP_OPT_TIMEOUT, &t);
        berval cred{password.size(), const_cast<char *>(password.data())};
        if (int rc = ldap_sasl_bind_s(ld.get(), settings.bindDN.c_str(), LDAP_SASL_SIMPLE, &cred,
                                      nullptr, nullptr, nullptr);
            rc != LDAP_SUCCESS)
            return FromCode(rc, settings, "bind");
    }

    std::vector<std::string> wanted = settings.nameAttributes;
    for (const std::string *a : {&settings.faxAttribute, &settings.companyAttribute,
                                 &settings.mailAttribute, &settings.phoneAttribute})
        wanted.push_back(*a);
    // attrs points into the strings of wanted, so wanted must stay unchanged while the search
    // runs. The value loop below also reads names from wanted.
    std::vector<char *> attrs;
    for (std::string &a : wanted)
        attrs.push_back(a.data());
    attrs.push_back(nullptr);

    const std::string filter = DirectoryFilter(settings, text);
    t = Remaining(deadline);
    ldap_set_option(ld.get(), LDAP_OPT_TIMEOUT, &t);
    LDAPMessage *res = nullptr;
    // sizeLimit asks the server for at most that many entries, and t bounds this call with the
    // time still left.
    int rc = ldap_search_ext_s(ld.get(), settings.base.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(),
                               attrs.data(), 0, nullptr, nullptr, &t, settings.sizeLimit, &res);
    std::unique_ptr<LDAPMessage, MessageFree> result(res);
    DirectoryAnswer answer;
    // A size or admin limit keeps the partial results with an ok status and truncated set. A time
    // limit that still returned results keeps them, marked timedOut and truncated. Any other error
    // drops whatever came back.
    if (rc == LDAP_SIZELIMIT_EXCEEDED || rc == LDAP_ADMINLIMIT_EXCEEDED)
        answer.truncated = true;
    else if (rc == LDAP_TIMELIMIT_EXCEEDED && res)
        answer = FromCode(rc, settings, "search"), answer.truncated = true;
    else if (rc != LDAP_SUCCESS)
        return FromCode(rc, settings, "search");

    for (LDAPMessage *e = ldap_first_entry(ld.get(), res); e; e = ldap_next_entry(ld.get(), e)) {
        std::vector<std::pair<std::string, std::vector<std::string>>> values;
        for (const std::string &a : wanted) {
            // A missing attribute returns null and is skipped. Values are copied with their
            // lengths because they need not end with a NUL.
            berval **vals = ldap_get_values_len(ld.get(), e, a.c_str());
            if (!vals)
                continue;
            std::vector<std::string> list;
            for (int i = 0; vals[i]; ++i)
                list.emplace_back(vals[i]->bv_val, vals[i]->bv_len);
            ldap_value_free_len(vals);
            values.emplace_back(a, std::move(list));
        }
        for (DirectoryPerson &p : PeopleFromEntry(settings, values))
            answer.people.push_back(std::move(p));
        // People are counted, not entries, because one entry can give several people. With two
        // numbers per entry and sizeLimit 200, the loop stops after 100 entries. The last entry's
        // people are all kept, so the count can end a little above the limit.
        if (int(answer.people.size()) >= settings.sizeLimit) {
            answer.truncated = true;
            break;
        }
    }
    // Results are ordered by name, then by fax. The sort is stable, so people with the same name
    // and fax keep the order the server sent.
    std::stable_sort(answer.people.begin(), answer.people.end(), [](const auto &a, const auto &b) {
        return std::tie(a.name, a.fax) < std::tie(b.name, b.fax);
    });
    return answer;
}

DirectoryAnswer SearchDirectories(const std::vector<DirectorySettings> &directories,
                                  const std::string &text) {
    DirectoryAnswer all;
    // Directories are searched one after another, so the whole call can take the sum of their time
    // limits. A directory whose password cannot be found becomes a refused answer without any
    // contact.
    for (const DirectorySettings &d : directories) {
        std::string error;
        std::optional<std::string> password = DirectoryPassword(d, &error);
        DirectoryAnswer one = password ? SearchDirectory(d, *password, text)
                                       : Failure(DirectoryAnswer::Status::refused, d, error);
        // Only the first non-ok status and its message are kept. If A timed out and B refused, the
        // answer is timedOut with A's message, yet B's people and truncation are still merged.
        if (one.status != DirectoryAnswer::Status::ok &&
            all.status == DirectoryAnswer::Status::ok) {
            all.status = one.status;
            all.message = one.message;
        }
        all.truncated = all.truncated || one.truncated;
        for (DirectoryPerson &p : one.people)
            all.people.push_back(std::move(p));
    }
    return all;
}

std::string DirectoryPersonLine(const DirectoryPerson &person) {
    std::string line = person.name;
    if (!person.company.empty())
        line += " (" + person.company + ")";
    // Without a company the bracket part is left out, giving "Ann <0312>".
    return line + " <" + person.fax + ">";
}

} // namespace vl
