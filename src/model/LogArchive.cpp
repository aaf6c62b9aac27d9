/*
 * Supplies the ordering, equality and text rules behind archive paging. Cursors are ordered by
 * time and then by entry ID, anchors are equal when the part their kind uses is equal, and a
 * lane's filters are merged into one predicate. Optional texts go through one trimming helper, so
 * a blank filter counts as absent.
 */
#include "model/LogArchive.h"

#include <QStringList>

namespace {

// Maps a UTF-16 code unit so that code-unit order equals scalar order: surrogates (which encode
// U+10000 and above) move above U+E000..U+FFFF.
char32_t scalarOrderKey(char16_t unit)
{
    // The two ranges swap places without overlapping: 0xE000..0xFFFF drop to 0xD800..0xF7FF, and
    // surrogates rise to 0xF800..0xFFFF.
    if (unit >= 0xE000)
        return char32_t(unit) - 0x800;
    if (unit >= 0xD800)
        return char32_t(unit) + 0x2000;
    return unit;
}

} // namespace

std::strong_ordering compareByScalarValues(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x != y)
            return scalarOrderKey(x) <=> scalarOrderKey(y);
    }
    // With no difference in the shared part, the shorter text comes first.
    return a.size() <=> b.size();
}

std::strong_ordering LogArchiveCursor::operator<=>(const LogArchiveCursor &other) const
{
    if (auto c = timestamp <=> other.timestamp; c != 0)
        return c;
    return compareByScalarValues(eventID, other.eventID);
}

const QString &LogArchiveCursor::maxEventIDSentinel()
{
    static const QString sentinel = QString::fromUcs4(U"\U0010FFFF", 1);
    return sentinel;
}

// Ignores the payload the kind does not use, so two End anchors are equal.
bool LogArchiveAnchor::operator==(const LogArchiveAnchor &other) const
{
    if (anchorKind != other.anchorKind)
        return false;
    switch (anchorKind) {
    case Kind::Around:
        return anchorDate == other.anchorDate;
    case Kind::Before:
    case Kind::After:
        return anchorCursor == other.anchorCursor;
    case Kind::End:
        return true;
    }
    return false;
}

QString LogArchiveQuery::combinedPredicate(const std::optional<QString> &basePredicate,
    bool baseUsesGlobalLogStream, const QString &lanePredicate,
    const std::optional<QString> &searchPredicate)
{
    static const QString truePredicate = QStringLiteral("TRUEPREDICATE");
    static const QString falsePredicate = QStringLiteral("FALSEPREDICATE");

    const QString lane = lanePredicate.trimmed();
    // Tested before the other parts, since nothing ANDed with it could match.
    if (lane == falsePredicate)
        return falsePredicate;

    QStringList parts;
    if (!baseUsesGlobalLogStream) {
        if (const auto base = trimmedNonEmpty(basePredicate); base && *base != truePredicate)
            parts << QLatin1Char('(') + *base + QLatin1Char(')');
    }
    if (!lane.isEmpty() && lane != truePredicate)
        parts << QLatin1Char('(') + lane + QLatin1Char(')');
    // Base "a == 1", lane "TRUEPREDICATE" and search "b == 2" give "(a == 1) AND (b == 2)". The
    // parentheses keep an OR inside one part from reaching into the next.
    if (const auto search = trimmedNonEmpty(searchPredicate))
        parts << QLatin1Char('(') + *search + QLatin1Char(')');
    return parts.isEmpty() ? truePredicate : parts.join(QStringLiteral(" AND "));
}

QString LogArchiveError::description() const
{
    switch (errorKind) {
    case Kind::MissingArchive:
        return QStringLiteral("The log archive could not be found.");
    case Kind::QueryFailed:
        return errorMessage.isEmpty() ? QStringLiteral("Log archive query failed.") : errorMessage;
    }
    return {};
}

std::optional<QString> trimmedNonEmpty(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> lastEventID(const QList<LogEventPtr> &events, LogArchiveTime moment)
{
    // Scanning from the end makes the first hit the latest match, which relies on time order. Null
    // entries are skipped.
    for (auto it = events.crbegin(); it != events.crend(); ++it) {
        if (*it && (*it)->timestamp <= moment)
            return (*it)->id;
    }
    // Reached when no entry is early enough; a null first entry also gives nothing.
    if (events.isEmpty() || !events.front())
        return std::nullopt;
    return events.front()->id;
}
