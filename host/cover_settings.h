// The cover page as a person asks for it (the fax dialog, the agent's dialog,
// vlfax send): the sender's details kept in the person's preferences, and the
// cover turned into the job options job_filter draws it from.
#pragma once

#include <string>

namespace vl {

class PrintSettings;

struct CoverSender {
    std::string name, company, fax, phone, email;
    bool operator==(const CoverSender &) const = default;
};

struct CoverRequestSettings {
    bool on = false;
    std::string subject, message; // the message with its line breaks ("\n")
    CoverSender sender;
};

// The person's own sender details (empty when none were saved).
CoverSender LoadCoverSender();
// Saves them; false with `error` when the preferences cannot be written or a
// text is refused (CheckCoverSender).
bool SaveCoverSender(const CoverSender &sender, std::string *error);

// Empty when every text can go on the cover, else what is wrong, naming the
// field ("the subject holds a control character").
std::string CheckCoverSender(const CoverSender &sender);
std::string CheckCoverRequest(const CoverRequestSettings &cover);

// Puts the cover's options in the job, after the panels have saved theirs:
// the recipient's company is the fax panel's (one recipient from the phone
// book), kept with the cover and taken out without it. Line breaks of the
// message travel as U+2028 LINE SEPARATOR, so every option stays one line
// with no control character on its way through the scheduler.
void AddCoverOptions(const CoverRequestSettings &cover, PrintSettings &settings);

} // namespace vl
