#pragma once

#include <QString>

#include <optional>

// The answer to "save this window before it closes?", in the order the alert offers them.
enum class WindowDiscardDecision { save, discard, cancel };

QString rawValue(WindowDiscardDecision decision);
std::optional<WindowDiscardDecision> windowDiscardDecisionFromRawValue(QStringView text);

// What resumes once the save sheet has saved its window.
enum class PendingSaveAction { closeWindow, terminate };

QString rawValue(PendingSaveAction action);
std::optional<PendingSaveAction> pendingSaveActionFromRawValue(QStringView text);
