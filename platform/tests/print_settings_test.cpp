// The ticket and its CUPS option form.
#include <gtest/gtest.h>

#include "platform/print_settings.h"

namespace {

// Vendor key prefix shared by the tests below.
const std::string P = "com.vantorel.kqd.printsettings.";

// Values that stress the option string: quoting, escapes, braces, UTF-8.
const char *const kValues[] = {
    "1",
    "",
    "two words",
    "it's",
    "say \"hi\"",
    "back\\slash",
    "/97/44/98",
    "a,b,c",
    "{braced}",
    "tab\there",
    "\xE6\xBC\xA2\xE5\xAD\x97 \xC2\xA6",
    "trailing\\",
    "'single'",
    "x=y",
};

TEST(PrintSettings, RoundTripsThroughACupsOptionString) {
    vl::PrintSettings s;
    for (size_t i = 0; i < std::size(kValues); ++i)
        ASSERT_EQ(s.setValue(P + "Key" + std::to_string(i), kValues[i]), vl::kNoErr);
    // A number is stored under its key with a number suffix, which is the key looked up with ..n.
    // below.
    ASSERT_EQ(s.setNumber("com.apple.print.PrintSettings.PMLayoutRows", 2), vl::kNoErr);
    ASSERT_EQ(s.setValue("number-up", "4"), vl::kNoErr);

    std::string text = s.toCupsOptionString();
    // What the filter sees: libcups' own parser.
    cups_option_t *options = nullptr;
    // The libcups parser must return exactly as many options as the ticket has entries, so no
    // value was split or merged by quoting.
    int count = cupsParseOptions(text.c_str(), 0, &options);
    EXPECT_EQ(count, static_cast<int>(s.size()));
    for (size_t i = 0; i < std::size(kValues); ++i) {
        const char *v = cupsGetOption((P + "Key" + std::to_string(i)).c_str(), count, options);
        ASSERT_NE(v, nullptr) << i;
        EXPECT_STREQ(v, kValues[i]) << text;
    }
    // The number comes back under its suffixed key as the decimal text "2".
    EXPECT_STREQ(cupsGetOption("com.apple.print.PrintSettings.PMLayoutRows..n.", count, options),
                 "2");
    cupsFreeOptions(count, options);

    // The ticket rebuilt from the string must hold every value unchanged.
    vl::PrintSettings back = vl::PrintSettings::FromCupsOptionString(text);
    ASSERT_EQ(back.size(), s.size());
    for (const auto &e : s.entries())
        EXPECT_EQ(back.value(e.key), e.value) << e.key;
    EXPECT_EQ(back.number("com.apple.print.PrintSettings.PMLayoutRows"), 2);

    // And through an option list.
    options = nullptr;
    count = s.toCupsOptions(&options);
    vl::PrintSettings fromList = vl::PrintSettings::FromCupsOptions(count, options);
    cupsFreeOptions(count, options);
    EXPECT_EQ(fromList.size(), s.size());
    // Key4 holds the value containing double quotes, the one most likely to lose its escapes.
    EXPECT_EQ(fromList.value(P + "Key4"), "say \"hi\"");
}

TEST(PrintSettings, FlattenedKeyFormsNestAndSurviveTheOptionString) {
    using S = vl::PrintSettings;
    // Flattened key forms compose left to right: ..d. marks a dictionary member, ..a.N. an array
    // element and ..n. a number.
    const std::string rect = S::DictionaryKey("com.vantorel.test.PageFormat", "PaperRect");
    EXPECT_EQ(S::NumberKey(S::ArrayElementKey(rect, 2)),
              "com.vantorel.test.PageFormat..d.PaperRect..a.2..n.");
    S s;
    // The negative edges must survive the string too.
    const std::int64_t edges[] = {-18, -18, 824, 577};
    for (size_t i = 0; i < std::size(edges); ++i)
        ASSERT_EQ(s.setNumber(S::ArrayElementKey(rect, i), edges[i]), vl::kNoErr);
    const S back = S::FromCupsOptionString(s.toCupsOptionString());
    for (size_t i = 0; i < std::size(edges); ++i)
        EXPECT_EQ(back.number(S::ArrayElementKey(rect, i)), edges[i]) << i;
}

TEST(PrintSettings, KeepsOrderReplacesInPlaceAndHonoursLocks) {
    vl::PrintSettings s;
    EXPECT_EQ(s.setValue(P + "A", "1"), vl::kNoErr);
    // The third argument locks B.
    EXPECT_EQ(s.setValue(P + "B", "2", true), vl::kNoErr);
    // Replacing A keeps it in its first position.
    EXPECT_EQ(s.setValue(P + "A", "3"), vl::kNoErr);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s.entries()[0].key, P + "A");
    EXPECT_EQ(s.entries()[0].value, "3");
    EXPECT_TRUE(s.isLocked(P + "B"));
    // A locked key refuses a different value and cannot be removed.
    EXPECT_EQ(s.setValue(P + "B", "5"), vl::kPrintSettingsKeyLocked);
    EXPECT_EQ(s.setValue(P + "B", "2"), vl::kNoErr); // same value: nothing to refuse
    EXPECT_EQ(s.value(P + "B"), "2");
    EXPECT_FALSE(s.remove(P + "B"));
    EXPECT_TRUE(s.remove(P + "A"));
    EXPECT_EQ(s.value(P + "A"), std::nullopt);
    EXPECT_EQ(s.value(P + "B"), "2");
    // A new key is appended; after A's removal it sits at index 1, behind B.
    EXPECT_EQ(s.setValue(P + "C", "c"), vl::kNoErr);
    EXPECT_EQ(s.entries()[1].key, P + "C");
}

TEST(PrintSettings, RefusesKeysThatCannotBeOptionNames) {
    vl::PrintSettings s;
    // Keys with characters that would break the option syntax are refused, as is the empty key:
    // space, =, quotes, backslash and newline.
    for (const char *key : {"", "a b", "a=b", "a'b", "a\"b", "a\\b", "a\nb"})
        EXPECT_EQ(s.setValue(key, "v"), vl::kParamErr) << key;
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(s.number("missing"), std::nullopt);
    // A value that is not wholly a number reads as nullopt.
    s.setValue(vl::PrintSettings::NumberKey("n"), "12abc");
    EXPECT_EQ(s.number("n"), std::nullopt);
}

TEST(PrintSession, PrinterDestinationAndDataItems) {
    vl::PrintSession session;
    EXPECT_EQ(session.currentPrinter(), std::nullopt);
    session.setCurrentPrinter("Fax_Queue");
    EXPECT_EQ(session.currentPrinter(), "Fax_Queue");
    // With only a printer set, the destination type reads as printer.
    vl::DestinationType type{};
    EXPECT_EQ(session.destinationType(type), vl::kNoErr);
    EXPECT_EQ(type, vl::DestinationType::printer);
    session.setDestinationType(vl::DestinationType::preview);
    EXPECT_EQ(session.destinationType(type), vl::kNoErr);
    EXPECT_EQ(type, vl::DestinationType::preview);
    session.setDestinationType(std::nullopt);
    // Clearing the type makes destinationType fail with kParamErr.
    EXPECT_EQ(session.destinationType(type), vl::kParamErr);

    vl::PlistValue item;
    // An item that was never set answers kSessionDataNotFound.
    EXPECT_EQ(session.dataItem("com.vantorel.Item", item), vl::kSessionDataNotFound);
    session.setDataItem("com.vantorel.Item", 42);
    EXPECT_EQ(session.dataItem("com.vantorel.Item", item), vl::kNoErr);
    EXPECT_EQ(item.asInteger(), 42);
}

} // namespace
