// The ordered recipients of one fax job, with the duplicate rule and the count of real
// destinations a speed-dial pattern stands for.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "panels/fax/phonebook/fax_record.h"

namespace vl {
class Bundle;
}

inline constexpr int MAX_RECIPIENT_NUMBER_FAX_MINI = 200;
inline constexpr int MAX_RECIPIENT_NUMBER_FAX_PPC = 50;

class FaxPBRecipientModel {
  public:
    FaxPBRecipientModel() = default;
    FaxPBRecipientModel(const FaxPBRecipientModel &) = delete;
    FaxPBRecipientModel &operator=(const FaxPBRecipientModel &) = delete;

    // Appends the record unless it is a duplicate that is dropped or cancelled; posts the
    // change when it was added. Answers whether it was added.
    bool addRecipient(const Record &record, bool checkRecipientDuplicated, bool showComfirmInfo,
                      const vl::Bundle *theBoundle);
    // Replaces the record at the index (taking over its "Id"); no notification.
    bool replaceRecipientWithIndex(const Record &record, int index, bool checkRecipientDuplicated,
                                   const vl::Bundle *theBoundle);
    void removeRecipientAtIndexes(const std::set<size_t> &indexes);
    void removeAllRecipient() { m_recipientData.clear(); }

    const Record *getRecipientAtIndex(size_t index) const;
    std::vector<Record> getRecipientAtIndexes(const std::set<size_t> &indexes) const;
    std::vector<Record> &getRecipientArray() { return m_recipientData; }
    size_t recipientCount() const { return m_recipientData.size(); }

    void setMaxRecipientNum(int32_t n) { max_RecipientNum = n; }
    int32_t getMaxRecipientNum() const { return max_RecipientNum; }

    int getRealRecipientCount(bool expansionKit) const;
    static int realRecipientCount(bool expansionKit, const std::string &phoneNumberStr);

    void postFaxPBRecipientChanged(const std::string &name);

  private:
    // Index of the first duplicate of the record, skipping `skip`; -1 when none.
    int findDuplicate(const Record &record, int skip) const;
    // Asks whether to take a duplicate anyway.
    static bool confirmDuplicate(const Record &record, const vl::Bundle *bundle);

    std::vector<Record> m_recipientData;
    int32_t max_RecipientNum = 0;
};
