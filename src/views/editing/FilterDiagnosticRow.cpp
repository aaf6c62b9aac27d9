/*
 * Shows one filter problem as a message with a link into the documentation, and builds the address
 * behind that link. The row keeps a copy of the diagnostic: its severity picks the message colour
 * when it is set, and its anchor is turned into an address only when the link is pressed.
 * Replacing the diagnostic therefore needs no new widgets or connections. When the address fails
 * the checks, the press does nothing.
 */
#include "views/editing/FilterDiagnosticRow.h"

#include "AppInfo.h"
#include "views/style/PlainText.h"
#include "views/style/TextStyles.h"
#include "views/style/ViewColors.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

std::optional<QUrl> filterDocsUrl(const QString &origin, const QString &anchor)
{
    // StrictMode turns a malformed origin or anchor into an invalid URL instead of repairing it,
    // so the checks below can refuse it.
    const QUrl url(origin + QStringLiteral("/docs/filters/#") + anchor, QUrl::StrictMode);
    const QString scheme = url.scheme();
    // An origin without a scheme, such as a bare host name, parses as a relative address with an
    // empty host and is refused here.
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;
    return url;
}

std::optional<QUrl> filterDocsUrl(const QString &anchor)
{
    // The build refuses a blank origin; white space around it is not part of it.
    static const QString origin = QString::fromUtf8(AppInfo::websiteOrigin).trimmed();
    return filterDocsUrl(origin, anchor);
}

FilterDocsLinkButton::FilterDocsLinkButton(const QString &title, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize FilterDocsLinkButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 1, metrics.height()};
}

void FilterDocsLinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The underline goes on a copy, since changing the widget's own font while painting would
    // raise a font change and another repaint.
    QFont underlined = font();
    underlined.setUnderline(true);
    painter.setFont(underlined);
    painter.setPen(ViewColors::color(NamedColor::secondary, isDown() ? 0.6 : 1.0));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text());
}

FilterDiagnosticRow::FilterDiagnosticRow(const FilterDiagnostic &diagnostic, QWidget *parent)
    : QWidget(parent)
    , message(PlainText::makeLabel(QString(), this))
    , docs(new FilterDocsLinkButton(tr("Docs"), this))
{
    setFont(TextStyles::font(TextStyle::caption2));
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // Both use the row's font and draw from their tops, so their first baselines meet.
    layout->addWidget(message, 0, Qt::AlignTop);
    layout->addWidget(docs, 0, Qt::AlignTop);
    layout->addStretch(1);
    connect(docs, &QAbstractButton::clicked, this, &FilterDiagnosticRow::openDocs);
    // Comes last, as it writes to the label set up above.
    setDiagnostic(diagnostic);
}

void FilterDiagnosticRow::setDiagnostic(const FilterDiagnostic &diagnostic)
{
    shown = diagnostic;
    message->setText(diagnostic.message);
    QPalette p = message->palette();
    p.setColor(QPalette::WindowText,
        ViewColors::color(diagnostic.severity == FilterDiagnosticSeverity::Error
                ? NamedColor::red
                : NamedColor::secondary));
    message->setPalette(p);
}

void FilterDiagnosticRow::openDocs() const
{
    if (const std::optional<QUrl> url = filterDocsUrl(shown.docsAnchor))
        QDesktopServices::openUrl(*url);
}
