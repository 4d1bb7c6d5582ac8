#pragma once
// A report that cannot be produced or written: a field the report names that its data does not
// have, a page whose fixed bands leave no room for content, a PDF file that cannot be written, no
// printer. The message is meant for the user. Thrown by the layout and the renderers; callers let
// it reach the application's exception hook.
#include <stdexcept>

#include <QString>

namespace zavra::report {

class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace zavra::report
