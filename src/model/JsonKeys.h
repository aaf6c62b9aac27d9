#pragma once

#include <QJsonObject>
#include <QStringView>

#include <algorithm>
#include <initializer_list>

// The members of `object` whose keys are not among `known`. A document written by a newer
// version may carry such members; they are kept and written back, so that saving here never
// strips what the newer version relies on.
inline QJsonObject unknownJsonMembers(
    const QJsonObject &object, std::initializer_list<QStringView> known)
{
    QJsonObject rest;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        if (std::none_of(known.begin(), known.end(), [&](QStringView k) { return k == key; }))
            rest.insert(key, it.value());
    }
    return rest;
}

// `object` with the members of `extra` that it does not hold itself.
inline void addUnknownJsonMembers(QJsonObject &object, const QJsonObject &extra)
{
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        if (!object.contains(it.key()))
            object.insert(it.key(), it.value());
    }
}
