#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What the updater shows and starts, so that its work runs the same under the windows of the
// program and under a test.
class IUpdaterUi
{
public:
    virtual ~IUpdaterUi() = default;

    virtual void ShowError(const QString &message) = 0;
    virtual void ShowInformation(const QString &message) = 0;
    // The password dialog with both values; false on "Отмена".
    virtual bool AskPassword(QString &user, QString &password) = 0;

    // The update window: its title names the program, one stage per package. Hidden until
    // ShowUpdateWindow.
    virtual void PrepareUpdateWindow(const QString &appCaption, const QStringList &stages) = 0;
    virtual void ShowUpdateWindow() = 0;
    virtual bool UpdateWindowVisible() const = 0;
    virtual void SetRunningStage(int index) = 0;
    virtual void CloseUpdateWindow() = 0;

    // The information window with the rich-text file of the update to that version; true for
    // "Далее >".
    virtual bool ShowReadme(const QString &appCaption,
                            const QString &version,
                            const QString &appUrl,
                            const QString &fileName)
            = 0;

    virtual void ShowProgress(int max) = 0;
    virtual void HideProgress() = 0;
    // The bar's position after one step; -1 without a progress window.
    virtual int StepProgress() = 0;
    // The bar's position; -1 without a progress window.
    virtual int ProgressPosition() const = 0;

    // Waits while the windows stay responsive.
    virtual void Wait(int milliseconds) = 0;
    // Starts a program without waiting for it; false when it cannot be started.
    virtual bool StartProgram(const QString &program,
                              const QStringList &arguments,
                              const QProcessEnvironment &environment)
            = 0;
};
