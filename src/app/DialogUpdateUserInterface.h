#pragma once

#include "shell/UpdateUserInterface.h"

// Message boxes (plain text only: versions and errors come from outside) and the desktop's URL
// handler.
class DialogUpdateUserInterface final : public UpdateUserInterface {
public:
    void showNotice(const QString &text, const QString &detail) override;
    UpdateAnswer askAboutUpdate(const UpdateOffer &offer) override;
    bool openDownload(const QUrl &url) override;
};
