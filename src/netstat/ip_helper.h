// SPDX-License-Identifier: GPL-3.0-or-later
// The three adapter and interface queries, behind one interface.
//
// Implementations: one per backend folder (linux/ on netlink, unsupported/ for
// a system without the queries; make_ip_helper.h gives the one the build
// chose), and the scripted stand-in the tests use.
// Every operation answers with one of the codes of records.h and never throws.
#pragma once

#include "records.h"

#include <cstdint>

namespace netstat {

class IpHelper {
public:
    virtual ~IpHelper() = default;

    // Writes a MIB_IFTABLE (rows in ascending dwIndex when sort is true) into
    // buffer, which holds size bytes. Answers ERROR_INSUFFICIENT_BUFFER with the
    // needed byte count in size when the table does not fit, NO_ERROR when written.
    virtual std::uint32_t GetIfTable(std::uint8_t* buffer, std::uint32_t& size, bool sort) = 0;

    // Fills row for the interface whose index row.dwIndex holds. Answers
    // NO_ERROR, or an error code with row left as it came (counters 0).
    virtual std::uint32_t GetIfEntry(MIB_IFROW& row) = 0;

    // Writes the chain of IP_ADAPTER_INFO records into buffer (size bytes); each
    // record's Next is the byte offset of the next one, 0 ends. Answers
    // ERROR_BUFFER_OVERFLOW with the needed length in size when it does not fit,
    // ERROR_NO_DATA when there is no adapter, NO_ERROR when written.
    virtual std::uint32_t GetAdaptersInfo(std::uint8_t* buffer, std::uint32_t& size) = 0;

    // Optional link-change notifier, for a caller that keeps a copy of the
    // interface table. A helper without one keeps these defaults, and its caller
    // learns of a vanished link only from GetIfEntry's ERROR_FILE_NOT_FOUND.
    //
    // A descriptor that becomes readable when links may have appeared, gone or
    // been renamed, for the caller's event loop to watch; -1 when there is none.
    // The helper owns it; it stays the same for the helper's life.
    virtual int linkChangeDescriptor() { return -1; }
    // Reads what waits on the descriptor, without blocking. Answers true when the
    // table the last GetIfTable wrote may be out of date (a link appeared, went
    // or was renamed since, or notifications were lost), false otherwise, also
    // when only the state of known links changed. Never throws.
    virtual bool takeLinkChanges() { return false; }
};

}  // namespace netstat
