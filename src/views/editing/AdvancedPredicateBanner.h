#pragma once

#include <QString>
#include <QStringView>

// The status line under a raw predicate: nothing, "Valid predicate", the invalid report (only
// once revealed by a save attempt) or a warning that the predicate can never match.
struct AdvancedPredicateBanner {
    enum class Kind { none, valid, invalid, neverMatches };

    Kind kind = Kind::none;
    QString text; // neverMatches only

    bool operator==(const AdvancedPredicateBanner &) const = default;

    static AdvancedPredicateBanner none() { return {}; }
    static AdvancedPredicateBanner valid() { return {Kind::valid, {}}; }
    static AdvancedPredicateBanner invalid() { return {Kind::invalid, {}}; }
    static AdvancedPredicateBanner neverMatches(QString text)
    {
        return {Kind::neverMatches, std::move(text)};
    }

    // The status of `text`; an invalid text shows only while `reveal` holds.
    static AdvancedPredicateBanner evaluate(QStringView text, bool reveal);
};
