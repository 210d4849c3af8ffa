// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the adapter and interface queries that answers each call from
// a script the test writes: the answer, the size it reports and the bytes.
#pragma once

#include "netstat/ip_helper.h"
#include "netstat/records.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct ScriptedAnswer {
    std::uint32_t answer = netstat::NO_ERROR;
    std::uint32_t size = 0;           // written to the in-out size
    std::vector<std::uint8_t> bytes;  // written to the buffer when it fits the caller's size
};

struct ScriptedEntry {
    std::uint32_t answer = netstat::NO_ERROR;
    netstat::MIB_IFROW row{};  // copied whole over the caller's row on NO_ERROR
};

class ScriptedIpHelper : public netstat::IpHelper {
public:
    ScriptedIpHelper();
    ~ScriptedIpHelper() override;
    ScriptedIpHelper(const ScriptedIpHelper&) = delete;
    ScriptedIpHelper& operator=(const ScriptedIpHelper&) = delete;

    // Calls are answered in order; an unscripted call answers ERROR_GEN_FAILURE
    // and is counted in unscriptedCalls, so a test can assert there was none.
    std::deque<ScriptedAnswer> ifTableAnswers;
    std::deque<ScriptedAnswer> adaptersAnswers;
    // GetIfEntry answers by index; an unknown index answers ERROR_FILE_NOT_FOUND.
    std::map<std::uint32_t, ScriptedEntry> entries;

    int unscriptedCalls = 0;
    std::vector<std::uint32_t> ifTableSizesIn;
    std::vector<std::uint32_t> adaptersSizesIn;
    std::vector<std::uint32_t> entryIndices;

    std::uint32_t GetIfTable(std::uint8_t* buffer, std::uint32_t& size, bool sort) override;
    std::uint32_t GetIfEntry(netstat::MIB_IFROW& row) override;
    std::uint32_t GetAdaptersInfo(std::uint8_t* buffer, std::uint32_t& size) override;

    // The link-change notifier: an eventfd that announceLinkChange makes
    // readable and takeLinkChanges drains (answering whether it was readable).
    // With offersNotifier false the helper has none (descriptor -1).
    int linkChangeDescriptor() override;
    bool takeLinkChanges() override;
    void announceLinkChange();
    bool offersNotifier = true;
    int linkChangeTakes = 0;

    // Scripts the usual two-call exchange for a table or a chain.
    void scriptIfTable(const std::vector<netstat::MIB_IFROW>& rows);
    void scriptAdapters(const std::vector<netstat::IP_ADAPTER_INFO>& records);
    // Sets what GetIfEntry answers for row.dwIndex.
    void setEntry(const netstat::MIB_IFROW& row, std::uint32_t answer = netstat::NO_ERROR);

private:
    int changeFd_ = -1;
    std::uint32_t answerFrom(std::deque<ScriptedAnswer>& script, std::uint8_t* buffer,
                             std::uint32_t& size);
};

// Record builders. Texts are copied as bytes (UTF-8 source text).
netstat::MIB_IFROW makeRow(std::uint32_t index, const std::string& descr,
                           std::uint32_t inOctets = 0, std::uint32_t outOctets = 0);
netstat::IP_ADAPTER_INFO makeAdapter(const std::string& descr, const std::string& ip = "0.0.0.0",
                                     const std::string& mask = "0.0.0.0");
void setField(char* field, std::size_t size, const std::string& text);
template <std::size_t N>
void setField(char (&field)[N], const std::string& text)
{
    setField(field, N, text);
}

// A MIB_IFTABLE buffer: count, then the rows.
std::vector<std::uint8_t> ifTableBytes(const std::vector<netstat::MIB_IFROW>& rows);
// A chain buffer: records back to back, each Next the offset of the following one.
std::vector<std::uint8_t> adapterChainBytes(std::vector<netstat::IP_ADAPTER_INFO> records);

}  // namespace testsupport
