/*
 * Implements a time-of-day control whose committed and UI blocks each hold one vl::LongDateRec.
 * Preference text sets only the hour and minute fields of that record. GetValueFromUI copies the
 * widget's date into the UI block and also snapshots the current local time into datetimerec and
 * absoluteTime. CompareTime and ConvertToTickectData measure against that snapshot, so the
 * ticket's day is as of the last GetValueFromUI. Preference text is "HH:MM". Ticket text is
 * "YYYY:MM:DD:HH:MM", with the day moved to tomorrow when the chosen time is earlier than the
 * snapshot.
 */
#include "panels/common/controls_clock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "panels/common/base_print_panel.h"
#include "panels/common/pde_dates.h"

namespace {

vl::LongDateRec RecordOf(const std::vector<uint8_t> &block) {
    vl::LongDateRec rec{};
    // A block shorter than a record (e.g. not yet allocated) yields an all-fields-zero record.
    if (block.size() >= sizeof rec)
        std::memcpy(&rec, block.data(), sizeof rec);
    return rec;
}

void StoreRecord(std::vector<uint8_t> &block, const vl::LongDateRec &rec) {
    // The store is skipped silently when the block is too small.
    if (block.size() >= sizeof rec)
        std::memcpy(block.data(), &rec, sizeof rec);
}

// Numbers below 10 get a leading zero.
std::string TwoDigits(int value) {
    char text[16];
    // For example, 7 becomes "07" and 45 stays "45".
    std::snprintf(text, sizeof text, value < 10 ? "0%d" : "%d", value);
    return text;
}

std::string HourMinute(const vl::LongDateRec &rec) {
    return TwoDigits(rec.hour) + ":" + TwoDigits(rec.minute);
}

} // namespace

ClockControl::ClockControl(vl::Widget *widget, const ClockIniData *ini, const CnstrnInfo *constrain,
                           const AccessInfo *access, const char *usernamein, const char *summaryKey)
    : clockIniDataPtr(ini), summarytextRef(summaryKey) {
    CreateControl(widget);
    StoreTables(constrain, access, usernamein);
    ctrlDataSize = sizeof(vl::LongDateRec);
}

bool ClockControl::InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) {
    BaseControl::InitializeCtrl(bundle, ppd);
    if (ctrlDataBlkPtr.empty())
        AllocateBlocks(sizeof(vl::LongDateRec));
    return true;
}

vl::LongDateRec ClockControl::GetCommittedTime() const {
    return RecordOf(ctrlDataBlkPtr);
}

void ClockControl::SetCommittedTime(int hour, int minute) {
    // Read, modify, write keeps the record's other fields as they were.
    vl::LongDateRec rec = RecordOf(ctrlDataBlkPtr);
    rec.hour = static_cast<int16_t>(hour);
    rec.minute = static_cast<int16_t>(minute);
    StoreRecord(ctrlDataBlkPtr, rec);
    ctrlDataSize = sizeof rec;
}

bool ClockControl::ShowRecord(const vl::LongDateRec &record) {
    // Access info is also required, even though it is not read here.
    if (!ControlPtr || !ctrlDataAccessInfoPtr)
        return false;
    char text[32] = {};
    // The record is passed to the widget through a text date. A failure at either conversion
    // returns false and leaves the widget unchanged.
    if (!ConvertLongDateToNSDate(&record, text, sizeof text))
        return false;
    auto date = vl::ParseDateDescription(text);
    if (!date)
        return false;
    ControlPtr->setDateValue(*date);
    return true;
}

bool ClockControl::SetControlValueToUI() {
    return !ctrlDataBlkPtr.empty() && ShowRecord(GetCommittedTime());
}

bool ClockControl::SetExternalValueToUI(const void *value, uint32_t size) {
    if (!value || size < sizeof(vl::LongDateRec))
        return false;
    vl::LongDateRec rec;
    std::memcpy(&rec, value, sizeof rec);
    return ShowRecord(rec);
}

uint8_t *ClockControl::GetValueFromUI() {
    if (ControlPtr && !ctrlUIDataBlkPtr.empty()) {
        vl::LongDateRec rec{};
        ConvertNSDateToLongDate(ControlPtr->dateValue(), &rec);
        StoreRecord(ctrlUIDataBlkPtr, rec);
    }
    // Snapshot of now that CompareTime and ticket conversion rely on.
    vl::Date now = now_();
    datetimerec = vl::LocalGregorianDate(now);
    absoluteTime = now.secondsSince1970;
    return GetValueFromUIDataBlk();
}

const void *ClockControl::GetDefaultDataBlk() {
    return clockIniDataPtr ? &clockIniDataPtr->defaultTime : nullptr;
}
uint32_t ClockControl::GetDefaultDataSize() {
    return clockIniDataPtr ? sizeof(vl::LongDateRec) : 0;
}

int ClockControl::CompareTime() const {
    vl::LongDateRec rec = GetCommittedTime();
    // Minutes since midnight: for example, 08:30 gives 510 and 14:05 gives 845.
    int chosen = rec.hour * 60 + rec.minute;
    int current = datetimerec.hour * 60 + datetimerec.minute;
    return chosen < current ? -1 : chosen > current ? 1 : 0;
}

bool ClockControl::ConvertToPreferenceString(std::string *out) {
    *out = HourMinute(GetCommittedTime());
    return true;
}

bool ClockControl::ConvertFromPreferenceString(const std::string &text) {
    if (ctrlDataBlkPtr.empty())
        return false;
    // Characters 0–1 give the hour and 3–4 the minute: "07:45" gives 7 and 45, and "7" gives hour
    // 7, minute 0. atoi turns non-digits into 0.
    int hour = std::atoi(text.substr(0, 2).c_str());
    int minute = text.size() > 3 ? std::atoi(text.substr(3, 2).c_str()) : 0;
    // A damaged stored text would reach the ticket as an impossible time.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return false;
    SetCommittedTime(hour, minute);
    return true;
}

bool ClockControl::ConvertToTickectData(std::string *out) {
    vl::GregorianDate day = datetimerec;
    // For example, with a snapshot of 22:10 and a committed time of 06:30, 390 < 1330 selects the
    // next day. An equal time stays today.
    if (CompareTime() < 0) {
        // Passed today: tomorrow, counted from noon so a 23- or 25-hour day
        // still lands on the next calendar day.
        vl::GregorianDate noon = datetimerec;
        noon.hour = 12;
        noon.minute = 0;
        noon.second = 0;
        vl::Date next = vl::DateFromLocalGregorian(noon);
        // Adds one day of seconds to noon, then converts back to a local calendar date.
        next.secondsSince1970 += 86400;
        day = vl::LocalGregorianDate(next);
    }
    *out = std::to_string(day.year) + ":" + TwoDigits(day.month) + ":" + TwoDigits(day.day) + ":" +
           HourMinute(GetCommittedTime());
    return true;
}

int ClockControl::GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order) {
    // Constrained or hidden controls, or a missing summary key, add nothing; the result is always
    // 0.
    if (ctrlConstrainCount > 0 || ctrlHideCount > 0 || !summarytextRef)
        return 0;
    // Refreshes the UI block and the time snapshot, so the summary shows the widget's current time
    // rather than the committed one.
    GetValueFromUI();
    vl::LongDateRec shown = RecordOf(ctrlUIDataBlkPtr);
    std::string title = Localized(GetBundle(), summarytextRef);
    summary.set(title, HourMinute(shown));
    // The title is appended to order so the summary keeps the order in which entries were added.
    order.asArray().push_back(title);
    return 0;
}
