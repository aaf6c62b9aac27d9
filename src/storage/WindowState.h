#pragma once

#include "model/FieldConfig.h"
#include "model/LaneModel.h"
#include "storage/IsoDate.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <expected>
#include <optional>

// The kind of log source a window reads.
enum class SessionLogSource { host, simulatorStub, logArchive };

inline constexpr std::array allSessionLogSources{
    SessionLogSource::host, SessionLogSource::simulatorStub, SessionLogSource::logArchive};

QString rawValue(SessionLogSource source);
std::optional<SessionLogSource> sessionLogSourceFromRawValue(QStringView text);

// A window's frame on screen, in points; the window model stores whole numbers.
struct WindowFrameCodable {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const WindowFrameCodable &) const = default;
};

// The saved form of one log window. Member order is the declaration order of the document's
// fields; the JSON keys are the member names.
//
// Invariant: basePredicate is the predicate derived from baseFieldConfig
// (derivedBasePredicate). Whoever builds a document or replaces its base filter sets it again
// with syncBasePredicate(); decoding does so too, so a value found in a file is never trusted.
struct WindowState {
    static constexpr qint64 currentFormatVersion = 5;

    qint64 formatVersion = currentFormatVersion;
    QUuid id;
    IsoDate::TimePoint createdAt;
    IsoDate::TimePoint updatedAt;
    IsoDate::TimePoint lastOpenedAt;
    bool wasOpenAtQuit = true;
    bool isSavedLayout = false;
    bool isPaused = false;
    // One of the log tool's level raw values: "info", "debug", "default".
    QString streamLevel = QStringLiteral("debug");
    QString name;
    SessionLogSource logSource = SessionLogSource::host;
    std::optional<QString> logArchivePath;
    std::optional<QString> simulatorDeviceID;
    std::optional<QString> simulatorDeviceName;
    std::optional<QString> simulatorRuntime;
    std::optional<WindowFrameCodable> windowFrame;
    FieldConfig baseFieldConfig;
    QString basePredicate = QStringLiteral("FALSEPREDICATE");
    bool baseUsesGlobalLogStream = false;
    QList<LaneModel> lanes;
    // Top-level members that this version does not read (a newer version's), written back
    // unchanged.
    QJsonObject unknownMembers;

    bool operator==(const WindowState &) const = default;

    // The raw predicate normalised in raw mode, otherwise the compiled field filter.
    static QString derivedBasePredicate(const FieldConfig &config);
    void syncBasePredicate() { basePredicate = derivedBasePredicate(baseFieldConfig); }

    // Decodes all or nothing; the error names the offending key.
    static std::expected<WindowState, QString> fromJson(const QJsonObject &object);
    // Fails only for a value that JSON cannot hold (a number that is not finite).
    std::expected<QJsonObject, QString> toJson() const;

    // The document file's bytes: pretty-printed, keys sorted, dates as ISO 8601 UTC text.
    static std::expected<WindowState, QString> decode(const QByteArray &bytes);
    std::expected<QByteArray, QString> encode() const;
};
