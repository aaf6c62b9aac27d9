/*
 * Builds numbered window names and reads the number back from them.
 */
#include "storage/WindowNames.h"

#include <limits>

QString duplicateWindowName(const QString &base, qint64 n)
{
    return base + QStringLiteral(" (Duplicate ") + QString::number(n) + u')';
}

std::optional<qint64> numericNameSuffix(QStringView name, QStringView prefix)
{
    if (!name.startsWith(prefix, Qt::CaseSensitive))
        return std::nullopt;
    const QStringView rest = name.mid(prefix.size());
    if (rest.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : rest) {
        // Only ASCII digits: other Unicode digits are not decimal digits of a window number.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tests before multiplying, so the value cannot overflow. After 922337203685477580 a 7 is
        // accepted and gives the largest qint64; with an 8 the limit drops to 922337203685477579
        // and the name is refused.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    if (value == 0)
        return std::nullopt;
    return value;
}
