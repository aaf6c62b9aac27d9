#pragma once

#include "storage/DocumentFolder.h"
#include "storage/WindowState.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

// How window models, the coordinator and the sheets reach the window documents. The storage
// primitives are abstract; every query, the clean-ups and the name allocation are built on
// them here, so that the real store and the in-memory one used by tests answer alike.
//
// Every call reads all documents again: nothing is cached. Main thread only.
// A document as it was read, with the ID its file is named by. The two IDs differ only when a
// file was copied or renamed by hand.
struct StoredWindowState {
    QUuid fileID;
    WindowState document;
};

class WindowStateStoreProtocol {
public:
    using Clock = std::function<IsoDate::TimePoint()>;

    virtual ~WindowStateStoreProtocol() = default;

    virtual std::optional<WindowState> load(const QUuid &id) const = 0;
    // Every readable document, in listing order; unreadable ones are skipped.
    virtual QList<StoredWindowState> loadStored() const = 0;
    virtual QList<QUuid> storedWindowIDs() const = 0;
    // Writes the document with its update date set to now; the caller's copy keeps its date.
    virtual std::expected<void, StoreError> save(const WindowState &document) = 0;
    // Removes the window's document; no document is no error.
    virtual std::expected<void, StoreError> remove(const QUuid &id) = 0;
    // Removes the documents of all those windows, carrying on past failures and returning the
    // first. By default one remove at a time; a store that can do it in one pass overrides it.
    virtual std::expected<void, StoreError> removeAll(const QList<QUuid> &ids);

    // The documents of loadStored.
    QList<WindowState> loadAll() const;
    // Documents marked open at quit, in listing order.
    QList<WindowState> windowsOpenAtQuit() const;
    // Saved windows, most recently opened first (ties keep listing order), at most `limit`.
    QList<WindowState> recentSavedLayouts(qsizetype limit) const;
    // Saved windows by name, localised and case-insensitive; equal names keep listing order.
    QList<WindowState> savedLayoutsByName() const;
    // Deletes the files of documents that are neither saved windows nor open at quit; failures
    // are skipped. It is the file that was read that goes, never the file of the ID inside it.
    void purgeStaleWindows();
    // Unsaved windows named "New window N" become "Untitled Window N"; failures are skipped. A
    // document whose ID differs from its file's is left alone: saving it would overwrite the
    // file of that other ID.
    void renameLegacyUntitledWindows();

    // Names of the unsaved windows (or of the saved ones), leaving out one window if given.
    QSet<QString> windowNames(const std::optional<QUuid> &leaveOut = std::nullopt) const;
    QSet<QString> savedLayoutNames(const std::optional<QUuid> &leaveOut = std::nullopt) const;
    // "Untitled Window N" for the first N from 1 that no unsaved window uses.
    QString nextUntitledName(const std::optional<QUuid> &leaveOut = std::nullopt) const;
    // "Saved Window N" for the first N from max(start, 1) that no saved window uses.
    QString nextSavedLayoutName(
        qint64 start, const std::optional<QUuid> &leaveOut = std::nullopt) const;
    // The first duplicateWindowName(base, N) from 1 that no unsaved window uses.
    QString duplicateName(
        const QString &base, const std::optional<QUuid> &leaveOut = std::nullopt) const;
};

// The window documents on disk: one JSON file per window in one folder.
class WindowStateStore final : public WindowStateStoreProtocol {
public:
    struct LoadFailure {
        QString filePath;
        QString reason;
    };

    // Keeps its documents in `folder`, which is created when missing (errors are ignored: later
    // saves then fail and say so). No copy from an older folder is made.
    explicit WindowStateStore(QString folder, Clock clock = IsoDate::now);

    // The default folder, "co.brindlework.quillmere/sessions" under the data folder `root`;
    // while it holds no ".json" file, the ".json" files of the older
    // "com.brindleworkco.quillmerre/sessions" are copied into it. Without a root every save
    // fails and every query sees nothing.
    static std::unique_ptr<WindowStateStore> inApplicationSupport(
        const std::optional<QString> &root, Clock clock = IsoDate::now);
    // The one store of the process, over StoragePaths::applicationSupportDirectory().
    static WindowStateStore &shared();

    const QString &folderPath() const { return folder.path(); }

    std::optional<WindowState> load(const QUuid &id) const override;
    QList<StoredWindowState> loadStored() const override;
    QList<QUuid> storedWindowIDs() const override;
    std::expected<void, StoreError> save(const WindowState &document) override;
    std::expected<void, StoreError> remove(const QUuid &id) override;
    std::expected<void, StoreError> removeAll(const QList<QUuid> &ids) override;

    // loadStored, also saying which files could not be read or decoded. Such files stay on disk.
    QList<StoredWindowState> loadStored(QList<LoadFailure> &failures) const;

private:
    DocumentFolder folder;
    Clock clock;
};
