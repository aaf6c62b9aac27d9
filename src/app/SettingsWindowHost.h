#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// The settings window: made on first demand, then kept and brought forward by "Settings…".
// It is always dark, whatever the desktop's appearance.
class SettingsWindowHost final : public QObject {
    Q_OBJECT
public:
    // Makes the window's content (the settings view on its first section); called once.
    using ContentFactory = std::function<QWidget *()>;

    static inline const QString windowTitle = QStringLiteral("Settings");

    explicit SettingsWindowHost(ContentFactory makeContent, QObject *parent = nullptr);
    ~SettingsWindowHost() override;

    void show();
    QWidget *window() const { return settingsWindow; }

private:
    ContentFactory makeContent;
    QPointer<QWidget> settingsWindow;
};
