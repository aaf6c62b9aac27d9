/*
 * Drives the saved-windows dialog against an in-memory list. The dialog gets three callbacks: one
 * supplies the entries, one records the ids to open, and one records an id and erases its entry. A
 * test can so compare what the dialog asked for with what it shows after reading the list again.
 */
#include "views/window/SavedWindowsDialog.h"

#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct Saved {
    QUuid rd = QUuid::createUuid();
    QUuid zeta = QUuid::createUuid();
    // The markup in the first name must come back character for character as item text.
    std::vector<SavedWindowMenuEntry> entries{
        {rd, QStringLiteral("<b>R&D</b>")}, {zeta, QStringLiteral("Zeta")}};
    std::vector<QUuid> opened;
    std::vector<QUuid> removed;

    SavedWindowsDialog::Actions actions()
    {
        // The callbacks capture this, so the Saved object must outlive the dialog and stay where
        // it is; the tests declare it first.
        return {[this] { return entries; }, [this](const QUuid &id) { opened.push_back(id); },
            [this](const QUuid &id) {
                removed.push_back(id);
                std::erase_if(
                    entries, [&](const SavedWindowMenuEntry &entry) { return entry.id == id; });
            }};
    }
};

QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int row = 0; row < list->count(); ++row)
        out.append(list->item(row)->text());
    return out;
}

TEST(SavedWindowsDialog, ListsTheSavedWindowsAsTypedAndDeletingOneReadsTheListAgain)
{
    Saved saved;
    SavedWindowsDialog dialog(saved.actions());
    EXPECT_EQ(
        texts(dialog.list()), (QStringList{QStringLiteral("<b>R&D</b>"), QStringLiteral("Zeta")}));
    EXPECT_EQ(dialog.list()->currentRow(), 0);
    EXPECT_TRUE(dialog.openButton()->isEnabled());

    dialog.list()->setCurrentRow(1);
    dialog.deleteButton()->click();
    EXPECT_EQ(saved.removed, std::vector<QUuid>{saved.zeta});
    EXPECT_EQ(texts(dialog.list()), QStringList{QStringLiteral("<b>R&D</b>")});

    // No row is chosen between the two clicks: after the reload the dialog itself must select the
    // remaining row.
    dialog.deleteButton()->click();
    EXPECT_EQ(saved.removed, (std::vector<QUuid>{saved.zeta, saved.rd}));
    // An emptied list still has one row, the placeholder text, so both buttons must be disabled to
    // keep it from being opened or deleted.
    EXPECT_EQ(texts(dialog.list()), QStringList{SavedWindowsDialog::noSavedWindowsText});
    EXPECT_FALSE(dialog.openButton()->isEnabled());
    EXPECT_FALSE(dialog.deleteButton()->isEnabled());
    EXPECT_TRUE(saved.opened.empty());
}

TEST(SavedWindowsDialog, OpeningTheChosenWindowEndsTheDialog)
{
    const std::pair<const char *, std::function<void(SavedWindowsDialog &)>> ways[] = {
        {"Open", [](SavedWindowsDialog &dialog) { dialog.openButton()->click(); }},
        {"activated",
            [](SavedWindowsDialog &dialog) {
                // Emitting the signal directly avoids depending on which click or key activates an
                // item on the platform.
                emit dialog.list()->itemActivated(dialog.list()->currentItem());
            }},
    };
    for (const auto &[way, open] : ways) {
        Saved saved;
        SavedWindowsDialog dialog(saved.actions());
        dialog.list()->setCurrentRow(1);
        open(dialog);
        EXPECT_EQ(saved.opened, std::vector<QUuid>{saved.zeta}) << way;
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << way;
        EXPECT_TRUE(saved.removed.empty()) << way;
    }
}

} // namespace
