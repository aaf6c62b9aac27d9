#pragma once

#include "filter/FilterDiagnostic.h"

#include <QAbstractButton>
#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;

// The address of a section of the filter documentation: the product site's origin, then
// "/docs/filters/#" and the anchor. Nothing when that is not an http(s) address.
std::optional<QUrl> filterDocsUrl(const QString &origin, const QString &anchor);
// The same under the origin the application was built with.
std::optional<QUrl> filterDocsUrl(const QString &anchor);

// A text button drawn as an underlined link in the secondary colour.
class FilterDocsLinkButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit FilterDocsLinkButton(const QString &title, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One filter problem: its message, verbatim (red for an error, secondary for information), then
// a "Docs" link that opens the documentation at the problem's section in the default browser.
class FilterDiagnosticRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 6;

    explicit FilterDiagnosticRow(const FilterDiagnostic &diagnostic, QWidget *parent = nullptr);

    void setDiagnostic(const FilterDiagnostic &diagnostic);
    const FilterDiagnostic &diagnostic() const { return shown; }
    QLabel *messageLabel() const { return message; }
    QAbstractButton *docsButton() const { return docs; }

    // Opens the documentation at the diagnostic's section; nothing when the address is invalid.
    void openDocs() const;

private:
    FilterDiagnostic shown;
    QLabel *message = nullptr;
    FilterDocsLinkButton *docs = nullptr;
};
