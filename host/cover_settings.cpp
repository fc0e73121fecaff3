/*
 * Keeps the cover's sender details in the person's preferences, checks cover texts against the
 * rule of their job option, and puts a cover request into the job's print settings. One table,
 * kSenderFields, ties each preferences key to its job option, a member pointer into CoverSender
 * and the field's name for messages. Loading, saving, checking and AddCoverOptions all walk that
 * table in its order, so the first faulty field in that order is the one reported. SaveCoverSender
 * checks every text before it sets any key.
 */
#include "host/cover_settings.h"

#include "platform/preferences.h"
#include "platform/print_settings.h"
#include "ticket/cover_options.h"

namespace vl {
namespace {

// One domain for both load and save, so the keys written are the keys read back.
constexpr char kDomain[] = "com.vantorel.vlfax";

// key in the preferences   job option               field               what the person calls it
struct SenderField {
    const char *key, *option;
    // Loops reach the field through sender.*field, so a new row is loaded, saved, checked and sent
    // without other changes.
    std::string CoverSender::*field;
    const char *what;
};
// clang-format off
constexpr SenderField kSenderFields[] = {
    {"CoverFromName",    cover::kFromName,    &CoverSender::name,    "the sender's name"},
    {"CoverFromCompany", cover::kFromCompany, &CoverSender::company, "the sender's company"},
    {"CoverFromFax",     cover::kFromFax,     &CoverSender::fax,     "the sender's fax number"},
    {"CoverFromPhone",   cover::kFromPhone,   &CoverSender::phone,   "the sender's phone number"},
    {"CoverFromEmail",   cover::kFromEmail,   &CoverSender::email,   "the sender's e-mail address"},
};
// clang-format on

std::string Check(const std::string &text, const char *option, const char *what) {
    // The option's rule also gives the length limit that the TooLong message quotes below.
    const cover::TextRule &rule = cover::RuleOf(option);
    switch (cover::CheckCoverText(text, rule)) {
    case cover::TextProblem::None:
        return {};
    case cover::TextProblem::NotUtf8:
        return std::string(what) + " is not UTF-8 text";
    case cover::TextProblem::ControlCharacter:
        return std::string(what) + " holds a control character";
    case cover::TextProblem::TooLong:
        // TooLong leaves the switch so that rule.maxCharacters can be named in the message after
        // it.
        break;
    }
    return std::string(what) + " is longer than " + std::to_string(rule.maxCharacters) +
           " characters";
}

} // namespace

CoverSender LoadCoverSender() {
    CoverSender sender;
    // A key with no stored value gives an empty string, so a person who never saved gets five
    // empty fields.
    for (const SenderField &f : kSenderFields)
        sender.*f.field =
            Preferences::copyValue(f.key, kDomain, PrefUser::current, PrefHost::any).value_or("");
    return sender;
}

bool SaveCoverSender(const CoverSender &sender, std::string *error) {
    // A refused text returns before any key is set, so the stored details stay as they were.
    if (std::string problem = CheckCoverSender(sender); !problem.empty()) {
        if (error)
            *error = problem;
        return false;
    }
    for (const SenderField &f : kSenderFields) {
        const std::string &value = sender.*f.field;
        // An empty field goes as no value rather than as an empty string; LoadCoverSender turns a
        // missing value back into "", so both read back the same.
        Preferences::setValue(f.key, value.empty() ? std::nullopt : std::optional(value), kDomain,
                              PrefUser::current, PrefHost::any);
    }
    // The values set above are only counted as saved once this succeeds; on failure the error
    // names the domain's file.
    if (!Preferences::synchronize(kDomain, PrefUser::current, PrefHost::any)) {
        if (error)
            *error = "the sender's details cannot be saved in " +
                     Preferences::DomainFilePath(kDomain, PrefUser::current, PrefHost::any);
        return false;
    }
    return true;
}

std::string CheckCoverSender(const CoverSender &sender) {
    // Stops at the first problem in table order: a bad fax number hides a bad e-mail address.
    for (const SenderField &f : kSenderFields)
        if (std::string problem = Check(sender.*f.field, f.option, f.what); !problem.empty())
            return problem;
    return {};
}

std::string CheckCoverRequest(const CoverRequestSettings &cover) {
    // With the cover off its texts are not checked, so an old subject cannot hold up a send.
    if (!cover.on)
        return {};
    if (std::string problem = Check(cover.subject, cover::kSubject, "the subject");
        !problem.empty())
        return problem;
    if (std::string problem = Check(cover.message, cover::kMessage, "the message");
        !problem.empty())
        return problem;
    // Order of report: subject, then message, then the sender's fields.
    return CheckCoverSender(cover.sender);
}

void AddCoverOptions(const CoverRequestSettings &cover, PrintSettings &settings) {
    if (!cover.on) {
        settings.remove(cover::kToCompany); // the fax panel's, for a cover
        return;
    }
    settings.setValue(cover::kCoverPage, "true", false);
    // Empty texts are not set, so the job carries only the fields that were filled in.
    auto put = [&settings](const char *option, const std::string &value) {
        if (!value.empty())
            settings.setValue(option, value, false);
    };
    put(cover::kSubject, cover.subject);
    std::string message;
    // A CRLF pair counts as one break: the '\r' is skipped and the '\n' becomes U+2028, so
    // "a\r\nb" gives "a", U+2028, "b". A '\r' on its own is copied unchanged.
    for (std::size_t i = 0; i < cover.message.size(); ++i) {
        if (cover.message[i] == '\r' && i + 1 < cover.message.size() &&
            cover.message[i + 1] == '\n')
            continue;
        if (cover.message[i] == '\n')
            message += "\u2028";
        else
            message += cover.message[i];
    }
    put(cover::kMessage, message);
    // Sender options go in table order, each skipped when empty.
    for (const SenderField &f : kSenderFields)
        put(f.option, cover.sender.*f.field);
}

} // namespace vl
