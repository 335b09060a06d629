/*
 * Drives an import through the wizard. The constructor only compiles the script, with no package
 * name set. The main block runs on Next from the file page, once the chosen file has been handed
 * to the job. The options the script then gives decide whether an options page comes between the
 * file and the console. Finish takes the package in through ImportPackage once, writing the
 * outcome to the console, and errors are logged and shown.
 */
#include "fmimport.h"

#include "optionstree.h"
#include "richconsole.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>

TfmImport::TfmImport(const TReplJob &job, const TReplEnvironment &environment, QWidget *parent)
    : TfmReplWizard(job, environment, QStringLiteral("TfmImport"), parent)
{
    setWindowTitle(LxTr("Импорт"));
    setProperty("HelpContext", 5000);
    FileGroup()->setTitle(LxTr("  Имя файла пакета  "));
    OptionsGroup()->setTitle(LxTr("  Параметры пакета  "));
    // Hidden until Next has options to show, because they depend on the package chosen.
    OptionsGroup()->hide();
    Job().SetArchFileName(QString());
    Job().Compile();
    Job().OnOptionsLoaded = [this](const QDomElement &root) { OptionsTree()->Load(root); };
    ShowPage(FilePage);
}

bool TfmImport::NextEnabled() const
{
    // The options page sets no condition of its own; the file page needs a name that is an
    // existing regular file.
    if (CurrentPage() == OptionsPage)
        return true;
    return !FileName().isEmpty() && QFileInfo(FileName()).isFile();
}

void TfmImport::Browse()
{
    const QString name = QFileDialog::getOpenFileName(
            this, LxTr("Приём пакета"), FileName(), LxTr("Файлы пакетов(*.pkg)"));
    if (!name.isEmpty())
        SetFileName(name);
}

void TfmImport::Next()
{
    if (!NextEnabled())
        return;
    // The tree writes each choice into the script's document as it changes, so from the options
    // page only the page has to change.
    if (CurrentPage() == OptionsPage) {
        ShowPage(ConsolePage);
        return;
    }
    try {
        // The package name is set before the main block runs, so the options the script gives can
        // depend on the file chosen.
        Job().SetArchFileName(FileName());
        Job().RunMain();
        OptionsTree()->Load(Job().GetOptions());
    } catch (const std::exception &e) {
        ShowError(e);
        return;
    }
    RememberFileName();
    // An empty tree means the script offered no options, so the options page is skipped.
    if (OptionsTree()->IsEmpty()) {
        ShowPage(ConsolePage);
    } else {
        OptionsGroup()->show();
        ShowPage(OptionsPage);
    }
}

void TfmImport::Back()
{
    if (Job().Done() || Busy())
        return;
    // Back from the console returns to the options page only when there were options to show;
    // otherwise it returns to the file page.
    if (CurrentPage() == ConsolePage && !OptionsTree()->IsEmpty())
        ShowPage(OptionsPage);
    else
        ShowPage(FilePage);
}

void TfmImport::Finish()
{
    if (Job().Done() || Busy())
        return;
    TReplRichConsole &console = *Console();
    console.Clear();
    SetBusy(true);
    console.ProcessEvents();
    try {
        console.OutMessage(LxTr("Приём пакета"), ReplColor::Blue, 8, ReplColor::Window);
        console.OutMessage(QStringLiteral("\r----------------------------\r"),
                           ReplColor::WindowText,
                           8,
                           ReplColor::Window);
        // False means the script called Abort: no success line and no error.
        if (Job().ImportPackage(FileName()))
            console.OutMessage(QStringLiteral("\r\n\r\n") + LxTr("Приём пакета завершен успешно."),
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
