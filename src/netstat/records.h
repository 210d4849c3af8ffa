// SPDX-License-Identifier: GPL-3.0-or-later
// Fixed-layout records of the adapter and interface queries.
//
// These are our own definitions of the published 32-bit layouts, field for
// field, so that whole records can be copied as raw bytes exactly as the
// callers expect. Pointer-sized link fields are 4 bytes in this layout; in our
// layer they hold a byte offset into the result buffer (0 ends the chain).
#pragma once

#include <cstddef>
#include <cstdint>

namespace netstat {

// Answer codes of the three operations.
inline constexpr std::uint32_t NO_ERROR = 0;
inline constexpr std::uint32_t ERROR_NOT_SUPPORTED = 50;
inline constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ERROR_BUFFER_OVERFLOW = 111;
inline constexpr std::uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr std::uint32_t ERROR_NO_DATA = 232;
// Not one the callers act on by name; the Linux layer answers it when the
// kernel cannot be asked at all (no netlink socket).
inline constexpr std::uint32_t ERROR_GEN_FAILURE = 31;
// GetIfEntry for an index the system does not know.
inline constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;

inline constexpr std::size_t MAX_INTERFACE_NAME_LEN = 256;
inline constexpr std::size_t MAXLEN_PHYSADDR = 8;
inline constexpr std::size_t MAXLEN_IFDESCR = 256;
inline constexpr std::size_t MAX_ADAPTER_NAME_LENGTH = 256;
inline constexpr std::size_t MAX_ADAPTER_DESCRIPTION_LENGTH = 128;
inline constexpr std::size_t MAX_ADAPTER_ADDRESS_LENGTH = 8;

// Interface types of dwType / Type.
inline constexpr std::uint32_t IF_TYPE_OTHER = 1;
inline constexpr std::uint32_t IF_TYPE_ETHERNET_CSMACD = 6;
inline constexpr std::uint32_t IF_TYPE_PPP = 23;
inline constexpr std::uint32_t IF_TYPE_SOFTWARE_LOOPBACK = 24;
inline constexpr std::uint32_t IF_TYPE_IEEE80211 = 71;
inline constexpr std::uint32_t IF_TYPE_TUNNEL = 131;

// Admin and operational status values.
inline constexpr std::uint32_t MIB_IF_ADMIN_STATUS_UP = 1;
inline constexpr std::uint32_t MIB_IF_ADMIN_STATUS_DOWN = 2;
inline constexpr std::uint32_t MIB_IF_OPER_STATUS_NON_OPERATIONAL = 0;
inline constexpr std::uint32_t MIB_IF_OPER_STATUS_UNREACHABLE = 1;
inline constexpr std::uint32_t MIB_IF_OPER_STATUS_DISCONNECTED = 2;
inline constexpr std::uint32_t MIB_IF_OPER_STATUS_CONNECTING = 3;
inline constexpr std::uint32_t MIB_IF_OPER_STATUS_CONNECTED = 4;
inline constexpr std::uint32_t MIB_IF_OPER_STATUS_OPERATIONAL = 5;

struct MIB_IFROW {
    char16_t wszName[MAX_INTERFACE_NAME_LEN];
    std::uint32_t dwIndex;
    std::uint32_t dwType;
    std::uint32_t dwMtu;
    std::uint32_t dwSpeed;
    std::uint32_t dwPhysAddrLen;
    std::uint8_t bPhysAddr[MAXLEN_PHYSADDR];
    std::uint32_t dwAdminStatus;
    std::uint32_t dwOperStatus;
    std::uint32_t dwLastChange;
    std::uint32_t dwInOctets;
    std::uint32_t dwInUcastPkts;
    std::uint32_t dwInNUcastPkts;
    std::uint32_t dwInDiscards;
    std::uint32_t dwInErrors;
    std::uint32_t dwInUnknownProtos;
    std::uint32_t dwOutOctets;
    std::uint32_t dwOutUcastPkts;
    std::uint32_t dwOutNUcastPkts;
    std::uint32_t dwOutDiscards;
    std::uint32_t dwOutErrors;
    std::uint32_t dwOutQLen;
    std::uint32_t dwDescrLen;
    char bDescr[MAXLEN_IFDESCR];
};

// The table is dwNumEntries followed by that many rows; only the header is
// declared, the rows follow it at byte 4 of the buffer.
struct MIB_IFTABLE {
    std::uint32_t dwNumEntries;
};
inline constexpr std::size_t MIB_IFTABLE_ROWS_OFFSET = 4;

struct IP_ADDRESS_STRING {
    char String[16];
};
using IP_MASK_STRING = IP_ADDRESS_STRING;

struct IP_ADDR_STRING {
    std::uint32_t Next;  // offset link; never followed
    IP_ADDRESS_STRING IpAddress;
    IP_MASK_STRING IpMask;
    std::uint32_t Context;
};

struct IP_ADAPTER_INFO {
    std::uint32_t Next;  // byte offset of the next record in the result buffer, 0 ends
    std::uint32_t ComboIndex;
    char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
    char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
    std::uint32_t AddressLength;
    std::uint8_t Address[MAX_ADAPTER_ADDRESS_LENGTH];
    std::uint32_t Index;
    std::uint32_t Type;
    std::uint32_t DhcpEnabled;
    std::uint32_t CurrentIpAddress;  // offset link; never followed
    IP_ADDR_STRING IpAddressList;
    IP_ADDR_STRING GatewayList;
    IP_ADDR_STRING DhcpServer;
    std::int32_t HaveWins;
    IP_ADDR_STRING PrimaryWinsServer;
    IP_ADDR_STRING SecondaryWinsServer;
    std::int32_t LeaseObtained;  // seconds since 1970-01-01 00:00:00 UTC
    std::int32_t LeaseExpires;   // the same, or kLeaseNeverExpires
};

// LeaseExpires of a lease with no end the field can hold: an infinite lease,
// or one that outlasts the 32-bit count (past 2038-01-19 03:14:07 UTC). The
// details show no expiry for it rather than a date that is not the lease's.
inline constexpr std::int32_t kLeaseNeverExpires = 0x7fffffff;

static_assert(sizeof(MIB_IFROW) == 860);
static_assert(offsetof(MIB_IFROW, dwIndex) == 512);
static_assert(offsetof(MIB_IFROW, bPhysAddr) == 532);
static_assert(offsetof(MIB_IFROW, dwInOctets) == 552);
static_assert(offsetof(MIB_IFROW, dwOutOctets) == 576);
static_assert(offsetof(MIB_IFROW, bDescr) == 604);

static_assert(sizeof(IP_ADDR_STRING) == 40);
static_assert(offsetof(IP_ADDR_STRING, IpAddress) == 4);
static_assert(offsetof(IP_ADDR_STRING, IpMask) == 20);

static_assert(sizeof(IP_ADAPTER_INFO) == 640);
static_assert(offsetof(IP_ADAPTER_INFO, Description) == 268);
static_assert(offsetof(IP_ADAPTER_INFO, AddressLength) == 400);
static_assert(offsetof(IP_ADAPTER_INFO, Address) == 404);
static_assert(offsetof(IP_ADAPTER_INFO, DhcpEnabled) == 420);
static_assert(offsetof(IP_ADAPTER_INFO, IpAddressList) == 428);
static_assert(offsetof(IP_ADAPTER_INFO, GatewayList) == 468);
static_assert(offsetof(IP_ADAPTER_INFO, DhcpServer) == 508);
static_assert(offsetof(IP_ADAPTER_INFO, PrimaryWinsServer) == 552);
static_assert(offsetof(IP_ADAPTER_INFO, SecondaryWinsServer) == 592);
static_assert(offsetof(IP_ADAPTER_INFO, LeaseObtained) == 632);
static_assert(offsetof(IP_ADAPTER_INFO, LeaseExpires) == 636);

}  // namespace netstat
