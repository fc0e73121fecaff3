// The print-settings ticket and the print session.
//
// PrintSettings is an ordered map from key to (text, lock). It becomes the
// job's CUPS options: one option per entry, named by the flattened key
// ("com.vantorel.kqd.printsettings.X", or the platform's own keys whose
// "..n." marks a number, "..d." a dictionary level and "..a." + index an
// array element) with the text as value.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <cups/cups.h>

#include "platform/plist.h"
#include "platform/status.h"

namespace vl {

class PrintSettings {
  public:
    struct Entry {
        std::string key;
        std::string value;
        bool locked = false;
    };

    // A key must be non-empty and free of white space, '=', quotes and
    // backslashes (it has to survive as a CUPS option name).
    static bool IsValidKey(const std::string &key);

    // nullopt when the key is absent.
    std::optional<std::string> value(const std::string &key) const;
    bool isLocked(const std::string &key) const;
    // Sets (or replaces in place, keeping the order) a value. kParamErr for
    // an invalid key; kPrintSettingsKeyLocked when the held value is locked
    // and differs; else kNoErr.
    int setValue(const std::string &key, const std::string &value, bool locked = false);
    bool remove(const std::string &key); // false when absent or locked
    const std::vector<Entry> &entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }

    // The platform's flattened key forms; they nest, e.g. the third number
    // of a rectangle in a dictionary:
    // NumberKey(ArrayElementKey(DictionaryKey(d, "Rect"), 2)) is
    // d + "..d.Rect..a.2..n.".
    static std::string NumberKey(const std::string &key) { return key + "..n."; }
    static std::string DictionaryKey(const std::string &dict, const std::string &name) {
        return dict + "..d." + name;
    }
    static std::string ArrayElementKey(const std::string &array, std::size_t index) {
        return array + "..a." + std::to_string(index);
    }
    // Numbers under NumberKey(key).
    int setNumber(const std::string &key, std::int64_t value, bool locked = false);
    std::optional<std::int64_t>
    number(const std::string &key) const; // nullopt unless a whole number

    // CUPS option list (caller frees with cupsFreeOptions) and option string
    // ("key=value ..." with values quoted as cupsParseOptions reads them).
    int toCupsOptions(cups_option_t **options) const; // answers the count
    std::string toCupsOptionString() const;
    // Entries in the options' order; invalid names are skipped; all unlocked.
    static PrintSettings FromCupsOptions(int count, const cups_option_t *options);
    static PrintSettings FromCupsOptionString(const std::string &text);

  private:
    std::vector<Entry> entries_;
    std::map<std::string, std::size_t> index_;
};

enum class DestinationType { printer = 1, file = 2, fax = 3, preview = 4, processPDF = 5 };

// The dialog's print session: the chosen printer, where the job goes, and
// session data items the dialog keeps under keys.
class PrintSession {
  public:
    // The current printer's identifier (the CUPS queue name); nullopt when
    // no printer is chosen.
    const std::optional<std::string> &currentPrinter() const { return printer_; }
    void setCurrentPrinter(std::optional<std::string> queue) { printer_ = std::move(queue); }

    // kNoErr and the type, or kParamErr when the dialog has not set one.
    int destinationType(DestinationType &type) const;
    void setDestinationType(std::optional<DestinationType> type) { destination_ = type; }

    // kNoErr and the item, or kSessionDataNotFound.
    int dataItem(const std::string &key, PlistValue &out) const;
    void setDataItem(const std::string &key, PlistValue value);
    void removeDataItem(const std::string &key) { data_.erase(key); }

  private:
    std::optional<std::string> printer_;
    std::optional<DestinationType> destination_ = DestinationType::printer;
    std::map<std::string, PlistValue> data_;
};

} // namespace vl
