#pragma once

#include "session/SessionServices.h"

#include <QHash>
#include <QStringList>

// Records what a session puts on the pasteboard.
class FakeClipboard final : public Clipboard {
public:
    void clear() override
    {
        ++clearCount;
        text.reset();
    }
    void setText(const QString &value) override
    {
        text = value;
        writes.append(value);
    }

    int clearCount = 0;
    std::optional<QString> text;
    QStringList writes;
};

// An environment that holds only the variables a test sets.
class FakeEnvironment final : public SessionEnvironment {
public:
    std::optional<QString> variable(const QString &name) const override
    {
        const auto found = values.constFind(name);
        if (found == values.constEnd())
            return std::nullopt;
        return *found;
    }

    QHash<QString, QString> values;
};

// Settings whose values the test chooses.
class FakeSessionSettings final : public SessionSettings {
public:
    bool promptIfSimulatorDisconnects() const override { return prompt; }

    bool prompt = true;
};
