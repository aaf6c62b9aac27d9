#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Window names shared by the store, the window session and the save flow.
namespace WindowNames {
inline const QString untitledPrefix = QStringLiteral("Untitled Window ");
inline const QString savedWindowPrefix = QStringLiteral("Saved Window ");
// The untitled prefix of an older version; such names are renamed at launch.
inline const QString legacyUntitledPrefix = QStringLiteral("New window ");

inline QString untitledName(qint64 n)
{
    return untitledPrefix + QString::number(n);
}
} // namespace WindowNames

// base + " (Duplicate " + n + ")". The base is used unchanged, so a base that already carries
// such a suffix gets a second one.
QString duplicateWindowName(const QString &base, qint64 n);

// The positive number that follows the prefix in the name: the prefix must match exactly
// (case-sensitive) and be followed only by decimal digits (leading zeros allowed) whose value
// fits a signed 64-bit integer and is not zero. None otherwise.
std::optional<qint64> numericNameSuffix(QStringView name, QStringView prefix);
