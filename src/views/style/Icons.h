#pragma once

#include <QAnyStringView>
#include <QCache>
#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QString>

#include <memory>
#include <span>

class QPainter;
class QRectF;
class QSvgRenderer;

// One icon name the views use and the file of the icon set that draws it.
struct IconEntry {
    const char *name;
    const char *file;
};

namespace Icons {

std::span<const IconEntry> table();
const IconEntry *entry(QAnyStringView name);
// Where the bundled file of an entry lives in the application's resources.
QString resourcePath(const IconEntry &entry);

} // namespace Icons

// Renders icons as templates: the artwork's coverage, filled with one colour. Pixmaps are kept
// by name, size, device pixel ratio and colour, so repainting a hovered pill draws no SVG.
class IconCache {
public:
    static IconCache &shared();

    // A pixmap of `logicalSize` at `devicePixelRatio`, the artwork fitted and centred; a null
    // pixmap for a name the table lacks or whose file could not be read (reported once).
    QPixmap pixmap(
        QAnyStringView name, QSizeF logicalSize, qreal devicePixelRatio, const QColor &color);
    // Draws the icon into `rect` at the painter's device pixel ratio.
    void paint(QPainter &painter, const QRectF &rect, QAnyStringView name, const QColor &color);

    // How many pixmaps were rendered rather than found in the cache.
    int renderCount() const { return renders; }
    void clear();

private:
    QSvgRenderer *renderer(const QString &name);

    QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    // One rendering of one icon; compared without building a text, since rows look their level
    // glyph up for every row they paint.
    struct Key {
        QString name;
        QSize pixels;
        qreal ratio = 1;
        QRgb rgba = 0;
        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(
                seed, key.name, key.pixels.width(), key.pixels.height(), key.ratio, key.rgba);
        }
    };
    QCache<Key, QPixmap> pixmaps{512};
    QSet<QString> reported;
    int renders = 0;
};
