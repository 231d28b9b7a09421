// The values a statement takes and gives besides numbers and texts.
//
//     stmt.set("FECHA", db::Date{2026, 12, 13});
//     db::Timestamp t = query.asTimestamp("FECHA_HORA");
//     if (query.columnKind(i) == db::ColumnKind::Text) ...   // a download keeps texts as texts
#pragma once

namespace velmora::db {

struct Date {
    int year = 0, month = 0, day = 0;
    bool operator==(const Date&) const = default;
};

struct Time {
    int hour = 0, minute = 0, second = 0;
    int fraction = 0;  // ten-thousandths of a second
    bool operator==(const Time&) const = default;
};

struct Timestamp {
    Date date;
    Time time;
    bool operator==(const Timestamp&) const = default;
};

// What a result column holds, for code that turns values into texts.
enum class ColumnKind { Integer, Decimal, Float, Date, Time, Timestamp, Text, Blob, Boolean };

}  // namespace velmora::db
