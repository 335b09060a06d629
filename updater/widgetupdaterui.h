/*
 * Declares the Qt widget implementation of IUpdaterUi. It owns the update window for its whole
 * life and tracks the progress window through a guarded pointer, which empties when that window is
 * deleted.
 */
#pragma once

#include "updaterui.h"

#include "fmprogress.h"

#include <QPointer>

#include <memory>

class TfmUpdate;

// The updater's windows.
class TWidgetUpdaterUi : public IUpdaterUi
{
public:
    TWidgetUpdaterUi();
    ~TWidgetUpdaterUi() override;

    void ShowError(const QString &message) override;
    void ShowInformation(const QString &message) override;
    bool AskPassword(QString &user, QString &password) override;
    void PrepareUpdateWindow(const QString &appCaption, const QStringList &stages) override;
    void ShowUpdateWindow() override;
    bool UpdateWindowVisible() const override;
    void SetRunningStage(int index) override;
    void CloseUpdateWindow() override;
    bool ShowReadme(const QString &appCaption,
                    const QString &version,
                    const QString &appUrl,
                    const QString &fileName) override;
    void ShowProgress(int max) override;
    void HideProgress() override;
    int StepProgress() override;
    int ProgressPosition() const override;
    void Wait(int milliseconds) override;
    bool StartProgram(const QString &program,
                      const QStringList &arguments,
                      const QProcessEnvironment &environment) override;

    // These hand the windows to code that needs them directly; ProgressWindow returns null while
    // no progress window exists.
    TfmUpdate *UpdateWindow() const { return m_update.get(); }
    TfmProgress *ProgressWindow() const { return m_progress; }

private:
    // Gives the parent for message boxes and dialogs: the visible progress window, else the
    // visible update window, else null.
    QWidget *activeWindow() const;

    // Made in the constructor, so it is never null.
    std::unique_ptr<TfmUpdate> m_update;
    // Closing the window by its title bar discards it.
    QPointer<TfmProgress> m_progress;
};
