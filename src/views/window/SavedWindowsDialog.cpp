/*
 * Fills a modal list from the savedWindows callback and hands the chosen entry's id to the open or
 * remove callback. Each saved window's item carries its id in Qt::UserRole; chosen() reads it back
 * and is the one test that both the buttons' state and the two handlers rest on. refill() rebuilds
 * the list at the start and after a deletion, so the dialog keeps no copy of the entries. Opening
 * closes the dialog; deleting leaves it up.
 */
#include "views/window/SavedWindowsDialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

SavedWindowsDialog::SavedWindowsDialog(Actions givenActions, QWidget *parent)
    : QDialog(parent)
    , actions(std::move(givenActions))
    , names(new QListWidget(this))
{
    setWindowTitle(title);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    deleteChosen = buttons->addButton(deleteButtonText, QDialogButtonBox::DestructiveRole);
    openChosen = buttons->addButton(openButtonText, QDialogButtonBox::AcceptRole);
    openChosen->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(openChosen, &QPushButton::clicked, this, &SavedWindowsDialog::openSelected);
    connect(deleteChosen, &QPushButton::clicked, this, &SavedWindowsDialog::deleteSelected);
    connect(names, &QListWidget::currentRowChanged, this, &SavedWindowsDialog::chosenChanged);
    connect(names, &QListWidget::itemActivated, this, &SavedWindowsDialog::openSelected);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(names);
    layout->addWidget(buttons);
    // Comes last because it ends in chosenChanged(), which needs both buttons to exist.
    refill();
}

void SavedWindowsDialog::refill()
{
    names->clear();
    const std::vector<SavedWindowMenuEntry> entries
        = actions.savedWindows ? actions.savedWindows() : std::vector<SavedWindowMenuEntry>{};
    for (const SavedWindowMenuEntry &entry : entries) {
        // List items show their text as it is: no mnemonics, no markup.
        auto *item = new QListWidgetItem(entry.name, names);
        item->setData(Qt::UserRole, entry.id);
    }
    if (entries.empty()) {
        auto *placeholder = new QListWidgetItem(noSavedWindowsText, names);
        // Without flags the item is not enabled, so chosen() counts it as no choice even when it
        // is the current one.
        placeholder->setFlags(Qt::NoItemFlags);
    } else {
        names->setCurrentRow(0);
    }
    // currentRowChanged fires only when the row changes. A list that starts out empty never
    // changes it, so the buttons are disabled by this call.
    chosenChanged();
}

std::optional<QUuid> SavedWindowsDialog::chosen() const
{
    const QListWidgetItem *item = names->currentItem();
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return std::nullopt;
    return item->data(Qt::UserRole).toUuid();
}

void SavedWindowsDialog::chosenChanged()
{
    const bool any = chosen().has_value();
    openChosen->setEnabled(any);
    deleteChosen->setEnabled(any);
}

void SavedWindowsDialog::openSelected()
{
    const std::optional<QUuid> id = chosen();
    if (!id)
        return;
    if (actions.open)
        actions.open(*id);
    accept();
}

void SavedWindowsDialog::deleteSelected()
{
    const std::optional<QUuid> id = chosen();
    if (!id)
        return;
    if (actions.remove)
        actions.remove(*id);
    // Selects the first row again, whichever entry was deleted.
    refill();
}

void SavedWindowsDialog::run(Actions actions, QWidget *parent)
{
    SavedWindowsDialog dialog(std::move(actions), parent);
    dialog.exec();
}
