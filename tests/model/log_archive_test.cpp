/*
 * Checks the values that describe a query on a log archive: the predicate joined from base, lane
 * and search, the cursor that orders events, the anchors that say where to read, and the errors. A
 * cursor orders by time and then by event id, and it is the payload of the before and after
 * anchors, while around holds a time and end holds nothing. A query bundles predicate, level,
 * anchor and limit and compares by value. The tests work on values alone and run no query.
 */
#include "model/LogArchive.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Lets the tests write times as literals such as 5us. Small numbers are enough, because just order
// and equality are examined.
LogArchiveTime at(std::chrono::microseconds us)
{
    return LogArchiveTime(us);
}

LogArchiveCursor cursor(std::chrono::microseconds us, const QString &id)
{
    return {at(us), id};
}

} // namespace

// Parts are trimmed and joined in the order base, lane, search. Blank and TRUEPREDICATE parts drop
// out, and if none is left the result is TRUEPREDICATE. Each remaining part gets parentheses, even
// a single one, so that an OR inside it cannot mix with the joining AND.
TEST(LogArchiveQuery, CombinedPredicate)
{
    struct Case {
        const char *name;
        // Both no value and blank text mean that there is no base predicate; the table has a case
        // for each.
        std::optional<QString> base;
        bool global;
        QString lane;
        std::optional<QString> search;
        QString expected;
    };
    // Only a false lane replaces the whole result; a false base is kept as an ordinary part. The
    // constants are recognised after trimming but in exact case, so "  FALSEPREDICATE \n" cuts
    // everything short while "falsepredicate" is passed on in parentheses. The global flag drops
    // the base and leaves the lane in place.
    const Case cases[] = {
        {"false lane wins over everything", QStringLiteral("subsystem == \"a\""), false,
            QStringLiteral("  FALSEPREDICATE \n"), QStringLiteral("eventMessage CONTAINS \"x\""),
            QStringLiteral("FALSEPREDICATE")},
        {"nothing narrows", std::nullopt, false, QStringLiteral("TRUEPREDICATE"),
            QStringLiteral("  "), QStringLiteral("TRUEPREDICATE")},
        {"blank base and empty lane", QStringLiteral(" \n "), false, QString(), std::nullopt,
            QStringLiteral("TRUEPREDICATE")},
        {"base first in parentheses", QStringLiteral(" subsystem == \"a\" "), false,
            QStringLiteral("messageType == 16"), std::nullopt,
            QStringLiteral("(subsystem == \"a\") AND (messageType == 16)")},
        {"global stream drops the base", QStringLiteral("subsystem == \"a\""), true,
            QStringLiteral("messageType == 16"), std::nullopt,
            QStringLiteral("(messageType == 16)")},
        {"true base is left out", QStringLiteral("TRUEPREDICATE"), false,
            QStringLiteral("processID == 1"), std::nullopt, QStringLiteral("(processID == 1)")},
        {"false base is a part", QStringLiteral("FALSEPREDICATE"), false,
            QStringLiteral("TRUEPREDICATE"), std::nullopt, QStringLiteral("(FALSEPREDICATE)")},
        {"comparisons are case-sensitive", std::nullopt, false, QStringLiteral("truepredicate"),
            std::nullopt, QStringLiteral("(truepredicate)")},
        {"lower-case false lane is a part", std::nullopt, false, QStringLiteral("falsepredicate"),
            std::nullopt, QStringLiteral("(falsepredicate)")},
        {"search predicate only, trimmed, in parentheses", std::nullopt, false, QString(),
            QStringLiteral("  eventMessage CONTAINS[cd] \"time out\" "),
            QStringLiteral("(eventMessage CONTAINS[cd] \"time out\")")},
        {"blank search predicate is left out", std::nullopt, false,
            QStringLiteral("processID == 2"), QStringLiteral(" \n "),
            QStringLiteral("(processID == 2)")},
        {"all three parts", QStringLiteral("category == \"x\""), false,
            QStringLiteral("processID == 2"), QStringLiteral("eventMessage CONTAINS[cd] \"boot\""),
            QStringLiteral("(category == \"x\") AND (processID == 2) AND (eventMessage "
                           "CONTAINS[cd] \"boot\")")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(
            LogArchiveQuery::combinedPredicate(c.base, c.global, c.lane, c.search), c.expected)
            << c.name;
    }
}

// Events of the same microsecond are told apart by id, compared by Unicode scalar value. The
// sentinel is an id that sorts after the others, so a cursor with it marks the end of its
// microsecond.
TEST(LogArchiveCursor, OrdersByTimeThenScalarID)
{
    const QString &sentinel = LogArchiveCursor::maxEventIDSentinel();
    // These four bytes are U+10FFFF, the highest scalar value. An ASSERT, because the comparisons
    // below mean little with another sentinel.
    ASSERT_EQ(sentinel.toUtf8(), QByteArray("\xF4\x8F\xBF\xBF"));
    // Compares addresses: repeated calls must return a reference to one and the same string.
    EXPECT_EQ(&sentinel, &LogArchiveCursor::maxEventIDSentinel());

    // Time decides first, even though the ids alone would sort the other way round. The third line
    // below shows that a prefix sorts before the longer id.
    EXPECT_LT(cursor(5us, QStringLiteral("b")), cursor(6us, QStringLiteral("a")));
    EXPECT_LT(cursor(5us, QStringLiteral("a")), cursor(5us, QStringLiteral("b")));
    EXPECT_LT(cursor(5us, QStringLiteral("a")), cursor(5us, QStringLiteral("ab")));
    EXPECT_EQ(cursor(5us, QStringLiteral("a")), cursor(5us, QStringLiteral("a")));
    EXPECT_NE(cursor(5us, QStringLiteral("a")), cursor(6us, QStringLiteral("a")));

    // IDs that UTF-16 order would misplace: U+FFFF and U+E000 sort below the supplementary
    // planes by scalar value.
    const QStringList ids = {QStringLiteral("0-1"), QStringLiteral("FFFF-9"),
        QString(QChar(0xE000)), QString(QChar(0xFFFF)) + QStringLiteral("x"),
        QString::fromUcs4(U"\U0001F600", 1), QString::fromUcs4(U"\U0010FFFE", 1)};
    for (const QString &id : ids) {
        // In UTF-16 the sentinel starts with the surrogate 0xDBFF, which is below 0xE000 and
        // 0xFFFF. A plain QString comparison would therefore put it before two of these ids and
        // fail here.
        EXPECT_LT(cursor(5us, id), cursor(5us, sentinel)) << id.toStdString();
        EXPECT_LT(cursor(5us, sentinel), cursor(6us, id)) << id.toStdString();
        EXPECT_GT(cursor(5us, id), cursor(4us, sentinel)) << id.toStdString();
    }
    // The tightest spot: these two scalars are neighbours, but in UTF-16 the second starts with
    // 0xD800 and would sort first.
    EXPECT_LT(
        cursor(1us, QString(QChar(0xFFFF))), cursor(1us, QString::fromUcs4(U"\U00010000", 1)));
}

// Two anchors are equal if they are of the same case and hold equal payloads. The same cursor in
// before and after must differ, since the direction is part of the meaning.
TEST(LogArchiveAnchor, EqualityByCaseAndPayload)
{
    const auto c = cursor(5us, QStringLiteral("a"));
    EXPECT_EQ(LogArchiveAnchor::before(c), LogArchiveAnchor::before(c));
    EXPECT_NE(LogArchiveAnchor::before(c), LogArchiveAnchor::after(c));
    EXPECT_NE(
        LogArchiveAnchor::after(c), LogArchiveAnchor::after(cursor(5us, QStringLiteral("b"))));
    EXPECT_EQ(LogArchiveAnchor::around(at(3us)), LogArchiveAnchor::around(at(3us)));
    EXPECT_NE(LogArchiveAnchor::around(at(3us)), LogArchiveAnchor::around(at(4us)));
    EXPECT_EQ(LogArchiveAnchor::end(), LogArchiveAnchor::end());
    // End has no time of its own, so it must not be mistaken for an anchor around the default
    // time.
    EXPECT_NE(LogArchiveAnchor::end(), LogArchiveAnchor::around(LogArchiveTime{}));

    const LogArchiveQuery q{
        QStringLiteral("TRUEPREDICATE"), LogStreamLevel::Info, LogArchiveAnchor::end(), 500};
    // Copies the query and changes a single field, so the inequality can come from the limit
    // alone.
    LogArchiveQuery other = q;
    EXPECT_EQ(q, other);
    other.limit = 501;
    EXPECT_NE(q, other);
}

// A failed query shows its own text unchanged and falls back to a general sentence if that text is
// empty.
TEST(LogArchiveError, Descriptions)
{
    EXPECT_EQ(LogArchiveError::queryFailed(QString()).description(), "Log archive query failed.");
    EXPECT_EQ(LogArchiveError::queryFailed(QStringLiteral("log: bad predicate")).description(),
        "log: bad predicate");
    EXPECT_EQ(
        LogArchiveError::missingArchive().description(), "The log archive could not be found.");
    EXPECT_EQ(LogArchiveError::missingArchive(), LogArchiveError::missingArchive());
    EXPECT_NE(LogArchiveError::queryFailed(QStringLiteral("a")),
        LogArchiveError::queryFailed(QStringLiteral("b")));
    // Equality looks at the kind of error too, so an empty text does not make a failed query equal
    // to a missing archive.
    EXPECT_NE(LogArchiveError::queryFailed(QString()), LogArchiveError::missingArchive());
}

// Blank text and no value both come back as no value, so callers have one condition to test.
// Spaces inside the text stay.
TEST(LogArchiveHelpers, TrimmedNonEmptyAndLevels)
{
    EXPECT_EQ(trimmedNonEmpty(std::nullopt), std::nullopt);
    EXPECT_EQ(trimmedNonEmpty(QStringLiteral(" \n\t")), std::nullopt);
    EXPECT_EQ(trimmedNonEmpty(QStringLiteral("\n a b \r\n")), QStringLiteral("a b"));
    // A level added to the list without a matching raw value in both directions fails here.
    for (LogStreamLevel level : allLogStreamLevels)
        EXPECT_EQ(logStreamLevelFromRawValue(rawValue(level)), level);
    EXPECT_EQ(rawValue(LogStreamLevel::Default), "default");
    // Names are matched in exact case, so "Info" is not accepted for the info level.
    EXPECT_EQ(logStreamLevelFromRawValue(u"Info"), std::nullopt);
}
