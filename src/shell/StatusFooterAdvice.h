#pragma once

#include <QString>

#include <optional>

class QRandomGenerator;

// One line of advice for the windows' status footers: an available update with its version, or
// one of five usage tips.
struct StatusFooterAdvice {
    enum class Kind {
        updateAvailable,
        dragDividers,
        followMode,
        lanePillsVisibility,
        detailsPanel,
        saveWindowLayout,
    };

    Kind kind = Kind::dragDividers;
    // Only meaningful for `updateAvailable`; empty for the tips so that equality ignores it.
    QString version;

    static StatusFooterAdvice updateAvailable(QString version)
    {
        return {Kind::updateAvailable, std::move(version)};
    }
    static StatusFooterAdvice tip(Kind kind) { return {kind, {}}; }

    // The tips in the order in which a random index picks them.
    static constexpr Kind tips[] = {Kind::dragDividers, Kind::followMode, Kind::lanePillsVisibility,
        Kind::detailsPanel, Kind::saveWindowLayout};

    // An update notice for the deferred version when, trimmed, it is not empty, automatic
    // downloads are off and `roll` (uniform in [0, 1)) is below 0.8; otherwise a tip drawn
    // uniformly from `random`, independently of `roll`.
    static StatusFooterAdvice choose(const std::optional<QString> &deferredVersion,
        bool automaticDownloads, double roll, QRandomGenerator &random);

    // The line as one plain string, as it is measured; the follow-mode glyph is left out (its
    // place is kept by two spaces).
    QString plainText() const;

    bool operator==(const StatusFooterAdvice &) const = default;
};

QString toString(StatusFooterAdvice::Kind kind);
