// SPDX-License-Identifier: GPL-3.0-or-later
// GetIfTableInfo: the dialog's copy of the interface table, ifRows().
#pragma once

#include "ip_helper.h"
#include "records.h"

#include <vector>

namespace netstat {

// Loads the interface table (sorted by index) into ifRows. A load that the
// platform refuses, or that finds no rows, leaves ifRows exactly as it was; a
// good load replaces it whole. Throws Failure(NoBuffer) when the first call
// refused without reporting a size, and Failure(OutOfBounds) when the reported
// rows do not fit the buffer the platform filled; ifRows is unchanged then too.
void GetIfTableInfo(IpHelper& ipHelper, std::vector<MIB_IFROW>& ifRows);

}  // namespace netstat
