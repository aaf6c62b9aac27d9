/*
 * Builds the pending sources that carry a payload, and converts three small enums to and from
 * their text names. Each enum has one table, read in both directions by a pair of shared lookups,
 * so a name that is written out can be read back to the same value. The public functions only
 * choose the table.
 */
#include "shell/PendingWindowSource.h"
#include "shell/WindowDiscardDecision.h"

#include <array>
#include <utility>

namespace {

template <typename E, std::size_t N>
std::optional<E> fromTable(const std::array<std::pair<E, const char *>, N> &table, QStringView text)
{
    // The match is exact and case-sensitive: "hostLive" gives Kind::hostLive, while "HostLive" or
    // " hostLive" runs through the whole table and gives no value.
    for (const auto &[value, name] : table)
        if (text == QLatin1StringView(name))
            return value;
    return std::nullopt;
}

template <typename E, std::size_t N>
QString toText(const std::array<std::pair<E, const char *>, N> &table, E value)
{
    for (const auto &[candidate, name] : table)
        if (candidate == value)
            return QString::fromLatin1(name);
    // Reached only for a value without a row; the caller gets a null string, which fromTable does
    // not turn back into that value.
    return {};
}

using Kind = PendingWindowSource::Kind;
// A new enumerator needs a row here and a larger array size; without the row its text comes out
// empty.
constexpr std::array<std::pair<Kind, const char *>, 5> kindNames{{
    {Kind::simulator, "simulator"},
    {Kind::logArchive, "logArchive"},
    {Kind::hostBlank, "hostBlank"},
    {Kind::hostSample, "hostSample"},
    {Kind::hostLive, "hostLive"},
}};

constexpr std::array<std::pair<WindowDiscardDecision, const char *>, 3> decisionNames{{
    {WindowDiscardDecision::save, "save"},
    {WindowDiscardDecision::discard, "discard"},
    {WindowDiscardDecision::cancel, "cancel"},
}};

constexpr std::array<std::pair<PendingSaveAction, const char *>, 2> actionNames{{
    {PendingSaveAction::closeWindow, "closeWindow"},
    {PendingSaveAction::terminate, "terminate"},
}};

} // namespace

PendingWindowSource PendingWindowSource::simulator(SimulatorDevice device)
{
    // The path stays empty because equality compares every field, including the one this kind does
    // not use.
    return {Kind::simulator, std::move(device), {}};
}

PendingWindowSource PendingWindowSource::logArchive(QString path)
{
    return {Kind::logArchive, {}, std::move(path)};
}

QString rawValue(PendingWindowSource::Kind kind)
{
    return toText(kindNames, kind);
}

std::optional<PendingWindowSource::Kind> pendingWindowSourceKindFromRawValue(QStringView text)
{
    return fromTable(kindNames, text);
}

QString rawValue(WindowDiscardDecision decision)
{
    return toText(decisionNames, decision);
}

std::optional<WindowDiscardDecision> windowDiscardDecisionFromRawValue(QStringView text)
{
    return fromTable(decisionNames, text);
}

QString rawValue(PendingSaveAction action)
{
    return toText(actionNames, action);
}

std::optional<PendingSaveAction> pendingSaveActionFromRawValue(QStringView text)
{
    return fromTable(actionNames, text);
}
