/*
 * Turns a row value into the text a report prints. Null gives empty text. Floating values, dates
 * and date-times go through the shared format helpers, whole numbers and other types use
 * QVariant's own conversion, and bytes and images print as nothing.
 */
#include "platform/report/DataSource.h"

#include "platform/core/Formats.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace zavra::report {

QString DataSource::textOf(const QVariant& value) {
    if (value.isNull()) return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return floatToText(value.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return value.toString();
    case QMetaType::QDate:
        return dateToText(value.toDate());
    case QMetaType::QDateTime:
        return dateTimeToText(value.toDateTime());
    case QMetaType::QTime:
        // A time is always printed in 24-hour form with seconds, for example 14:05:09.
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QByteArray:
    case QMetaType::QImage:
        return {};
    default:
        return value.toString();
    }
}

} // namespace zavra::report
