// SPDX-License-Identifier: GPL-3.0-or-later
#include "scripted_ip_helper.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace testsupport {

using namespace netstat;

// Non-blocking, so that takeLinkChanges() with nothing announced returns false instead of hanging.
// If eventfd fails, the descriptor is -1 and the other methods skip it.
ScriptedIpHelper::ScriptedIpHelper() : changeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ScriptedIpHelper::~ScriptedIpHelper()
{
    if (changeFd_ >= 0)
        ::close(changeFd_);
}

// The helper keeps ownership of the descriptor and closes it in its destructor.
int ScriptedIpHelper::linkChangeDescriptor() { return offersNotifier ? changeFd_ : -1; }

bool ScriptedIpHelper::takeLinkChanges()
{
    ++linkChangeTakes;
    eventfd_t count = 0;
    // Reading resets the counter, so several announcements merge: three calls of
    // announceLinkChange() give one true, and the next take gives false.
    return changeFd_ >= 0 && ::eventfd_read(changeFd_, &count) == 0 && count > 0;
}

void ScriptedIpHelper::announceLinkChange()
{
    if (changeFd_ >= 0)
        ::eventfd_write(changeFd_, 1);
}

// Plays the front answer of a script and removes it, so answers come in the order they were
// queued. An empty script leaves buffer and size alone and is counted, which lets a test notice
// calls it did not plan for.
std::uint32_t ScriptedIpHelper::answerFrom(std::deque<ScriptedAnswer>& script, std::uint8_t* buffer,
                                           std::uint32_t& size)
{
    if (script.empty()) {
        ++unscriptedCalls;
        return ERROR_GEN_FAILURE;
    }
    ScriptedAnswer next = std::move(script.front());
    script.pop_front();
    // Bytes that do not fit the caller's buffer are not copied, while size and answer still come
    // from the script.
    if (!next.bytes.empty() && next.bytes.size() <= size)
        std::memcpy(buffer, next.bytes.data(), next.bytes.size());
    size = next.size;
    return next.answer;
}

std::uint32_t ScriptedIpHelper::GetIfTable(std::uint8_t* buffer, std::uint32_t& size, bool)
{
    // Recorded before answerFrom() overwrites size with the scripted one.
    ifTableSizesIn.push_back(size);
    return answerFrom(ifTableAnswers, buffer, size);
}

std::uint32_t ScriptedIpHelper::GetAdaptersInfo(std::uint8_t* buffer, std::uint32_t& size)
{
    adaptersSizesIn.push_back(size);
    return answerFrom(adaptersAnswers, buffer, size);
}

// Unlike the two queues, entries are looked up by the index in row and not used up, so one
// setEntry() serves repeated queries until it is replaced.
std::uint32_t ScriptedIpHelper::GetIfEntry(MIB_IFROW& row)
{
    entryIndices.push_back(row.dwIndex);
    const auto it = entries.find(row.dwIndex);
    if (it == entries.end())
        return ERROR_FILE_NOT_FOUND;
    // On any other answer the caller's row stays untouched.
    if (it->second.answer == NO_ERROR)
        row = it->second.row;
    return it->second.answer;
}

// Queues the two answers of the usual size-then-fill exchange: the first call learns the size
// needed, the second gets the bytes. One call here therefore serves exactly two GetIfTable()
// calls.
void ScriptedIpHelper::scriptIfTable(const std::vector<MIB_IFROW>& rows)
{
    std::vector<std::uint8_t> bytes = ifTableBytes(rows);
    const auto size = static_cast<std::uint32_t>(bytes.size());
    ifTableAnswers.push_back({ERROR_INSUFFICIENT_BUFFER, size, {}});
    ifTableAnswers.push_back({NO_ERROR, size, std::move(bytes)});
}

void ScriptedIpHelper::scriptAdapters(const std::vector<IP_ADAPTER_INFO>& records)
{
    std::vector<std::uint8_t> bytes = adapterChainBytes(records);
    const auto size = static_cast<std::uint32_t>(bytes.size());
    // The same two steps as for the interface table, but this query reports a short buffer with a
    // different code.
    adaptersAnswers.push_back({ERROR_BUFFER_OVERFLOW, size, {}});
    adaptersAnswers.push_back({NO_ERROR, size, std::move(bytes)});
}

void ScriptedIpHelper::setEntry(const MIB_IFROW& row, std::uint32_t answer)
{
    entries[row.dwIndex] = ScriptedEntry{answer, row};
}

// Fills the rest of the field with zeros. Text as long as the field or longer leaves no
// terminator: size 4 with "abcdef" stores "abcd".
void setField(char* field, std::size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

MIB_IFROW makeRow(std::uint32_t index, const std::string& descr, std::uint32_t inOctets,
                  std::uint32_t outOctets)
{
    MIB_IFROW row{};
    row.dwIndex = index;
    row.dwType = IF_TYPE_ETHERNET_CSMACD;
    row.dwInOctets = inOctets;
    row.dwOutOctets = outOctets;
    setField(row.bDescr, descr);
    // Capped like the copy itself, so the length never exceeds what bDescr holds.
    row.dwDescrLen = static_cast<std::uint32_t>(std::min(descr.size(), sizeof row.bDescr));
    return row;
}

IP_ADAPTER_INFO makeAdapter(const std::string& descr, const std::string& ip, const std::string& mask)
{
    IP_ADAPTER_INFO info{};
    setField(info.AdapterName, descr);
    setField(info.Description, descr);
    setField(info.IpAddressList.IpAddress.String, ip);
    setField(info.IpAddressList.IpMask.String, mask);
    return info;
}

// Lays out the row count, then the rows from MIB_IFTABLE_ROWS_OFFSET on. Without rows the buffer
// still holds the header, with count 0.
std::vector<std::uint8_t> ifTableBytes(const std::vector<MIB_IFROW>& rows)
{
    std::vector<std::uint8_t> bytes(MIB_IFTABLE_ROWS_OFFSET + rows.size() * sizeof(MIB_IFROW));
    const auto count = static_cast<std::uint32_t>(rows.size());
    std::memcpy(bytes.data(), &count, sizeof count);
    if (!rows.empty())
        std::memcpy(bytes.data() + MIB_IFTABLE_ROWS_OFFSET, rows.data(), rows.size() * sizeof(MIB_IFROW));
    return bytes;
}

std::vector<std::uint8_t> adapterChainBytes(std::vector<IP_ADAPTER_INFO> records)
{
    // An empty list still yields one zeroed record, so the scripted size is never 0.
    std::vector<std::uint8_t> bytes(std::max<std::size_t>(records.size(), 1) * sizeof(IP_ADAPTER_INFO));
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Next holds a byte offset from the start of the buffer, not a pointer, so the chain
        // survives copying. Three records get one record size, two record sizes and 0, which ends
        // the chain.
        records[i].Next = i + 1 < records.size()
                              ? static_cast<std::uint32_t>((i + 1) * sizeof(IP_ADAPTER_INFO))
                              : 0;
        std::memcpy(bytes.data() + i * sizeof(IP_ADAPTER_INFO), &records[i], sizeof(IP_ADAPTER_INFO));
    }
    return bytes;
}

}  // namespace testsupport
