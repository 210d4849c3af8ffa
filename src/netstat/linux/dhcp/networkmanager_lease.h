// SPDX-License-Identifier: GPL-3.0-or-later
// NetworkManager's view of a device's DHCPv4 lease, over D-Bus.
#pragma once

#include "dhcp_lease.h"

#include <QDeadlineTimer>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <optional>

namespace netstat::linux_impl {

namespace bus {
class BusConnection;
}

// The lease in a DHCP4Config's Options (a{sv}, string values): ip_address,
// dhcp_server_identifier, netbios_name_servers (space-separated), expiry and
// dhcp_lease_time (obtained = expiry - lease time; 4294967295 is an infinite
// lease). nullopt without a valid server.
std::optional<DhcpLease> leaseFromNmOptions(const QVariantMap& options);

// What a Device's properties (GetAll, a{sv}) say of the device ifname with
// index ifindex: Ignored when they do not show it managed here (an Ifindex
// other than ifindex: a device of another network namespace with our name;
// Managed not the boolean true; Dhcp4Config not an object path); NoDhcp when
// it runs the device without DHCPv4 (Dhcp4Config "/"); else Dhcp, with the
// configuration's path.
struct NmDevice {
    enum class Verdict { Ignored, NoDhcp, Dhcp } verdict = Verdict::Ignored;
    QString dhcp4Config;
};
NmDevice nmDeviceFrom(const QVariantMap& properties, int ifindex);

struct NmAnswer {
    bool managed = false;            // the service says it manages the device
    std::optional<DhcpLease> lease;  // its DHCPv4 lease, when it has one
};

// One load's questions to NetworkManager on the bus at busAddress: one
// connection, opened at the first question, and one budget for the connection
// and every call together, counted from the first question. No call starts
// the service. Once the bus or a call failed or ran out of time, every later
// question of the load is answered "not managed" at once, and after a timeout
// the address is not asked for two seconds, by later loads either.
class NetworkManagerLookup {
public:
    NetworkManagerLookup(QString busAddress, std::chrono::milliseconds budget);
    ~NetworkManagerLookup();
    NetworkManagerLookup(const NetworkManagerLookup&) = delete;
    NetworkManagerLookup& operator=(const NetworkManagerLookup&) = delete;

    // Asks for the device ifname (whose Ifindex, where the service gives one,
    // must be ifindex), whether it manages it, then its Dhcp4Config's Options.
    // Answers "not managed" when the bus or the service is absent or slow, does
    // not know the device, does not manage it or answers something unexpected;
    // "managed" with no lease when it runs the device without DHCPv4 or its
    // Options hold no lease we can read. Never throws.
    NmAnswer ask(int ifindex, const QString& ifname);

private:
    bool connect();
    std::optional<QVariant> call(const QString& path, const QString& interface, const QString& member,
                                 const QStringList& arguments);

    QString address_;
    std::chrono::milliseconds budget_;
    QDeadlineTimer deadline_;
    bool started_ = false;
    bool gaveUp_ = false;  // no bus for the rest of the load
    std::unique_ptr<bus::BusConnection> connection_;
};

}  // namespace netstat::linux_impl
