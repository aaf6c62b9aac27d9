/*
 * Picks the line of advice for a footer and turns it into text. The caller supplies the roll and
 * the random generator, so a given roll and generator state lead to the same choice. An update
 * notice is tried first, and every case that fails its conditions falls through to a random tip.
 */
#include "shell/StatusFooterAdvice.h"

#include <QRandomGenerator>

namespace {
// The comparison is strict: a roll of 0.79 shows the notice, a roll of 0.8 gives a tip.
constexpr double updateNoticeShare = 0.8;
}

StatusFooterAdvice StatusFooterAdvice::choose(const std::optional<QString> &deferredVersion,
    bool automaticDownloads, double roll, QRandomGenerator &random)
{
    if (deferredVersion) {
        // A version of only spaces counts as none, and " 2.1 " is stored as "2.1", so the sentence
        // built from it has no stray spaces.
        const QString trimmed = deferredVersion->trimmed();
        if (!trimmed.isEmpty() && !automaticDownloads && roll < updateNoticeShare)
            return updateAvailable(trimmed);
    }
    constexpr auto count = std::size(tips);
    // The bound is exclusive: five tips give an index from 0 to 4. The generator advances only on
    // this path, not when a notice is returned.
    return tip(tips[random.bounded(quint32(count))]);
}

QString StatusFooterAdvice::plainText() const
{
    switch (kind) {
    case Kind::updateAvailable:
        return QStringLiteral("Update available. Click here to update to version ") + version
            + QLatin1Char('.');
    case Kind::dragDividers:
        return QStringLiteral("Drag dividers to resize.");
    case Kind::followMode:
        return QStringLiteral("Follow mode  tracks the more recent log in the lane.");
    case Kind::lanePillsVisibility:
        return QStringLiteral("Click lane pills at top to show/hide lanes.");
    case Kind::detailsPanel:
        return QStringLiteral(
            "The details panel shows all information for a selected log message.");
    case Kind::saveWindowLayout:
        return QStringLiteral("You can save this window under File > Save Window.");
    }
    // The switch has no default, so a compiler can warn about a new kind without a text; this line
    // serves only values outside the enum.
    return {};
}

QString toString(StatusFooterAdvice::Kind kind)
{
    switch (kind) {
    case StatusFooterAdvice::Kind::updateAvailable:
        return QStringLiteral("updateAvailable");
    case StatusFooterAdvice::Kind::dragDividers:
        return QStringLiteral("dragDividers");
    case StatusFooterAdvice::Kind::followMode:
        return QStringLiteral("followMode");
    case StatusFooterAdvice::Kind::lanePillsVisibility:
        return QStringLiteral("lanePillsVisibility");
    case StatusFooterAdvice::Kind::detailsPanel:
        return QStringLiteral("detailsPanel");
    case StatusFooterAdvice::Kind::saveWindowLayout:
        return QStringLiteral("saveWindowLayout");
    }
    return {};
}
