// Length and character records of the phone book's text fields: lengths in width units, and
// the allowed UTF-16 units in the filter's character list.
#pragma once

#include <cstddef>

#include "panels/common/declaration_tables.h"

// recipientNameIniData: the name of a job recipient (0 to 18).
extern const TextIniData nameIniData, recipientNameIniData, faxIniData, sipFaxIniData,
    companyIniData, memoIniData, telIniData, mailIniData, mailboxIDIniData, mailboxPasscodeIniData,
    relayStationIDIniData, fCodeIniData, passwordIniData, groupNameEditIniData, furiganaIniData;

// The "utf8" filters hold the phone book's own names; the others also what address books hold.
extern const TextEditFilterData nameFltrData, nameutf8FltrData, faxFltrData, companyFltrData,
    companyutf8FltrData, memoFltrData, telFltrData, mailFltrData, mailboxIDFltrData,
    mailboxPasscodeFltrData, relayStationIDFltrData, fCodeFltrData, passwordFltrData,
    groupNameEditFltrData;

// Value ranges of the mailbox and relay station numbers.
inline constexpr int mailboxIDInputScale[2] = {1, 999};
inline constexpr int relayStationIDInputScale[2] = {1, 99};

// What the phone book file keeps whole: a reading of 20 bytes (its field less the terminator),
// a relay destination of 4 characters (a slot of 5).
inline constexpr size_t kMaxFuriganaBytes = 20;
inline constexpr size_t kMaxRelayDestinationLength = 4;
