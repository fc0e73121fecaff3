/*
 * Turns the recipient records of one fax job into the print ticket's recipient list.
 * MakeRecipientItem builds each record's item from "{tag…}" fields and refuses a record whose
 * values are too long or would break out of their field. WriteRecipientListToTicket escapes every
 * item before it changes the settings, then clears item keys above the new count, sets or clears
 * the cover page company, and writes the count, the paper size name and the items. The paper size
 * and delayed-send helpers give other values the ticket takes.
 */
#include "panels/fax/recipients/fax_recipient_ticket.h"

#include <cstdio>

#include "panels/common/base_control.h"
#include "panels/common/pde_utils.h"
#include "panels/fax/phonebook/fax_secret.h"
#include "panels/fax/phonebook/fax_text.h"
#include "platform/print_settings.h"
#include "ticket/cover_options.h"
#include "ticket/device_values.h"

namespace {

constexpr size_t kFieldBufferSize = 512; // a field, terminator included
constexpr size_t kIdentifierLength = 4;
constexpr size_t kSecretLength = 255; // encoded characters
constexpr size_t kNameBytes = 36;     // UTF-8 bytes of the name before encoding
constexpr size_t kMaxRelayDestinations = 20;

int Number(const Record &r, const char *key) {
    return static_cast<int>(vl::LeadingNumber(r.text(key)));
}

// Pads an identifier on the left with zeros to 4 characters; nullopt when longer.
std::optional<std::string> Identifier(const std::string &id) {
    // For example "12" becomes "0012", an empty identifier becomes "0000", and "12345" is refused.
    if (id.size() > kIdentifierLength)
        return std::nullopt;
    return std::string(kIdentifierLength - id.size(), '0') + id;
}

// A refused secret refuses the whole item: either the encoding fails or it runs past 255
// characters.
std::optional<std::string> Secret(const std::string &plain) {
    std::optional<std::string> encoded = EncodeStoredSecret(plain);
    if (!encoded || encoded->size() > kSecretLength)
        return std::nullopt;
    return encoded;
}

// The company of a single recipient from the phone book, for the cover page:
// none for a typed one, for several, or for one the cover cannot take.
std::string CoverCompany(const std::vector<Record> &records) {
    // Only a single phone book record carries a company; its text must also pass the cover page's
    // rule for the recipient's company, or none is written.
    if (records.size() != 1 || Number(records[0], RecodeType_Key) != kPhonebook_Fax_Type)
        return {};
    const std::string &company = records[0].text(Company_Key);
    const vl::cover::TextRule &rule = vl::cover::RuleOf(vl::cover::kToCompany);
    return vl::cover::CheckCoverText(company, rule) == vl::cover::TextProblem::None ? company : "";
}

// "{" tag content "}", or nothing for empty content.
std::string Field(char tag, const std::string &content) {
    return content.empty() ? std::string() : std::string("{") + tag + content + "}";
}

} // namespace

// Answers nullopt for a refused record, which fails the whole list, and an empty string for a
// record type it does not write, which still takes an item slot.
std::optional<std::string> MakeRecipientItem(const Record &r, const RecipientItemContext &ctx) {
    int recodeType = Number(r, RecodeType_Key);
    if (recodeType == kSpeedDial_Fax_Type)
        return vl::ItemBreaksOut(r.text(Address_Key))
                   ? std::nullopt
                   : std::optional("FAEN='" + r.text(Address_Key) + "'{}comment");
    if (recodeType != kNormal_Fax_Type && recodeType != kPhonebook_Fax_Type)
        return std::string();

    // Address type 4 is IP fax: its address goes as SFEN with no dialling prefix, and its line
    // field is written as 2.
    bool ipFax = Number(r, AddressType_Key) == 4;
    int lineType = Number(r, LineType_Key);
    std::string address;
    if (ipFax)
        address = "SFEN=" + r.text(Address_Key);
    else
        address =
            "FAEN=" + (lineType != 0 ? ctx.inlineNumber : ctx.outlineNumber) + r.text(Address_Key);
    // A field holding a quote or brace would end or open others (a phone book
    // written elsewhere may hold one; the fields refuse them as typed).
    if (address.size() >= kFieldBufferSize || vl::ItemBreaksOut(address))
        return std::nullopt;

    int secureOrRelay = Number(r, SecureorRelay_Key);
    std::string relay;
    // Relay field: identifier, priority, then at most 20 destination identifiers, each padded to
    // 4. For example id "7", priority 3 and destination "12" give "{1000730012}". Destinations
    // past the twentieth are left out without a refusal.
    if (secureOrRelay == 2) {
        std::optional<std::string> id = Identifier(r.text(RlyID_Key));
        if (!id)
            return std::nullopt;
        relay = *id + std::to_string(Number(r, Rlyprn_Key));
        if (const Record::List *dests = r.list(RlyDestList_Key)) {
            for (size_t i = 0; i < dests->size() && i < kMaxRelayDestinations; ++i) {
                std::optional<std::string> dest = Identifier((*dests)[i]);
                if (!dest)
                    return std::nullopt;
                relay += *dest;
            }
        }
        relay = "{1" + relay + "}";
    }
    std::string line = "{2" + std::to_string(ipFax ? 2 : lineType) + "}";
    int commMode = Number(r, CommMode_Key);
    // Mode 4 needs both communication mode 1 and the ISDN G4 kit; mode 1 without the kit, and any
    // value other than 1 or 2, gives 0.
    int mode = commMode == 1 && ctx.isdnG4Kit ? 4 : commMode == 2 ? 2 : 0;
    std::string modeField = "{3" + std::to_string(mode) + "}";
    std::string mailbox;
    // Mailbox field: the padded identifier followed directly by the encoded password, with no
    // separator; the password part is empty when none is stored.
    if (secureOrRelay == 1) {
        std::optional<std::string> id = Identifier(r.text(MailBoxId_Key));
        if (!id)
            return std::nullopt;
        std::string password;
        if (!r.text(MailBoxPassword_Key).empty()) {
            std::optional<std::string> secret = Secret(r.text(MailBoxPassword_Key));
            if (!secret)
                return std::nullopt;
            password = *secret;
        }
        mailbox = "{4" + *id + password + "}";
    }
    const std::string &fcode = r.text(FCode_Key);
    if (fcode.size() >= kFieldBufferSize || vl::ItemBreaksOut(fcode))
        return std::nullopt;
    std::string fcodePassword;
    if (!r.text(FCodePassword_Key).empty()) {
        std::optional<std::string> secret = Secret(r.text(FCodePassword_Key));
        if (!secret)
            return std::nullopt;
        fcodePassword = *secret;
    }
    // The name is cut to 36 bytes before encoding, keeping whole characters. An empty name leaves
    // field 7 out.
    std::string name = Base64Encode(vl::CutUTF8(r.text(Name_Key), kNameBytes));

    // Fields 2 and 3 are always present; 1 and 4 appear only for relay or mailbox, and 5 to 7 only
    // when they have content.
    std::string item = address + relay + line + modeField + mailbox + Field('5', fcode) +
                       Field('6', fcodePassword) + Field('7', name) + "{}comment";
    return item;
}

// Keywords outside the table pass unchanged: "B5" gives "JISB5", "A4" stays "A4".
std::string RecipientPaperSizeName(const std::string &keyword) {
    static const std::pair<const char *, const char *> kNames[] = {
        {"Tabloid", "LEDGER"}, {"Legal", "LEGAL"}, {"Letter", "LETTER"},
        {"B5", "JISB5"},       {"B4", "JISB4"},
    };
    for (const auto &[from, to] : kNames)
        if (keyword == from)
            return to;
    return keyword;
}

// The marked choice wins, then the PPD's default. Without a PPD or a PageSize option the answer is
// empty.
std::string MarkedPageSize(ppd_file_t *ppd) {
    if (!ppd)
        return {};
    if (ppd_choice_t *marked = ppdFindMarkedChoice(ppd, "PageSize"))
        return marked->choice;
    if (ppd_option_t *option = ppdFindOption(ppd, "PageSize"))
        return option->defchoice;
    return {};
}

// A time earlier than now, to the minute, means tomorrow: at 23:30 asking 01:15 gives the next
// day's date, while asking 23:30 itself stays today. The text reads "YYYY:MM:DD:HH:MM".
std::string DelaySendDateText(int hour, int minute, vl::Date now) {
    vl::GregorianDate today = vl::LocalGregorianDate(now);
    vl::GregorianDate day = today;
    if (hour * 60 + minute < today.hour * 60 + today.minute) {
        // Noon avoids a daylight change moving the day.
        vl::GregorianDate noon = today;
        noon.hour = 12;
        noon.minute = 0;
        noon.second = 0;
        vl::Date next = vl::DateFromLocalGregorian(noon);
        // A shift of an hour either way still leaves noon plus a day on the next day's date.
        next.secondsSince1970 += 24 * 3600;
        day = vl::LocalGregorianDate(next);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%04d:%02d:%02d:%02d:%02d", static_cast<int>(day.year),
                  static_cast<int>(day.month), static_cast<int>(day.day), hour, minute);
    return text;
}

RecipientTicketStatus WriteRecipientListToTicket(vl::PrintSettings &settings,
                                                 const std::vector<Record> &records,
                                                 const std::string &pageSizeKeyword,
                                                 const RecipientItemContext &context,
                                                 size_t *failedIndex) {
    // Every item is built and escaped before any key is touched, so a refused or over-long item
    // leaves the settings as they were and reports its index.
    std::vector<std::string> items;
    for (size_t i = 0; i < records.size(); ++i) {
        std::optional<std::string> item = MakeRecipientItem(records[i], context);
        std::string escaped = item ? vl::SlashDecimalEscape(*item) : std::string();
        if (!item || escaped.size() >= kEscapedTicketBufferSize) {
            if (failedIndex)
                *failedIndex = i;
            return RecipientTicketStatus::itemTooLong;
        }
        items.push_back(std::move(escaped));
    }
    // Item keys of an earlier job above the count.
    const std::string itemPrefix = DFRecipientListItemKeyTicket;
    std::vector<std::string> stale;
    // Keys are gathered first and removed after the walk, so the entries are not changed while
    // they are walked. For example, after a list of 5 items a list of 3 removes the keys ending in
    // 3 and 4; keys 0 to 2 are overwritten below.
    for (const auto &entry : settings.entries()) {
        if (entry.key.rfind(itemPrefix, 0) != 0)
            continue;
        std::string index = entry.key.substr(itemPrefix.size());
        if (!index.empty() && vl::IsAllDigits(index) &&
            vl::LeadingNumber(index) >= int64_t(items.size()))
            stale.push_back(entry.key);
    }
    for (const std::string &key : stale)
        settings.remove(key);
    if (const std::string company = CoverCompany(records); !company.empty())
        settings.setValue(vl::cover::kToCompany, company);
    else
        settings.remove(vl::cover::kToCompany);
    // An empty list removes the count and writes no paper size.
    if (items.empty()) {
        settings.remove(DFRecipientListCountTicket);
        return RecipientTicketStatus::ok;
    }

    auto set = [&](const std::string &key, const std::string &value) {
        return SetValueToSettingsWithTicketKeyAndLock(value.c_str(), &settings, key.c_str(),
                                                      false) == 0;
    };
    // The count and paper size go first; writing stops at the first key the settings refuse,
    // leaving the keys already written in place.
    bool ok = set(DFRecipientListCountTicket, std::to_string(items.size())) &&
              set(DFRecipientPaperSizeTicket,
                  vl::SlashDecimalEscape(RecipientPaperSizeName(pageSizeKeyword)));
    for (size_t i = 0; ok && i < items.size(); ++i)
        ok = set(itemPrefix + std::to_string(i), items[i]);
    return ok ? RecipientTicketStatus::ok : RecipientTicketStatus::settingsRefused;
}
