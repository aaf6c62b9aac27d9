/*
 * Looks icons up by name, loads their SVG artwork from the resources and renders it in one flat
 * colour at the device's pixel size. Loaded renderers and finished pixmaps are cached separately,
 * so a new colour or size renders again without reading the file again. Failed names are
 * remembered as well.
 */
#include "views/style/Icons.h"

#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

Q_LOGGING_CATEGORY(iconsLog, "quillmere.icons")

constexpr std::array iconTable{
#define QUILLMERE_ICON(name, file) IconEntry{name, file},
#include "views/style/IconTable.inc"
#undef QUILLMERE_ICON
};

} // namespace

std::span<const IconEntry> Icons::table()
{
    return iconTable;
}

// The match is exact and case-sensitive. The pointer refers to the static table, so it stays
// valid; it is null for an unknown name.
const IconEntry *Icons::entry(QAnyStringView name)
{
    const auto found = std::ranges::find_if(
        iconTable, [name](const IconEntry &e) { return name == QLatin1StringView(e.name); });
    return found == iconTable.end() ? nullptr : &*found;
}

QString Icons::resourcePath(const IconEntry &entry)
{
    return QStringLiteral(":/icons/") + QLatin1StringView(entry.file);
}

IconCache &IconCache::shared()
{
    static IconCache cache;
    return cache;
}

QSvgRenderer *IconCache::renderer(const QString &name)
{
    // A stored null counts as found, so a name that failed once is not looked up or loaded again
    // until `clear()`.
    if (const auto found = renderers.constFind(name); found != renderers.constEnd())
        return found->get();
    std::shared_ptr<QSvgRenderer> made;
    if (const IconEntry *e = Icons::entry(name)) {
        made = std::make_shared<QSvgRenderer>(Icons::resourcePath(*e));
        if (!made->isValid())
            made.reset();
    }
    if (!made && !reported.contains(name)) {
        reported.insert(name);
        qCWarning(iconsLog).noquote()
            << "No icon" << name
            << "(unknown name, or the icon set was not installed: run scripts/setup.sh)";
    }
    renderers.insert(name, made);
    // The hash keeps the renderer alive, so this pointer is good only until `clear()`.
    return made.get();
}

QPixmap IconCache::pixmap(
    QAnyStringView name, QSizeF logicalSize, qreal devicePixelRatio, const QColor &color)
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Sizes round up to whole pixels, and the small subtraction absorbs floating-point noise: 50
    // at ratio 1.1 comes out just above 55 and would otherwise take 56 pixels.
    const QSize pixels(int(std::ceil(logicalSize.width() * ratio - 1e-6)),
        int(std::ceil(logicalSize.height() * ratio - 1e-6)));
    if (pixels.isEmpty())
        return {};
    const Key key{name.toString(), pixels, ratio, color.rgba()};
    if (const QPixmap *cached = pixmaps.object(key))
        return *cached;

    QSvgRenderer *svg = renderer(name.toString());
    if (!svg)
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QSizeF fitted = svg->viewBoxF().size();
        // Artwork without a usable view box is stretched over the whole image, as it has no
        // proportions to keep.
        if (fitted.isEmpty())
            fitted = QSizeF(pixels);
        // A 24 by 12 view box in 32 by 32 pixels becomes 32 by 16 and is drawn 8 pixels down.
        fitted.scale(QSizeF(pixels), Qt::KeepAspectRatio);
        const QRectF target(
            QPointF((pixels.width() - fitted.width()) / 2, (pixels.height() - fitted.height()) / 2),
            fitted);
        svg->render(&painter, target);
        // Template rendering: keep the artwork's coverage, replace its colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap result = QPixmap::fromImage(std::move(image));
    result.setDevicePixelRatio(ratio);
    ++renders;
    pixmaps.insert(key, new QPixmap(result));
    return result;
}

void IconCache::paint(
    QPainter &painter, const QRectF &rect, QAnyStringView name, const QColor &color)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap icon = pixmap(name, rect.size(), ratio, color);
    // A missing icon leaves `rect` untouched.
    if (!icon.isNull())
        painter.drawPixmap(rect.topLeft(), icon);
}

void IconCache::clear()
{
    pixmaps.clear();
    renderers.clear();
    // Forgetting the reported names lets a name that still fails be logged once more.
    reported.clear();
    renders = 0;
}
