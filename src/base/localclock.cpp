/*
 * Gives the local time from a replaceable source, or the system clock while none is set, and
 * writes dates and times in the system's formats with any time zone letters taken out of the time
 * format.
 */
#include "localclock.h"

#include <QLocale>
#include <QRegularExpression>

namespace {
std::function<QDateTime()>& source() {
    static std::function<QDateTime()> now;
    return now;
}
}  // namespace

QDateTime LocalNow() {
    return source() ? source()() : QDateTime::currentDateTime();
}

void SetLocalClock(std::function<QDateTime()> now) {
    source() = std::move(now);
}

namespace {
// The system's long time format without a time zone (the card keeps local
// time and no zone).
QString longTimeFormat() {
    QString f = QLocale::system().timeFormat(QLocale::LongFormat);
    // Removes each run of t letters and the spaces around it: "HH:mm:ss t" becomes "HH:mm:ss "
    // and, once trimmed, "HH:mm:ss".
    static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*"));
    f.replace(zone, QStringLiteral(" "));
    return f.trimmed();
}
}  // namespace

QString DateTimeText(const QDateTime& when, bool dropMidnight) {
    if (!when.isValid()) return {};
    const QLocale system = QLocale::system();
    const QString date = system.toString(when.date(), QLocale::ShortFormat);
    if (dropMidnight && when.time() == QTime(0, 0)) return date;
    return date + QLatin1Char(' ') + system.toString(when.time(), longTimeFormat());
}

