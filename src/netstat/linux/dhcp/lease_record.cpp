// SPDX-License-Identifier: GPL-3.0-or-later
#include "lease_record.h"

#include "lease_fields.h"

namespace netstat::linux_impl {

// Fills in lease fields that are derived from others: the WINS pair from a list of texts, and the
// start time from end and length.
void setWinsServers(DhcpLease& lease, const QList<QByteArray>& addresses)
{
    QStringList valid;
    for (const QByteArray& text : addresses) {
        const QString address = canonicalIpv4(text.trimmed());
        if (!address.isEmpty())
            valid.append(address);
    }
    // value() gives an empty string past the end, so a short list clears the field.
    lease.primaryWins = valid.value(0);
    lease.secondaryWins = valid.value(1);
}

std::int64_t obtainedFrom(std::int64_t expires, std::optional<std::int64_t> leaseTime)
{
    // The last test keeps the result from going negative. With expires 1700086400 and a lease time
    // of 86400 the start is 1700000000.
    if (expires <= 0 || !leaseTime || *leaseTime >= kInfiniteLeaseTime || *leaseTime > expires)
        return 0;
    return expires - *leaseTime;
}

}  // namespace netstat::linux_impl
