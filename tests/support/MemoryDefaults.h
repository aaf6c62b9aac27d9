/*
 * Values sit in one map that tests can also fill or read directly. Every write or removal made
 * through the methods notes the calling thread first, so a test can check where it happened; reads
 * leave that note alone.
 */
#pragma once

#include "shell/DefaultsAccess.h"

#include <QMap>
#include <QThread>
#include <QVariant>

// Defaults held in memory, for tests of code that reads and writes a few keys.
class MemoryDefaults final : public DefaultsAccess {
public:
    std::optional<QString> string(const QString &key) override
    {
        const auto found = values.constFind(key);
        // Only a stored string counts: a boolean under the key reads as nothing, not as its text.
        if (found == values.cend() || found->metaType().id() != QMetaType::QString)
            return std::nullopt;
        return found->toString();
    }
    bool boolean(const QString &key, bool fallback = false) override
    {
        const auto found = values.constFind(key);
        // The fallback serves a missing key only. A stored string is converted, so "false" and "0"
        // give false and other non-empty text gives true.
        return found == values.cend() ? fallback : found->toBool();
    }
    void setString(const QString &key, const QString &value) override
    {
        lastWriter = QThread::currentThread();
        values[key] = value;
    }
    void setBoolean(const QString &key, bool value) override
    {
        lastWriter = QThread::currentThread();
        values[key] = value;
    }
    void remove(const QString &key) override
    {
        lastWriter = QThread::currentThread();
        values.remove(key);
    }

    bool contains(const QString &key) const { return values.contains(key); }

    QMap<QString, QVariant> values;
    // The thread of the last write or removal.
    QThread *lastWriter = nullptr;
};
