// SPDX-License-Identifier: GPL-3.0-or-later
// GetAdaptInfo: the dialog's copy of the adapter chain, adaptInfo(), and the
// adapter list the user picks from.
#pragma once

#include "ip_helper.h"
#include "records.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace netstat {

inline constexpr int kDetailBoxes = 9;

// What GetAdaptInfo writes besides the records: the adapter list (cboIfName)
// and the nine detail boxes (Text1(0) to Text1(8)); and where it tells of a
// refused query, which the window layer turns into its message box.
class AdapterListView {
public:
    virtual ~AdapterListView() = default;
    virtual void clearEntries() = 0;
    virtual void appendEntry(const QString& text) = 0;
    virtual void selectEntry(int index) = 0;
    // The selected entry's text, or the empty text when nothing is selected.
    virtual QString currentText() const = 0;
    virtual void setDetailText(int box, const QString& text) = 0;
    // The first call answered ERROR_NOT_SUPPORTED, ERROR_INVALID_PARAMETER or
    // ERROR_NO_DATA (no other answer comes here); the list is already empty.
    // The load ends when this returns: a modal message returns once closed.
    virtual void reportRefusal(std::uint32_t answer) = 0;
};

// The chain walk's limit: record and list indices are 16-bit signed counters.
inline constexpr int kMaxAdapterIndex = 32767;

// Loads the adapter chain into adaptInfo, lists every record's Description in
// the view, selects entry 0 and sets ifName to it. Refusals of the platform end
// the load early: adaptInfo holds one zero record, the list is empty, ifName is
// unchanged, and answers 50, 87 and 232 of the first call go to reportRefusal.
// Throws Failure when the result buffer is shorter than a record, when a link
// leaves the buffer, leaves no room for a record or loops back (OutOfBounds),
// or when the chain passes the 16-bit index (Overflow); records and entries
// added up to then stay, nothing is selected and ifName is unchanged.
void GetAdaptInfo(IpHelper& ipHelper, std::vector<IP_ADAPTER_INFO>& adaptInfo,
                  AdapterListView& view, QString& ifName);

}  // namespace netstat
