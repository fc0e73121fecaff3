// The time-of-day clock. Value: a 28-byte date record of which hour and minute
// count. Preference text "HH:MM"; ticket text "YYYY:MM:DD:HH:MM", the next
// occurrence of the chosen time (tomorrow when it has passed today).
//
//   static const ClockIniData printTypeStartTimeIniData = {.defaultTime = {.hour = 0, .minute =
//   0}}; AddControl(std::make_unique<ClockControl>(win->findWidget(107),
//   &printTypeStartTimeIniData,
//                                             &printTypeStartTimeCnstrnInfo,
//                                             &printTypeStartTimeAcssInfo, vl::kPrefUserCurrent,
//                                             "Start Print Time"));
#pragma once

#include <functional>
#include <string>

#include "panels/common/base_control.h"
#include "platform/dates.h"

struct ClockIniData {
    vl::LongDateRec reserved1{};
    vl::LongDateRec defaultTime{}; // the default value
    vl::LongDateRec reserved2{};
};

class ClockControl : public BaseControl {
  public:
    // CreateControl:IniData:ConstrainArray:AccessInfo:usernamein:SummaryStr:
    ClockControl(vl::Widget *widget, const ClockIniData *iniData, const CnstrnInfo *constrain,
                 const AccessInfo *access, const char *usernamein, const char *summaryKey);

    bool InitializeCtrl(vl::Bundle *bundle, ppd_file_t *ppd) override;
    // The record shown as 2001-01-01 HH:MM in the standard zone offset.
    bool SetControlValueToUI() override;
    bool SetExternalValueToUI(const void *value, uint32_t size) override;
    // Hour and minute of the widget's date into the UI block; the current
    // moment sampled in every case.
    uint8_t *GetValueFromUI() override;
    const void *GetDefaultDataBlk() override;
    uint32_t GetDefaultDataSize() override;
    bool ConvertToPreferenceString(std::string *out) override;
    bool ConvertFromPreferenceString(const std::string &text) override;
    bool ConvertToTickectData(std::string *out) override;
    int GetSummaryText(vl::PlistValue &summary, vl::PlistValue &order) override;
    // Committed hour:minute against the sampled current one: -1 earlier, 0
    // equal, 1 later.
    int CompareTime() const;

    vl::LongDateRec GetCommittedTime() const;
    void SetCommittedTime(int hour, int minute);
    // Where "now" comes from (tests set a fixed moment); vl::Now by default.
    void SetNowSource(std::function<vl::Date()> now) { now_ = std::move(now); }

  protected:
    bool ShowRecord(const vl::LongDateRec &record);

    const ClockIniData *clockIniDataPtr;
    vl::GregorianDate datetimerec;
    double absoluteTime = 0;
    const char *summarytextRef;
    std::function<vl::Date()> now_ = vl::Now;
};
