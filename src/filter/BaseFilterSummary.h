#pragma once

#include "model/FieldConfig.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

// The short form of a base filter that the window's top bar shows.
namespace BaseFilterNavSummary {

// One labelled part per field that is set, with its values as the field syntax reads them.
struct Slice {
    QString label;
    QStringList values;

    bool operator==(const Slice &) const = default;
};

// In field order; raw mode gives one "Raw predicate" slice unless the text is blank or
// TRUEPREDICATE in any letter case.
QList<Slice> slices(const FieldConfig &config);

} // namespace BaseFilterNavSummary

// What a sectioned top-bar pill shows.
class BaseFilterNavDetail {
public:
    struct Placeholder {
        QString text;
        bool operator==(const Placeholder &) const = default;
    };
    struct Value {
        QString text;
        bool operator==(const Value &) const = default;
    };
    struct FilterSlices {
        QList<BaseFilterNavSummary::Slice> slices;
        bool operator==(const FilterSlices &) const = default;
    };
    using Content = std::variant<Placeholder, Value, FilterSlices>;

    static BaseFilterNavDetail placeholder(QString text) { return {Placeholder{std::move(text)}}; }
    static BaseFilterNavDetail value(QString text) { return {Value{std::move(text)}}; }
    static BaseFilterNavDetail filterSlices(QList<BaseFilterNavSummary::Slice> slices)
    {
        return {FilterSlices{std::move(slices)}};
    }

    const Content &content() const { return detail; }

    // One line: a placeholder or value as is; slices as label, blank and values joined by
    // " or ", the slices joined by two blanks.
    QString plainText() const;

    bool operator==(const BaseFilterNavDetail &) const = default;

private:
    BaseFilterNavDetail(Content content)
        : detail(std::move(content))
    {
    }

    Content detail;
};
