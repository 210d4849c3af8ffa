// SPDX-License-Identifier: GPL-3.0-or-later
// GetAdaptInfo's chain walk over arbitrary result buffers: every link is
// checked before it is followed, and the list always matches the records.
#include "adapter_list_model.h"
#include "netstat/adapter_list.h"
#include "netstat/failure.h"
#include "netstat/ip_helper.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Answers the usual two calls: first the needed size, then the input itself.
class BufferIpHelper : public netstat::IpHelper {
public:
    // Keeps a pointer to the input, not a copy, so the data must outlive this object.
    BufferIpHelper(const std::uint8_t* data, std::size_t size) : data_(data), size_(static_cast<std::uint32_t>(size)) {}

    std::uint32_t GetIfTable(std::uint8_t*, std::uint32_t&, bool) override { return netstat::ERROR_NOT_SUPPORTED; }
    std::uint32_t GetIfEntry(netstat::MIB_IFROW&) override { return netstat::ERROR_NOT_SUPPORTED; }
    std::uint32_t GetAdaptersInfo(std::uint8_t* buffer, std::uint32_t& size) override
    {
        // The first call reports overflow even when the buffer is large enough, so the caller has
        // to go through its resize path. A later call with too small a buffer gets the same answer
        // and the needed size.
        if (calls_++ == 0 || size < size_) {
            size = size_;
            return netstat::ERROR_BUFFER_OVERFLOW;
        }
        // An empty input may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (size_ > 0)
            std::memcpy(buffer, data_, size_);
        size = size_;
        return netstat::NO_ERROR;
    }

private:
    const std::uint8_t* data_;
    std::uint32_t size_;
    int calls_ = 0;
};

// Aborting makes the fuzzer record the input as a crash.
[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "adapter_chain: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    BufferIpHelper ipHelper(data, size);
    std::vector<netstat::IP_ADAPTER_INFO> adaptInfo;
    testsupport::AdapterListModel list;
    // A known starting text shows whether a failed load touched the name.
    QString ifName = QStringLiteral("before");
    bool failed = false;
    try {
        netstat::GetAdaptInfo(ipHelper, adaptInfo, list, ifName);
    } catch (const netstat::Failure&) {
        failed = true;
    }

    // At least one record must exist even after a failure. The list may hold fewer entries than
    // there are records, but not more.
    if (adaptInfo.empty() || std::size_t(list.entries.size()) > adaptInfo.size())
        broken("more list entries than records");
    // A failed load may leave entries behind, but no selection. A complete load of three records
    // must give three entries, with entry 0 selected and its text in ifName.
    if (failed) {
        if (list.selected != -1 || ifName != QStringLiteral("before"))
            broken("a failed load selected an entry or changed ifName");
    } else if (std::size_t(list.entries.size()) != adaptInfo.size() || list.selected != 0
               || ifName != list.entries.value(0)) {
        broken("a complete load does not match its records");
    }
    return 0;
}
