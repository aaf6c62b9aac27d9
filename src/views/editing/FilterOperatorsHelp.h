#pragma once

#include <QLabel>
#include <QWidget>

// A word drawn like an operator chip of the filter fields, in the font around it.
class FilterOperatorChip final : public QLabel {
    Q_OBJECT
public:
    static constexpr int paddingX = 4;
    static constexpr int paddingY = 2;
    static constexpr qreal radius = 3;
    static constexpr double fillOpacity = 0.42;

    explicit FilterOperatorChip(const QString &label, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The operators of the filter fields, one row each: "or", "and", quotes and the backslash.
class FilterSpecialOperatorsList final : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString token;
        bool asChip;
        QString description;
    };
    static const QList<Row> &rows();

    explicit FilterSpecialOperatorsList(QWidget *parent = nullptr);
};
