// The ordered recipients of one fax job, with the duplicate rule and the count of real
// destinations a speed-dial pattern stands for. What may join the list is the
// recipient rules' matter (fax_recipient_rules.h).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "panels/fax/phonebook/fax_record.h"

inline constexpr int MAX_RECIPIENT_NUMBER_FAX_MINI = 200;
inline constexpr int MAX_RECIPIENT_NUMBER_FAX_PPC = 50;

class FaxPBRecipientModel {
  public:
    FaxPBRecipientModel() = default;
    FaxPBRecipientModel(const FaxPBRecipientModel &) = delete;
    FaxPBRecipientModel &operator=(const FaxPBRecipientModel &) = delete;

    // Appends the record and posts the change.
    void addRecipient(const Record &record);
    // Replaces the record at the index (taking over its "Id"); no notification.
    // false for an index outside the list.
    bool replaceRecipientWithIndex(const Record &record, int index);
    // Index of the first record the record duplicates (the same name and
    // number, both speed dials or both of one address type), skipping `skip`;
    // -1 when none.
    int findDuplicate(const Record &record, int skip = -1) const;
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
    std::vector<Record> m_recipientData;
    int32_t max_RecipientNum = 0;
};
