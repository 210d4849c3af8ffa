// SPDX-License-Identifier: GPL-3.0-or-later
// The reply parsers against crafted datagrams: sound ones, and every kind of
// damage a reply could carry, which must give an error and never a stray read.
#include "netstat/linux/address_facts.h"
#include "netstat/linux/link_facts.h"
#include "netstat/linux/link_records.h"
#include "netstat/linux/route_facts.h"

#include <QTest>

#include <libmnl/libmnl.h>
#include <linux/if.h>
#include <linux/if_addr.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <arpa/inet.h>

#include <cstring>
#include <limits>
#include <vector>

using namespace netstat;
using namespace netstat::linux_impl;

// Lets ReplyStatus travel through the QVariant behind addColumn and QFETCH. The macro specialises
// a Qt template, so it has to stand outside any namespace and name the type in full.
Q_DECLARE_METATYPE(netstat::linux_impl::ReplyStatus)

namespace {

// The sequence number and port the parsers are told to expect. Damaged replies use the value one
// higher, 8 or 43, to look like an answer to somebody else.
constexpr std::uint32_t kSeq = 7;
constexpr std::uint32_t kPort = 42;

// Builds a datagram message by message with libmnl, as the kernel would.
class Datagram {
public:
    // Starts a message at the current end without moving it: until end() is called, another
    // begin() would write over this one. used_ counts bytes and storage_ holds 4-byte words, hence
    // the division, which is exact because end() keeps used_ a multiple of 4.
    nlmsghdr* begin(std::uint16_t type, std::uint16_t flags = NLM_F_MULTI, std::uint32_t seq = kSeq)
    {
        current_ = mnl_nlmsg_put_header(storage_.data() + used_ / 4);
        current_->nlmsg_type = type;
        current_->nlmsg_flags = flags;
        current_->nlmsg_seq = seq;
        current_->nlmsg_pid = kPort;
        return current_;
    }
    // Appends a zeroed family header and returns it for filling in. Call it right after begin(),
    // before any attribute, because libmnl adds at the tail and the parsers expect the header
    // first.
    template <typename Header>
    Header* header()
    {
        return static_cast<Header*>(mnl_nlmsg_put_extra_header(current_, sizeof(Header)));
    }
    // Still gives the last message after end(), until the next begin(). linkNotifications uses
    // this to alter the message addLink has finished.
    nlmsghdr* message() { return current_; }
    // length: the bytes the message takes, when its header says otherwise.
    void end(std::uint32_t length = 0)
    {
        // The next message must start on a 4-byte boundary, so a length of 37 takes 40. The
        // separate length is needed when the header holds a false one: adding 0x80000000 here
        // would put the end far outside the storage.
        used_ += MNL_ALIGN(length ? length : current_->nlmsg_len);
        boundaries_.push_back(used_);
    }
    // Ends a dump. The result is 0 for a complete one or a negative errno, as kernelAnswers uses
    // for a dump that failed part way.
    void done(int result = 0)
    {
        begin(NLMSG_DONE);
        *static_cast<int*>(mnl_nlmsg_put_extra_header(current_, sizeof(int))) = result;
        end();
    }
    // Returns a copy of just the bytes used, so tests can cut or extend it while the builder stays
    // as it was.
    std::vector<std::uint8_t> bytes() const
    {
        const auto* first = reinterpret_cast<const std::uint8_t*>(storage_.data());
        return {first, first + used_};
    }
    // The offset just past each finished message, padding included, in ascending order;
    // everyCutIsSafe uses them to tell a clean cut from a damaging one.
    const std::vector<std::size_t>& boundaries() const { return boundaries_; }

private:
    // Room for 16384 bytes, in 4-byte words so that headers are aligned. It is not grown while
    // building, which keeps the pointers from begin() and header() valid; a test that needs more
    // must enlarge it here.
    std::vector<std::uint32_t> storage_ = std::vector<std::uint32_t>(4096);
    std::size_t used_ = 0;
    nlmsghdr* current_ = nullptr;
    std::vector<std::size_t> boundaries_;
};

// Faults a link reply may carry.
enum class Fault {
    // CutInsideMessage, TrailingBytes and ShortError have no effect in addLink:
    // damagedLinkRepliesFail makes those itself, as they concern the whole datagram or another
    // message type.
    None, CutInsideMessage, TrailingBytes, AttributePastMessage, StrayPadding, ShortMtu,
    NameWithoutNul, NoName, ShortHeader, ShortStats64, WrongSeq, WrongPort, Interrupted,
    UnexpectedType, ShortError, BadNestedKind, ZeroIndex, HugeLength,
};

// Writes one complete link message, end() included. A fault changes one detail and leaves the rest
// sound, so that a refusal can be traced to it. The index is also the last byte of the MAC
// address: index 5 gives 02:00:00:00:0a:05.
void addLink(Datagram& d, int index, const char* name, Fault fault = Fault::None)
{
    d.begin(fault == Fault::UnexpectedType ? RTM_NEWADDR : RTM_NEWLINK,
            NLM_F_MULTI | (fault == Fault::Interrupted ? NLM_F_DUMP_INTR : 0),
            fault == Fault::WrongSeq ? kSeq + 1 : kSeq);
    nlmsghdr* m = d.message();
    if (fault == Fault::WrongPort)
        m->nlmsg_pid = kPort + 1;
    // Eight bytes are half of the 16 an ifinfomsg takes. The function stops here because there is
    // no full header for the fields below to go in.
    if (fault == Fault::ShortHeader) {
        mnl_nlmsg_put_extra_header(m, 8);
        d.end();
        return;
    }
    auto* info = d.header<ifinfomsg>();
    info->ifi_index = fault == Fault::ZeroIndex ? 0 : index;
    info->ifi_type = ARPHRD_ETHER;
    info->ifi_flags = IFF_UP | IFF_RUNNING;
    // The plain put stores the letters alone, while the strz variant adds the terminating NUL the
    // parser insists on.
    if (fault == Fault::NameWithoutNul)
        mnl_attr_put(m, IFLA_IFNAME, std::strlen(name), name);
    else if (fault != Fault::NoName)
        mnl_attr_put_strz(m, IFLA_IFNAME, name);
    const std::uint8_t mac[6] = {0x02, 0, 0, 0, 0x0a, static_cast<std::uint8_t>(index)};
    mnl_attr_put(m, IFLA_ADDRESS, sizeof mac, mac);
    nlattr* mtu = static_cast<nlattr*>(mnl_nlmsg_get_payload_tail(m));
    // The value 9000 fits in two bytes, so the attribute is wrong by its size, not by its number.
    if (fault == Fault::ShortMtu)
        mnl_attr_put_u16(m, IFLA_MTU, 9000);
    else
        mnl_attr_put_u32(m, IFLA_MTU, 9000);
    mnl_attr_put_u8(m, IFLA_OPERSTATE, IF_OPER_UP);
    rtnl_link_stats stats32{};
    // Differs from the low half of the 64-bit counter below, 5, so linkMessageGivesRow can tell
    // which block was used.
    stats32.rx_bytes = 1;
    mnl_attr_put(m, IFLA_STATS, sizeof stats32, &stats32);
    rtnl_link_stats64 stats{};
    // Both counters exceed 32 bits, and their low halves, 5 and 7, differ, so a swap of the
    // directions or a saturated value would show.
    stats.rx_bytes = 0x1'0000'0005ULL;
    stats.tx_bytes = 0x2'0000'0007ULL;
    // 24 bytes hold just the first three counters. Copying fewer bytes than stats has is harmless
    // here; the parser must notice the shortage.
    mnl_attr_put(m, IFLA_STATS64, fault == Fault::ShortStats64 ? 24 : sizeof stats, &stats);
    // The nest's length is not known until its content is in, so mnl_attr_nest_end has to follow
    // the kind below and precede any attribute outside the nest.
    nlattr* nest = mnl_attr_nest_start(m, IFLA_LINKINFO);
    if (fault == Fault::BadNestedKind)
        mnl_attr_put(m, IFLA_INFO_KIND, 5, "vxlan");
    else
        mnl_attr_put_strz(m, IFLA_INFO_KIND, "vxlan");
    mnl_attr_nest_end(m, nest);
    // An attribute from a newer kernel than our headers: skipped, not an error.
    mnl_attr_put_u32(m, IFLA_MAX + 5, 1);
    if (fault == Fault::AttributePastMessage)
        mtu->nla_len = 200;
    // Four zero bytes read as an attribute of length 0, less than its own 4-byte header. They are
    // counted in the message's length, so they cannot pass for padding between messages.
    if (fault == Fault::StrayPadding) {
        std::memset(mnl_nlmsg_get_payload_tail(m), 0, 4);
        m->nlmsg_len += 4;
    }
    // Taken before the header is falsified, so that end() moves on by what was really written.
    const std::uint32_t length = m->nlmsg_len;
    // 0x80000000 is 2147483648, which turns negative in a signed 32-bit int; a parser that
    // compares lengths as int could take it for a small one.
    if (fault == Fault::HugeLength)
        m->nlmsg_len = 0x80000000U;
    d.end(length);
}

// Fixes the expected sequence number and port. Tests pass a fresh reply for each datagram and
// judge both the status and what was gathered.
ReplyStatus parseLinks(const std::vector<std::uint8_t>& bytes, LinkReply& reply)
{
    return parseLinkDatagram(bytes, kSeq, kPort, reply);
}

}  // namespace

// Needs no socket: each test builds bytes with Datagram, hands them to a parser and checks the
// status and the facts. Done means the terminator or an acknowledgement was seen, More that the
// messages were sound but no end came, Refused that the kernel reported an error, and Failed that
// the bytes cannot be accepted.
class NetlinkReplyTest : public QObject {
    Q_OBJECT

private slots:
    void linkMessageGivesRow();
    void damagedLinkRepliesFail_data();
    void damagedLinkRepliesFail();
    void everyCutIsSafe();
    void kernelAnswers_data();
    void kernelAnswers();
    void addressMessages_data();
    void addressMessages();
    void routeSelection_data();
    void routeSelection();
    void routeExits_data();
    void routeExits();
    void linkNotifications();
    void statsReplies_data();
    void statsReplies();
};

void NetlinkReplyTest::linkMessageGivesRow()
{
    Datagram d;
    addLink(d, 5, "eth7");
    // The terminator turns the status from More into Done.
    d.done();
    LinkReply reply;
    QCOMPARE(parseLinks(d.bytes(), reply), ReplyStatus::Done);
    QCOMPARE(reply.links.size(), std::size_t{1});

    // The speed is not part of the link message; it comes from the sysfs facts given here and
    // reappears in dwSpeed below.
    const MIB_IFROW row = makeIfRow(reply.links[0], SysfsFacts{false, 1'000'000'000});
    QCOMPARE(row.dwIndex, 5u);
    QCOMPARE(QByteArray(row.bDescr), QByteArray("eth7"));
    QCOMPARE(row.dwDescrLen, 4u);
    QCOMPARE(QString::fromStdU16String(row.wszName), QStringLiteral("eth7"));
    QCOMPARE(row.dwPhysAddrLen, 6u);
    // The last MAC byte is the index addLink was given, so this also shows that the address was
    // copied to its end.
    QCOMPARE(row.bPhysAddr[5], std::uint8_t{5});
    QCOMPARE(row.dwMtu, 9000u);
    QCOMPARE(row.dwSpeed, 1'000'000'000u);
    // vxlan is ethernet-framed, but a tunnel by its kind.
    QCOMPARE(row.dwType, IF_TYPE_TUNNEL);
    // Two separate sources: the administrative state follows IFF_UP in the flags, the operational
    // one fits the IF_OPER_UP attribute.
    QCOMPARE(row.dwAdminStatus, MIB_IF_ADMIN_STATUS_UP);
    QCOMPARE(row.dwOperStatus, MIB_IF_OPER_STATUS_OPERATIONAL);
    // The 64-bit counters win over the 32-bit block and keep their low half.
    QCOMPARE(row.dwInOctets, 5u);
    QCOMPARE(row.dwOutOctets, 7u);
}

void NetlinkReplyTest::damagedLinkRepliesFail_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::newRow("message cut short") << Fault::CutInsideMessage;
    QTest::newRow("bytes after the last message") << Fault::TrailingBytes;
    QTest::newRow("attribute longer than its message") << Fault::AttributePastMessage;
    QTest::newRow("attributes do not fill the message") << Fault::StrayPadding;
    QTest::newRow("MTU of two bytes") << Fault::ShortMtu;
    QTest::newRow("name without NUL") << Fault::NameWithoutNul;
    QTest::newRow("no name") << Fault::NoName;
    QTest::newRow("payload shorter than ifinfomsg") << Fault::ShortHeader;
    QTest::newRow("64-bit counters too short") << Fault::ShortStats64;
    QTest::newRow("another sequence number") << Fault::WrongSeq;
    QTest::newRow("another port") << Fault::WrongPort;
    QTest::newRow("interrupted dump") << Fault::Interrupted;
    QTest::newRow("address message in a link reply") << Fault::UnexpectedType;
    QTest::newRow("error message too short") << Fault::ShortError;
    QTest::newRow("nested kind without NUL") << Fault::BadNestedKind;
    QTest::newRow("interface index 0") << Fault::ZeroIndex;
    QTest::newRow("message length past 2 GiB") << Fault::HugeLength;
}

void NetlinkReplyTest::damagedLinkRepliesFail()
{
    QFETCH(Fault, fault);
    Datagram d;
    // A sound message comes first, so the parser must refuse the whole datagram and not be content
    // with a good beginning.
    addLink(d, 2, "vkA");
    if (fault == Fault::ShortError) {
        // An nlmsgerr starts with a 4-byte error code; two bytes cannot even hold that.
        d.begin(NLMSG_ERROR, 0);
        mnl_nlmsg_put_extra_header(d.message(), 2);
        d.end();
    } else {
        addLink(d, 3, "vkB", fault);
    }
    std::vector<std::uint8_t> bytes = d.bytes();
    // Four bytes less keeps the length a multiple of 4, so alignment alone does not give the cut
    // away.
    if (fault == Fault::CutInsideMessage)
        bytes.resize(bytes.size() - 4);
    // Eight bytes are half a netlink header, too few to be another message.
    if (fault == Fault::TrailingBytes)
        bytes.insert(bytes.end(), 8, 0);
    LinkReply reply;
    // No terminator was added, so the same datagram without damage would give More; Failed can
    // only come from the fault.
    QCOMPARE(parseLinks(bytes, reply), ReplyStatus::Failed);
}

void NetlinkReplyTest::everyCutIsSafe()
{
    Datagram d;
    addLink(d, 2, "vkA");
    addLink(d, 3, "vkB");
    d.done();
    const std::vector<std::uint8_t> whole = d.bytes();
    const auto& boundaries = d.boundaries();
    // A cut of 0 is not among the boundaries, so an empty datagram must fail too. The whole size
    // is left out, which means the end of the terminator is not reached and Done cannot occur.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        // Each prefix in a buffer of its own size, so a read past it is caught.
        const std::vector<std::uint8_t> prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        LinkReply reply;
        const ReplyStatus status = parseLinks(prefix, reply);
        const auto complete = std::find(boundaries.begin(), boundaries.end(), cut);
        if (complete == boundaries.end()) {
            QVERIFY2(status == ReplyStatus::Failed, qPrintable(QString::number(cut)));
        } else {
            QCOMPARE(status, ReplyStatus::More);
            // The position among the boundaries gives the count: a cut after the first message is
            // position 0 and must yield one link, after the second two.
            QCOMPARE(reply.links.size(), static_cast<std::size_t>(complete - boundaries.begin() + 1));
        }
    }
}

// The code is what the message carries, zero or a negative errno; kernelError is what the reply
// must hold, the same number made positive.
void NetlinkReplyTest::kernelAnswers_data()
{
    QTest::addColumn<bool>("asError");
    QTest::addColumn<int>("code");
    QTest::addColumn<ReplyStatus>("status");
    QTest::addColumn<int>("kernelError");
    QTest::newRow("no such device") << true << -ENODEV << ReplyStatus::Refused << ENODEV;
    // An error message with code 0 is how netlink acknowledges a request, so it ends the reply
    // successfully.
    QTest::newRow("acknowledgement") << true << 0 << ReplyStatus::Done << 0;
    QTest::newRow("dump failed part way") << false << -EMSGSIZE << ReplyStatus::Refused << EMSGSIZE;
    QTest::newRow("dump complete") << false << 0 << ReplyStatus::Done << 0;
    // INT_MIN has no positive counterpart in an int, so negating it would overflow; EINVAL is
    // reported in its place.
    QTest::newRow("error code INT_MIN") << true << std::numeric_limits<int>::min() << ReplyStatus::Refused << EINVAL;
}

void NetlinkReplyTest::kernelAnswers()
{
    QFETCH(bool, asError);
    QFETCH(int, code);
    QFETCH(ReplyStatus, status);
    QFETCH(int, kernelError);
    Datagram d;
    // The same kind of code can arrive in two message types: an error message, or the terminator
    // of a dump.
    if (asError) {
        d.begin(NLMSG_ERROR, 0);
        auto* error = d.header<nlmsgerr>();
        error->error = code;
        error->msg.nlmsg_seq = kSeq;
        d.end();
    } else {
        d.done(code);
    }
    LinkReply reply;
    QCOMPARE(parseLinks(d.bytes(), reply), status);
    QCOMPARE(reply.kernelError, kernelError);
}

void NetlinkReplyTest::addressMessages_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("prefix");
    QTest::addColumn<int>("localLength");  // 0: no IFA_LOCAL
    QTest::addColumn<bool>("peer");        // IFA_ADDRESS 198.51.100.99
    QTest::addColumn<int>("cacheLength");  // 0: no IFA_CACHEINFO
    QTest::addColumn<ReplyStatus>("status");
    QTest::addColumn<QString>("address");  // what was kept, empty when nothing
    // IFA_LOCAL is the link's own address and IFA_ADDRESS the far end's on a point-to-point link,
    // so the local one must win when both are there.
    QTest::newRow("local beside peer") << AF_INET << 24 << 4 << true << 16 << ReplyStatus::More << "192.0.2.10";
    // With no IFA_LOCAL, IFA_ADDRESS is taken as the link's address.
    QTest::newRow("address alone") << AF_INET << 24 << 0 << true << 0 << ReplyStatus::More << "198.51.100.99";
    // Another family is passed over without an error, so the reply goes on.
    QTest::newRow("IPv6 skipped") << AF_INET6 << 64 << 0 << false << 0 << ReplyStatus::More << "";
    // An IPv4 address has 32 bits, so a prefix of 33 makes the message unsound.
    QTest::newRow("prefix over 32") << AF_INET << 33 << 4 << false << 0 << ReplyStatus::Failed << "";
    QTest::newRow("local of three bytes") << AF_INET << 24 << 3 << false << 0 << ReplyStatus::Failed << "";
    // An ifa_cacheinfo is four 32-bit values, 16 bytes; 12 would leave out the last, the update
    // stamp.
    QTest::newRow("short cache info") << AF_INET << 24 << 4 << false << 12 << ReplyStatus::Failed << "";
    QTest::newRow("no address at all") << AF_INET << 24 << 0 << false << 16 << ReplyStatus::Failed << "";
}

void NetlinkReplyTest::addressMessages()
{
    QFETCH(int, family);
    QFETCH(int, prefix);
    QFETCH(int, localLength);
    QFETCH(bool, peer);
    QFETCH(int, cacheLength);
    QFETCH(ReplyStatus, status);
    QFETCH(QString, address);

    Datagram d;
    d.begin(RTM_NEWADDR);
    auto* header = d.header<ifaddrmsg>();
    header->ifa_family = static_cast<std::uint8_t>(family);
    header->ifa_prefixlen = static_cast<std::uint8_t>(prefix);
    header->ifa_index = 3;
    nlmsghdr* m = d.message();
    in_addr local{};
    inet_pton(AF_INET, "192.0.2.10", &local);
    in_addr remote{};
    inet_pton(AF_INET, "198.51.100.99", &remote);
    // A length of 3 copies just the first three bytes of the address, which makes the attribute
    // too short to be one.
    if (localLength)
        mnl_attr_put(m, IFA_LOCAL, static_cast<std::size_t>(localLength), &local);
    if (peer)
        mnl_attr_put(m, IFA_ADDRESS, sizeof remote, &remote);
    // This flag is 0x200 and does not fit the 8-bit ifa_flags field of the header, so it can be
    // read only from the 32-bit attribute.
    mnl_attr_put_u32(m, IFA_FLAGS, IFA_F_NOPREFIXROUTE);
    // In the struct's order: preferred 300, valid 600, created 100, updated 250. Four different
    // values show up a field read from the wrong place; 600 and 250 are the ones checked below.
    const ifa_cacheinfo cache{300, 600, 100, 250};
    if (cacheLength)
        mnl_attr_put(m, IFA_CACHEINFO, static_cast<std::size_t>(cacheLength), &cache);
    d.end();

    AddressReply reply;
    QCOMPARE(parseAddressDatagram(d.bytes(), kSeq, kPort, reply), status);
    // Nothing further to compare when the row expects a failure or names no address.
    if (address.isEmpty() || status == ReplyStatus::Failed)
        return;
    QCOMPARE(reply.addresses.size(), std::size_t{1});
    const AddressFacts& facts = reply.addresses[0];
    // The parser keeps the address in network byte order, which is what inet_ntop takes.
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &facts.address, text, sizeof text);
    QCOMPARE(QString::fromLatin1(text), address);
    QCOMPARE(facts.index, 3u);
    QCOMPARE(facts.prefixLength, std::uint8_t(prefix));
    QCOMPARE(facts.flags, std::uint32_t{IFA_F_NOPREFIXROUTE});
    QCOMPARE(facts.haveCacheInfo, cacheLength != 0);
    if (cacheLength) {
        QCOMPARE(facts.validLifetime, 600u);
        QCOMPARE(facts.updatedStamp, 250u);
    }
}

void NetlinkReplyTest::routeSelection_data()
{
    QTest::addColumn<int>("table");         // rtm_table; over 255 goes in RTA_TABLE
    QTest::addColumn<int>("destination");   // prefix length
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("gatewayLength"); // 0: none
    QTest::addColumn<ReplyStatus>("status");
    QTest::addColumn<bool>("kept");
    QTest::newRow("main default") << int(RT_TABLE_MAIN) << 0 << int(RTN_UNICAST) << 4 << ReplyStatus::More << true;
    QTest::newRow("local table") << int(RT_TABLE_LOCAL) << 0 << int(RTN_UNICAST) << 4 << ReplyStatus::More << false;
    // 1000 does not fit the 8-bit rtm_table, so its number has to be read from RTA_TABLE.
    QTest::newRow("table 1000") << 1000 << 0 << int(RTN_UNICAST) << 4 << ReplyStatus::More << false;
    QTest::newRow("not default") << int(RT_TABLE_MAIN) << 24 << int(RTN_UNICAST) << 4 << ReplyStatus::More << false;
    QTest::newRow("unreachable") << int(RT_TABLE_MAIN) << 0 << int(RTN_UNREACHABLE) << 4 << ReplyStatus::More << false;
    // Not kept here, as this list is for gateways, but such a route can still count as an exit:
    // see the gateway-less row in routeExits_data.
    QTest::newRow("no gateway") << int(RT_TABLE_MAIN) << 0 << int(RTN_UNICAST) << 0 << ReplyStatus::More << false;
    // Sixteen bytes is the size of an IPv6 address. In an IPv4 route it is damage, so the reply
    // fails instead of skipping the route.
    QTest::newRow("gateway of 16 bytes") << int(RT_TABLE_MAIN) << 0 << int(RTN_UNICAST) << 16 << ReplyStatus::Failed << false;
}

void NetlinkReplyTest::routeSelection()
{
    QFETCH(int, table);
    QFETCH(int, destination);
    QFETCH(int, type);
    QFETCH(int, gatewayLength);
    QFETCH(ReplyStatus, status);
    QFETCH(bool, kept);

    Datagram d;
    d.begin(RTM_NEWROUTE);
    auto* header = d.header<rtmsg>();
    header->rtm_family = AF_INET;
    header->rtm_dst_len = static_cast<std::uint8_t>(destination);
    // The header gets the placeholder RT_TABLE_COMPAT for large numbers; a plain cast would turn
    // 1000 into 232, the number of some other table.
    header->rtm_table = static_cast<std::uint8_t>(table > 255 ? int(RT_TABLE_COMPAT) : table);
    header->rtm_type = static_cast<std::uint8_t>(type);
    nlmsghdr* m = d.message();
    mnl_attr_put_u32(m, RTA_TABLE, static_cast<std::uint32_t>(table));
    mnl_attr_put_u32(m, RTA_OIF, 4);
    mnl_attr_put_u32(m, RTA_PRIORITY, 20);
    // Large enough for the 16-byte case; the bytes past the first four are zero, and gatewayLength
    // decides how many are sent.
    const std::uint8_t gateway[16] = {192, 0, 2, 1};
    if (gatewayLength)
        mnl_attr_put(m, RTA_GATEWAY, static_cast<std::size_t>(gatewayLength), gateway);
    d.end();

    RouteReply reply;
    QCOMPARE(parseRouteDatagram(d.bytes(), kSeq, kPort, reply), status);
    QCOMPARE(reply.defaults.size(), std::size_t{kept ? 1u : 0u});
    if (kept) {
        QCOMPARE(reply.defaults[0].outputIndex, 4u);
        QCOMPARE(reply.defaults[0].metric, 20u);
        QCOMPARE(reply.defaults[0].gateway, htonl(0xC0000201));
    }
}

// Which default routes say which link carries the traffic.
void NetlinkReplyTest::routeExits_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("destination");
    QTest::addColumn<int>("flags");       // rtm_flags, or the hops' flags with hops
    QTest::addColumn<int>("gatewayLength");
    QTest::addColumn<QList<int>>("hops"); // output links of RTA_MULTIPATH; empty: RTA_OIF 4
    QTest::addColumn<ReplyStatus>("status");
    QTest::addColumn<QList<int>>("exits");
    QTest::addColumn<int>("gateways");    // IPv4 gateways kept for the details
    using L = QList<int>;
    QTest::newRow("IPv4 via a gateway") << AF_INET << 0 << 0 << 4 << L{} << ReplyStatus::More << L{4} << 1;
    QTest::newRow("IPv4 on a device, no gateway") << AF_INET << 0 << 0 << 0 << L{} << ReplyStatus::More << L{4} << 0;
    // Covers half the address space but has prefix length 1, not 0, so it is no default route and
    // gives neither an exit nor a gateway.
    QTest::newRow("split route 0.0.0.0/1") << AF_INET << 1 << 0 << 0 << L{} << ReplyStatus::More << L{} << 0;
    QTest::newRow("IPv6 default") << AF_INET6 << 0 << 0 << 16 << L{} << ReplyStatus::More << L{4} << 0;
    QTest::newRow("IPv6 gateway of 4 bytes") << AF_INET6 << 0 << 0 << 4 << L{} << ReplyStatus::Failed << L{} << 0;
    // A route whose link has no carrier cannot take the traffic, so it gives no exit, yet its
    // gateway is still kept for the details.
    QTest::newRow("link without carrier") << AF_INET << 0 << int(RTNH_F_LINKDOWN) << 4 << L{} << ReplyStatus::More
                                          << L{} << 1;
    QTest::newRow("dead next hop") << AF_INET << 0 << int(RTNH_F_DEAD) << 4 << L{} << ReplyStatus::More << L{} << 1;
    QTest::newRow("two next hops") << AF_INET << 0 << 0 << 4 << L{5, 6} << ReplyStatus::More << L{5, 6} << 2;
    // The flag applies to hop 5 alone, so 6 stays as an exit while both gateways are kept.
    QTest::newRow("a next hop without carrier") << AF_INET << 0 << int(RTNH_F_LINKDOWN) << 4 << L{5, 6}
                                                << ReplyStatus::More << L{6} << 2;
}

void NetlinkReplyTest::routeExits()
{
    QFETCH(int, family);
    QFETCH(int, destination);
    QFETCH(int, flags);
    QFETCH(int, gatewayLength);
    QFETCH(QList<int>, hops);
    QFETCH(ReplyStatus, status);
    QFETCH(QList<int>, exits);
    QFETCH(int, gateways);

    Datagram d;
    d.begin(RTM_NEWROUTE);
    auto* header = d.header<rtmsg>();
    header->rtm_family = static_cast<std::uint8_t>(family);
    header->rtm_dst_len = static_cast<std::uint8_t>(destination);
    header->rtm_table = RT_TABLE_MAIN;
    header->rtm_type = RTN_UNICAST;
    // With several hops the flags belong to the hops, so the route's own field stays 0 and the
    // parser has to look at each hop.
    header->rtm_flags = hops.isEmpty() ? static_cast<unsigned>(flags) : 0;
    nlmsghdr* m = d.message();
    mnl_attr_put_u32(m, RTA_PRIORITY, 600);
    const std::uint8_t gateway[16] = {192, 0, 2, 1};
    if (hops.isEmpty()) {
        mnl_attr_put_u32(m, RTA_OIF, 4);
        if (gatewayLength)
            mnl_attr_put(m, RTA_GATEWAY, static_cast<std::size_t>(gatewayLength), gateway);
    } else {
        // The first hop carries the row's flags; each names a gateway.
        nlattr* nest = mnl_attr_nest_start(m, RTA_MULTIPATH);
        for (int i = 0; i < hops.size(); ++i) {
            // A next hop is not a netlink attribute, so it is laid out by hand: take the tail,
            // then lengthen the message by the aligned struct, so that the gateway put below lands
            // right behind it.
            auto* hop = static_cast<rtnexthop*>(mnl_nlmsg_get_payload_tail(m));
            m->nlmsg_len += RTNH_ALIGN(sizeof(rtnexthop));
            std::memset(hop, 0, sizeof *hop);
            hop->rtnh_ifindex = hops[i];
            hop->rtnh_flags = static_cast<unsigned char>(i == 0 ? flags : 0);
            mnl_attr_put(m, RTA_GATEWAY, static_cast<std::size_t>(gatewayLength), gateway);
            // Set last, because it covers the struct and its attributes: 8 bytes plus a gateway
            // attribute of 8 make 16. A parser steps from hop to hop by this length.
            hop->rtnh_len = static_cast<unsigned short>(
                reinterpret_cast<std::uint8_t*>(mnl_nlmsg_get_payload_tail(m)) - reinterpret_cast<std::uint8_t*>(hop));
        }
        mnl_attr_nest_end(m, nest);
    }
    d.end();

    RouteReply reply;
    QCOMPARE(parseRouteDatagram(d.bytes(), kSeq, kPort, reply), status);
    QList<int> got;
    // Also runs after a failure, where the rows expect no exits. The order counts: hops must come
    // out as they were put in.
    for (const DefaultExit& exit : reply.exits) {
        got << int(exit.outputIndex);
        QCOMPARE(int(exit.family), family);
        QCOMPARE(exit.metric, 600u);
    }
    QCOMPARE(got, exits);
    QCOMPARE(int(reply.defaults.size()), gateways);
}

// Link notifications: new, changed and removed links; anything else is refused.
void NetlinkReplyTest::linkNotifications()
{
    Datagram d;
    addLink(d, 3, "tun0");
    // Notifications answer no request, so sequence number and port are 0 instead of the values
    // addLink wrote.
    d.message()->nlmsg_seq = 0;
    d.message()->nlmsg_pid = 0;
    d.begin(RTM_DELLINK, 0, 0);
    d.message()->nlmsg_pid = 0;
    // A removal with just an index and a name, no MAC, MTU or counters, must be enough to be
    // accepted.
    d.header<ifinfomsg>()->ifi_index = 2;
    mnl_attr_put_strz(d.message(), IFLA_IFNAME, "wlan0");
    d.end();
    LinkNotifications reply;
    // More, because notifications come without a terminator.
    QCOMPARE(parseLinkNotificationDatagram(d.bytes(), reply), ReplyStatus::More);
    QCOMPARE(reply.changes.size(), std::size_t{2});
    QCOMPARE(reply.changes[0].removed, false);
    QCOMPARE(reply.changes[0].link.name, std::string("tun0"));
    QCOMPARE(reply.changes[1].removed, true);
    QCOMPARE(reply.changes[1].link.index, 2u);
    QCOMPARE(reply.changes[1].link.name, std::string("wlan0"));

    Datagram other;
    other.begin(RTM_NEWADDR, 0, 0);
    other.header<ifaddrmsg>()->ifa_index = 2;
    other.end();
    LinkNotifications refused;
    QCOMPARE(parseLinkNotificationDatagram(other.bytes(), refused), ReplyStatus::Failed);
}

// The counters-only answer for one link; what may be wrong with it.
enum class StatsFault { None, OtherLink, NoLink64, ShortLink64, LinkMessage, ShortHeader };

void NetlinkReplyTest::statsReplies_data()
{
    QTest::addColumn<StatsFault>("fault");
    QTest::addColumn<ReplyStatus>("status");
    QTest::newRow("sound") << StatsFault::None << ReplyStatus::More;
    QTest::newRow("another link's counters") << StatsFault::OtherLink << ReplyStatus::Failed;
    QTest::newRow("no 64-bit link counters") << StatsFault::NoLink64 << ReplyStatus::Failed;
    QTest::newRow("64-bit link counters too short") << StatsFault::ShortLink64 << ReplyStatus::Failed;
    // Only the message type differs from the sound row; the body is the same, so the parser has to
    // go by the type.
    QTest::newRow("a link message instead") << StatsFault::LinkMessage << ReplyStatus::Failed;
    QTest::newRow("payload shorter than if_stats_msg") << StatsFault::ShortHeader << ReplyStatus::Failed;
}

void NetlinkReplyTest::statsReplies()
{
    QFETCH(StatsFault, fault);
    QFETCH(ReplyStatus, status);
    Datagram d;
    // The answer for one link is no dump, so the multipart flag is left out and no terminator
    // follows.
    d.begin(fault == StatsFault::LinkMessage ? RTM_NEWLINK : RTM_NEWSTATS, 0);
    nlmsghdr* m = d.message();
    if (fault == StatsFault::ShortHeader) {
        // Eight bytes cannot hold an if_stats_msg, which takes 12: the filter mask would be
        // missing.
        mnl_nlmsg_put_extra_header(m, 8);
    } else {
        auto* header = d.header<if_stats_msg>();
        header->ifindex = fault == StatsFault::OtherLink ? 4 : 3;
        header->filter_mask = IFLA_STATS_FILTER_BIT(IFLA_STATS_LINK_64);
        rtnl_link_stats64 stats{};
        // Each counter gets a value of its own, so two fields swapped by the parser would be
        // noticed below.
        stats.rx_packets = 11;
        stats.tx_packets = 12;
        stats.rx_bytes = 0x1'0000'0005ULL;
        stats.tx_bytes = 0x2'0000'0007ULL;
        stats.rx_errors = 13;
        stats.tx_errors = 14;
        stats.rx_dropped = 15;
        stats.tx_dropped = 16;
        stats.multicast = 17;
        if (fault != StatsFault::NoLink64)
            mnl_attr_put(m, IFLA_STATS_LINK_64, fault == StatsFault::ShortLink64 ? 24 : sizeof stats, &stats);
        // Another block of the same answer, as a newer kernel may add: skipped.
        mnl_attr_put_u32(m, IFLA_STATS_MAX + 3, 1);
    }
    d.end();
    StatsReply reply;
    // Must be set before parsing: it says whose counters were asked for, and an answer carrying
    // index 4 is refused against it.
    reply.index = 3;
    QCOMPARE(parseStatsDatagram(d.bytes(), kSeq, kPort, reply), status);
    // Counters are present exactly when the answer was sound, so a failed parse cannot leave
    // half-read numbers behind.
    QCOMPARE(reply.counters.has_value(), status == ReplyStatus::More);
    if (!reply.counters)
        return;
    const LinkCounters& c = *reply.counters;
    QCOMPARE(c.rxPackets, 11u);
    QCOMPARE(c.txPackets, 12u);
    // Kept at the full 64 bits here, unlike the row built by makeIfRow, which holds just the low
    // half, 5.
    QCOMPARE(c.rxBytes, 0x1'0000'0005ULL);
    QCOMPARE(c.txBytes, 0x2'0000'0007ULL);
    QCOMPARE(c.rxErrors, 13u);
    QCOMPARE(c.txErrors, 14u);
    QCOMPARE(c.rxDropped, 15u);
    QCOMPARE(c.txDropped, 16u);
    QCOMPARE(c.multicast, 17u);
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(NetlinkReplyTest)
#include "tst_netlink_reply.moc"
