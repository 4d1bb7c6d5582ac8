#pragma once
// A group of consecutive rows sharing the value of a key field, with an optional header printed
// before its first row and an optional footer after its last one (where its sums are printed; they
// start again with every group). A value type owned by its Report; groups nest in the order added.
#include "platform/report/Band.h"

#include <QString>

#include <optional>

namespace zavra::report {

struct Group {
    QString keyField;
    bool newPage = false;               // each group starts on a page of its own
    bool repeatHeaderOnNewPage = false; // reprint the header when the group runs over a page
    std::optional<Band> header;
    std::optional<Band> footer;

    Group() = default;
    explicit Group(const QString& key) : keyField(key) {}
};

} // namespace zavra::report
