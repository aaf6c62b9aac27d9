#pragma once

#include <QString>
#include <QWidget>

#include <optional>

// What a column shows while it is far from the visible part of the grid: its lane's coloured
// header (dot and upper-case title) over the text background, without the list. It is painted,
// so hundreds of them cost nothing until they are seen.
class LaneColumnPlaceholder final : public QWidget {
    Q_OBJECT
public:
    static constexpr int headerHeight = 46;

    struct Lane {
        QString title;
        QString colorHex;
        bool operator==(const Lane &) const = default;
    };

    explicit LaneColumnPlaceholder(QWidget *parent = nullptr);

    // Nothing is drawn for a lane the document no longer has.
    void setLane(const std::optional<Lane> &lane);
    const std::optional<Lane> &lane() const { return shown; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<Lane> shown;
};
