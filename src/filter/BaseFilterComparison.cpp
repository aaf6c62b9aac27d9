#include "filter/BaseFilterComparison.h"

#include <QSet>

bool sameFilterValues(const FieldConfig &a, const FieldConfig &b)
{
    FieldConfig left = a;
    FieldConfig right = b;
    left.logLevelsCompact = right.logLevelsCompact;
    left.messageTypes.clear();
    right.messageTypes.clear();
    if (left != right)
        return false;
    const QSet<LogLevel> leftLevels(a.messageTypes.cbegin(), a.messageTypes.cend());
    const QSet<LogLevel> rightLevels(b.messageTypes.cbegin(), b.messageTypes.cend());
    return leftLevels == rightLevels;
}
