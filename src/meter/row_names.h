// SPDX-License-Identifier: GPL-3.0-or-later
// The interface rows' descriptions as text, each decoded once while its bytes
// stay the same: the row search compares every row's description every second.
#pragma once

#include "netstat/records.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <vector>

namespace meter {

class RowNames {
public:
    // ByteToStr of rows[i].bDescr, decoded again only when the field's bytes
    // differ from those it was decoded from. Throws netstat::Failure as
    // ByteToStr does; a field that failed is tried again the next time.
    const QString& name(const std::vector<netstat::MIB_IFROW>& rows, std::size_t i);

private:
    struct Kept {
        QByteArray bytes;  // the field up to its last non-NUL byte; the rest is NUL
        QString name;
        bool decoded = false;
    };
    std::vector<Kept> kept_;
};

}  // namespace meter
