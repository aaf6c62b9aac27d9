#pragma once

#include "shell/Updater.h"

#include <QString>
#include <QUrl>

// An update that the feed offers and the running version it would replace.
struct UpdateOffer {
    QString version;
    QString currentVersion;
    QUrl url;
    bool automaticDownloads = false;
};

// The user's answer to an offer: what to do with it, and whether future updates may be fetched
// without asking.
struct UpdateAnswer {
    UpdateChoice choice = UpdateChoice::dismiss;
    bool automaticDownloads = false;
};

// The updater's dialogs and its hand-over of a download to the desktop.
class UpdateUserInterface {
public:
    virtual ~UpdateUserInterface() = default;

    virtual void showNotice(const QString &text, const QString &detail) = 0;
    virtual UpdateAnswer askAboutUpdate(const UpdateOffer &offer) = 0;
    // Returns false when the desktop could not open `url`.
    virtual bool openDownload(const QUrl &url) = 0;
};

namespace UpdateTexts {
inline const QString windowTitle = QStringLiteral("Software Update");
inline const QString installButton = QStringLiteral("Install Update");
inline const QString remindButton = QStringLiteral("Remind Me Later");
inline const QString skipButton = QStringLiteral("Skip This Version");
inline const QString automaticCheckBox
    = QStringLiteral("Automatically download and install updates in the future");
} // namespace UpdateTexts
