#pragma once

#include "shell/StatusFooterAdvice.h"

#include <QObject>

// The advice that every window's status footer shows; one per process, main thread only.
class StatusFooterMessages final : public QObject {
    Q_OBJECT
public:
    explicit StatusFooterMessages(QObject *parent = nullptr);

    // Made on first use with the tip `dragDividers`.
    static StatusFooterMessages &shared();

    const StatusFooterAdvice &current() const { return advice; }
    // Stores `advice`; `currentChanged` follows only when it differs from the stored one.
    void setCurrent(const StatusFooterAdvice &advice);

signals:
    void currentChanged(const StatusFooterAdvice &advice);

private:
    StatusFooterAdvice advice = StatusFooterAdvice::tip(StatusFooterAdvice::Kind::dragDividers);
};
