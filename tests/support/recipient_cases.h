// One table of recipient cases, run through the recipient window by a
// scripted person (panels/fax/tests) and through vlfax send (the command
// line's tests): both must give the same answer, as both go through the
// recipient rules.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace recipient_cases {

struct Recipient {
    enum Kind { fax, ipFax, speedDial, book };
    Kind kind = fax;
    std::string name;                 // typed recipients
    std::string number;               // a number, an address or a speed dial; for `book`, the
                                      // entry's Id or name
    std::optional<std::string> again; // the number typed a second time
};

inline Recipient Fax(std::string name, std::string number,
                     std::optional<std::string> again = std::nullopt) {
    return {Recipient::fax, std::move(name), std::move(number), std::move(again)};
}
inline Recipient IPFax(std::string name, std::string address) {
    return {Recipient::ipFax, std::move(name), std::move(address), std::nullopt};
}
inline Recipient SpeedDial(std::string number) {
    return {Recipient::speedDial, "", std::move(number), std::nullopt};
}
inline Recipient Book(std::string idOrName) {
    return {Recipient::book, "", std::move(idOrName), std::nullopt};
}

struct Answer {
    enum Kind {
        taken,        // text: the addresses of the list, ", "-joined
        message,      // text: the message the window shows and the command line prints
        fieldRefuses, // text: what the field does not take (the window beeps as it is typed)
        notOffered,   // text: the command line's words (the window has the control disabled)
        numberAgain,  // text: the number the queue asks for again (the window asks for it)
    };
    Kind kind;
    std::string text;
};

struct Case {
    const char *name;
    std::map<std::string, std::string> ppd;    // PPD defaults ("VLReEnter" -> "On")
    std::map<std::string, std::string> device; // device options ("FaxModuleTypePopupListReference")
    std::vector<Recipient> recipients;
    Answer answer;
};

// The phone book of the cases: Sato (fax, Id 1), Ito (IP fax, Id 2) and the
// group Sales of both.
struct BookEntry {
    const char *name, *address, *addressType;
};
inline constexpr BookEntry kBook[] = {{"Sato", "0611112222", "0"}, {"Ito", "10.0.0.9", "4"}};
inline constexpr const char *kBookGroup = "Sales";

// Names in Japanese, one table for every road a name takes: the recipient
// window, vlfax send, the phone book entry rules and vlphonebook give the same
// answer. A name counts its Shift-JIS bytes (at most 18: one for ASCII and
// half-width katakana, two for the others); the recipient item carries it cut
// at 36 UTF-8 bytes.
struct JapaneseName {
    const char *label;
    const char *name;
    const char *itemName; // the name in the recipient item; nullptr: the name is refused
};
inline constexpr JapaneseName kJapaneseNames[] = {
    {"kanji", "田中太郎", "田中太郎"},
    {"hiragana", "たなか", "たなか"},
    {"full-width katakana", "タナカ", "タナカ"},
    {"half-width katakana", "ﾀﾅｶ", "ﾀﾅｶ"},
    {"kanji and ASCII", "佐藤 Trading", "佐藤 Trading"},
    {"a circled digit (a two-byte code of its own)", "①田中", "①田中"},
    {"a kanji of the high range (0xFBFC)", "髙橋", "髙橋"},
    {"18 half-width katakana, cut in the item", "ﾀﾅｶﾀﾛｳﾀﾅｶﾀﾛｳﾀﾅｶﾀﾛｳ", "ﾀﾅｶﾀﾛｳﾀﾅｶﾀﾛｳ"},
    {"19 half-width katakana", "ﾀﾅｶﾀﾛｳﾀﾅｶﾀﾛｳﾀﾅｶﾀﾛｳﾀ", nullptr},
    {"9 kanji, 18 bytes", "山田商事株式会社様", "山田商事株式会社様"},
    {"18 kanji, 36 bytes", "山田商事株式会社様山田商事株式会社様", nullptr},
    {"an emoji", "田中😀", nullptr},
    {"a kanji Shift-JIS cannot hold", "𠮷田", nullptr},
    {"a hangul syllable", "김", nullptr},
};

// The device options the cases set (absent ones are removed).
inline const std::string kModule = "FaxModuleTypePopupListReference";
inline const std::string kKit = "PhonebookExpansionKitPopupListReference";
inline const std::string kDeviceOptions[] = {kModule, kKit};

inline const std::string kNotDiallable =
    "The fax number must hold at least one digit and no letters. Spaces, brackets, dashes and "
    "dots are left out when it is dialled.";

inline std::vector<Case> Cases() {
    using A = Answer;
    const std::string one = "This printer sends a fax to one recipient only, ";
    std::vector<Recipient> fiftyOne;
    for (int i = 0; i < 51; ++i)
        fiftyOne.push_back(Fax("", std::to_string(1000 + i)));
    std::vector<Recipient> sixHundred;
    for (const char *pattern : {"1**", "2**", "3**", "4**", "5**", "6**"})
        sixHundred.push_back(SpeedDial(pattern));
    sixHundred.push_back(Fax("", "9"));
    std::vector<Case> cases = {
        {"a name and a number", {}, {}, {Fax("Tanaka", "0312345678")}, {A::taken, "0312345678"}},
        {"an IP fax address, in upper case",
         {},
         {{kModule, "4"}},
         {IPFax("", "sip:fax@example.com")},
         {A::taken, "SIP:FAX@EXAMPLE.COM"}},
        {"an IP fax address without the kit",
         {},
         {},
         {IPFax("", "10.0.0.1")},
         {A::notOffered, "this queue does not accept IP fax recipients"}},
        {"a number as people write it, taken as dialled",
         {},
         {},
         {Fax("", "(03) 1234-5678"), Fax("", "03[999]88.88")},
         {A::taken, "0312345678, 039998888"}},
        {"letters in a fax number", {}, {}, {Fax("", "call-me-xyz")}, {A::message, kNotDiallable}},
        {"a fax number without a digit", {}, {}, {Fax("", "(-)")}, {A::message, kNotDiallable}},
        // A quote would end the device's value, a brace open fields of the recipient item.
        {"a quote and braces in the number",
         {},
         {},
         {Fax("", "12\"34{20}{30}{}{}Z")},
         {A::fieldRefuses, "12\"34{20}{30}{}{}Z"}},
        {"an IP fax address with a quote",
         {},
         {{kModule, "4"}},
         {IPFax("", "fax\"@example.com")},
         {A::fieldRefuses, "fax\"@example.com"}},
        {"a name too long",
         {},
         {},
         {Fax("A name that is far too long", "123")},
         {A::fieldRefuses, "A name that is far too long"}},
        {"no number",
         {},
         {},
         {Fax("Tanaka", "")},
         {A::message, "The number is empty or too long. Enter a fax number of up to 100 "
                      "characters, an IP fax address of up to 128, or a speed-dial number."}},
        {"spaces only",
         {},
         {},
         {Fax("Tanaka", "   ")},
         {A::message, "The number consists of spaces only. Enter a fax number."}},
        {"a speed dial, padded for a fax card",
         {},
         {{kModule, "1"}},
         {SpeedDial("7")},
         {A::taken, "007"}},
        {"a speed-dial pattern", {}, {}, {SpeedDial("12*")}, {A::taken, "012*"}},
        {"a speed dial out of range",
         {},
         {},
         {SpeedDial("501")},
         {A::message, "Speed-dial numbers go from 1 to 500. Enter a number no higher than 500."}},
        {"a speed dial not of the style",
         {},
         {},
         {SpeedDial("1*2")},
         {A::message, "Enter a speed-dial number of up to 3 digits; * stands for any digit at "
                      "the end (for example 12* or 1**)."}},
        {"a speed dial too long", {}, {}, {SpeedDial("12345")}, {A::fieldRefuses, "12345"}},
        {"a speed-dial-only queue",
         {{"VLResAddress", "SpeedDial"}},
         {},
         {Fax("", "123")},
         {A::notOffered, "this queue does not accept fax number recipients"}},
        {"a phone-book-only queue",
         {{"VLResAddress", "Phonebook"}},
         {},
         {Fax("", "123")},
         {A::notOffered, "this queue takes recipients from the phone book only"}},
        {"a fax-and-phone-book queue",
         {{"VLResAddress", "FaxAndPhonebook"}},
         {},
         {SpeedDial("12")},
         {A::notOffered, "this queue does not accept speed-dial recipients"}},
        {"a one-recipient queue, two numbers",
         {{"VLResMulAd", "On"}},
         {},
         {Fax("", "1"), Fax("", "2")},
         {A::message, one + "and the list already holds one."}},
        {"a one-recipient queue, a speed-dial pattern",
         {{"VLResMulAd", "On"}},
         {},
         {SpeedDial("1*")},
         {A::message, one + "and this speed-dial entry stands for several."}},
        {"51 recipients with a fax card",
         {},
         {{kModule, "1"}},
         fiftyOne,
         {A::message, "A fax can go to at most 50 recipients. Remove 1 to add this one."}},
        {"601 destinations",
         {},
         {{kKit, "1"}},
         sixHundred,
         {A::message, "A fax can go to at most 600 recipients. Remove 1 to add this one."}},
        {"a duplicate",
         {},
         {},
         {Fax("A", "1"), Fax("A", "1")},
         {A::message, "A (1) is already in the list. Add it again?"}},
        {"the number given twice",
         {{"VLReEnter", "On"}},
         {},
         {Fax("", "123", "123"), Fax("", "0612345678", "0612345678")},
         {A::taken, "123, 0612345678"}},
        {"the number given twice, differently",
         {{"VLReEnter", "On"}},
         {},
         {Fax("", "123", "124")},
         {A::message, "The numbers do not match. Type the fax number again."}},
        {"the number given once",
         {{"VLReEnter", "On"}},
         {},
         {Fax("", "123")},
         {A::numberAgain, "123"}},
        {"phone book entries among typed ones",
         {},
         {},
         {Book("Sato"), Fax("Tanaka", "0312345678"), Book("1")},
         {A::message, "Sato (0611112222) is already in the list. Add it again?"}},
        {"a phone book entry and a typed one",
         {},
         {},
         {Fax("Tanaka", "0312345678"), Book("Sato")},
         {A::taken, "0312345678, 0611112222"}},
        {"a group with an IP fax member, without the kit",
         {},
         {},
         {Book(kBookGroup)},
         {A::message, "This printer has no IP fax kit: IP fax entries cannot be used."}},
        {"a group with the kit",
         {},
         {{kModule, "4"}},
         {Book(kBookGroup)},
         {A::taken, "0611112222, 10.0.0.9"}},
        {"a group on a one-recipient queue",
         {{"VLResMulAd", "On"}},
         {},
         {Book(kBookGroup)},
         {A::message, "This printer sends a fax to one recipient only; groups cannot be used."}},
        {"an entry the book does not have",
         {},
         {},
         {Book("Nobody")},
         {A::notOffered, "no entry \"Nobody\" in the phone book"}},
        {"a phone book entry on a speed-dial-only queue",
         {{"VLResAddress", "SpeedDial"}},
         {},
         {Book("Sato")},
         {A::notOffered, "this queue does not take phone book entries"}},
    };
    for (const JapaneseName &n : kJapaneseNames)
        cases.push_back({n.label,
                         {},
                         {},
                         {Fax(n.name, "0312345678")},
                         n.itemName ? A{A::taken, "0312345678"} : A{A::fieldRefuses, n.name}});
    return cases;
}

} // namespace recipient_cases
