/*
 * Puts the updater's user interface on Qt widgets. The update window listing the stages lasts as
 * long as this object. A progress window is made anew by each ShowProgress and is gone after
 * HideProgress or when the user closes it. Message boxes and dialogs take whichever of the two is
 * visible as their parent, the progress window first. Calls that change what is drawn end with
 * processEvents, since the caller does its work without returning to the event loop.
 */
#include "widgetupdaterui.h"

#include "updatertr.h"

#include "fminfo.h"
#include "fmpassword.h"
#include "fmprogress.h"
#include "fmupdate.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <lxlib/lxutils.h>
#include <lxlib/stages.h>

#include <QApplication>
#include <QMessageBox>
#include <QProcess>

TWidgetUpdaterUi::TWidgetUpdaterUi()
    : m_update(std::make_unique<TfmUpdate>())
{}

TWidgetUpdaterUi::~TWidgetUpdaterUi()
{
    // m_progress is already null when the user has closed the window; deleting a null pointer does
    // nothing.
    delete m_progress;
}

QWidget *TWidgetUpdaterUi::activeWindow() const
{
    if (m_progress && m_progress->isVisible())
        return m_progress;
    // With neither window visible, the dialog stands without a parent.
    return m_update->isVisible() ? m_update.get() : nullptr;
}

void TWidgetUpdaterUi::ShowError(const QString &message)
{
    QMessageBox::critical(activeWindow(), UpdTr("Обновление"), message);
}

void TWidgetUpdaterUi::ShowInformation(const QString &message)
{
    QMessageBox::information(activeWindow(), UpdTr("Обновление"), message);
}

bool TWidgetUpdaterUi::AskPassword(QString &user, QString &password)
{
    TfmPassword dialog(user, password, activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    user = dialog.User();
    password = dialog.Password();
    return true;
}

void TWidgetUpdaterUi::PrepareUpdateWindow(const QString &appCaption, const QStringList &stages)
{
    m_update->SetUp(appCaption, stages);
}

void TWidgetUpdaterUi::ShowUpdateWindow()
{
    m_update->show();
    m_update->raise();
    QApplication::processEvents();
}

bool TWidgetUpdaterUi::UpdateWindowVisible() const
{
    return m_update->isVisible();
}

void TWidgetUpdaterUi::SetRunningStage(int index)
{
    m_update->Stages()->SetRunningIndex(index);
    m_update->Stages()->repaint();
    QApplication::processEvents();
}

void TWidgetUpdaterUi::CloseUpdateWindow()
{
    m_update->hide();
}

bool TWidgetUpdaterUi::ShowReadme(const QString &appCaption,
                                  const QString &version,
                                  const QString &appUrl,
                                  const QString &fileName)
{
    TfmInfo dialog(appCaption, version, appUrl, activeWindow());
    QString error;
    // The file is read before the dialog opens, so a file that cannot be loaded raises LxError and
    // no window appears.
    if (!dialog.LoadFile(fileName, &error))
        throw LxError(error);
    return dialog.exec() == QDialog::Accepted;
}

void TWidgetUpdaterUi::ShowProgress(int max)
{
    // Any earlier progress window is discarded, so at most one exists at a time.
    delete m_progress;
    m_progress = new TfmProgress(max, m_update->isVisible() ? m_update.get() : nullptr);
    m_progress->setAttribute(Qt::WA_DeleteOnClose);
    // Below the update window, so that the stages stay in sight.
    if (m_update->isVisible()) {
        const QRect frame = m_update->frameGeometry();
        m_progress->resize(frame.width(), m_progress->height());
        // For example, with the update window's frame bottom at y 400, the progress window's top
        // goes to y 412, with the same left edge and width.
        m_progress->move(frame.left(), frame.bottom() + 12);
    }
    m_progress->show();
    QApplication::processEvents();
}

void TWidgetUpdaterUi::HideProgress()
{
    delete m_progress;
}

int TWidgetUpdaterUi::StepProgress()
{
    // -1 tells the caller that no progress window exists: it was never shown, was hidden, or was
    // closed by the user.
    if (!m_progress)
        return -1;
    const int position = m_progress->Step();
    m_progress->repaint();
    QApplication::processEvents();
    return position;
}

int TWidgetUpdaterUi::ProgressPosition() const
{
    return m_progress ? m_progress->Position() : -1;
}

void TWidgetUpdaterUi::Wait(int milliseconds)
{
    Delay(milliseconds);
}

bool TWidgetUpdaterUi::StartProgram(const QString &program,
                                    const QStringList &arguments,
                                    const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    // The program runs apart from this process and may outlive it; the result says only whether it
    // started.
    return process.startDetached();
}
