#pragma once

#include "filter/predicate/Predicate.h"
#include "model/LogEvent.h"

#include <QString>
#include <QStringView>

#include <optional>

// A lane's search text, which is also its message filter: values in the field syntax ("or",
// "and", quoted phrases), each looked for in the entry's message ignoring letter case and
// diacritics, exactly as the compiled message clause of a filter looks for them. Live lanes
// filter their rows with it; archive windows put the same clause into the page query.
class MessageSearch {
public:
    explicit MessageSearch(QStringView searchText = {});

    // The predicate of the search; nothing when the text gives no value (it then narrows
    // nothing).
    static std::optional<QString> predicate(QStringView searchText);

    bool matchesEverything() const { return everything; }
    bool matches(const LogEvent &entry) const;

private:
    bool everything = true;
    std::optional<Predicate> parsed;
};
