/*
 * Drives an export through the wizard. The constructor compiles the script and runs its main block
 * before the window shows, so the options tree starts filled from GetOptions and follows any later
 * LoadOptions through OnOptionsLoaded. Next validates the options, stores the package name and
 * moves to the console page. Finish runs Export there once, writing progress and the outcome to
 * the console, and shows any raised error in a message box.
 */
#include "fmexport.h"

#include "optionstree.h"
#include "richconsole.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>

#include <QFileDialog>
#include <QGroupBox>

TfmExport::TfmExport(const TReplJob &job, const TReplEnvironment &environment, QWidget *parent)
    : TfmReplWizard(job, environment, QStringLiteral("TfmExport"), parent)
{
    setWindowTitle(LxTr("Экспорт"));
    setProperty("HelpContext", 5000);
    FileGroup()->setTitle(LxTr("Имя файла пакета"));
    OptionsGroup()->setTitle(LxTr("Параметры экспорта"));
    // Compile and RunMain may raise, and nothing here catches it, so a script that fails makes the
    // constructor itself throw.
    Job().Compile();
    Job().RunMain();
    OptionsTree()->Load(Job().GetOptions());
    Job().OnOptionsLoaded = [this](const QDomElement &root) { OptionsTree()->Load(root); };
    ShowPage(FilePage);
}

bool TfmExport::NextEnabled() const
{
    return IsPackageName(FileName());
}

void TfmExport::Browse()
{
    QFileDialog dialog(this, LxTr("Создание пакета"), FileName(), LxTr("Файлы пакетов(*.pkg)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pkg"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SetFileName(dialog.selectedFiles().front());
}

void TfmExport::Next()
{
    if (!NextEnabled())
        return;
    try {
        // Options are validated before the name is remembered, so a rejected choice leaves both
        // the stored name and the page as they were.
        Job().ValidateOptions();
    } catch (const std::exception &e) {
        ShowError(e);
        return;
    }
    RememberFileName();
    ShowPage(ConsolePage);
}

void TfmExport::Back()
{
    if (!Job().Done() && !Busy())
        ShowPage(FilePage);
}

void TfmExport::Finish()
{
    if (Job().Done() || Busy())
        return;
    TReplRichConsole &console = *Console();
    console.Clear();
    // Busy disables the buttons so Finish cannot start a second run. It is cleared on both the
    // error path and the normal path, which keeps the override cursor balanced.
    SetBusy(true);
    console.ProcessEvents();
    try {
        console.OutMessage(LxTr("Создание пакета"), ReplColor::Blue, 8, ReplColor::Window);
        console.OutMessage(QStringLiteral("\r----------------------------\r"),
                           ReplColor::WindowText,
                           8,
                           ReplColor::Window);
        // False means the script called Abort, so neither the success line nor an error is shown.
        if (Job().Export(FileName()))
            console.OutMessage(QStringLiteral("\r\n\r\n")
                                       + LxTr("Создание пакета завершено успешно."),
                               ReplColor::Blue,
                               8,
                               ReplColor::Window);
    } catch (const std::exception &e) {
        SetBusy(false);
        console.OutMessage(
                QStringLiteral("\r\n") + ErrorMessage(e), ReplColor::Red, 8, ReplColor::Window);
        ShowError(e);
        return;
    }
    SetBusy(false);
}
