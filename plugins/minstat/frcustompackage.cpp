/*
 * Implements the operations that both package pages share: adding data from the database or from
 * other package files, saving, asking before closing, and keeping the grid's column layout. Each
 * data operation first commits an open grid edit with postEdit. It then runs the package call
 * under a wait cursor, calls Rebuild so the subclass redraws, and calls changed so listeners get
 * PackageChanged. Create picks the page class by the package kind.
 */
#include "frcustompackage.h"

#include "fmbrowser.h"
#include "fmpackagerasp.h"
#include "fmpackagestat.h"
#include "minstatsettings.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmlib/velmutils.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>

namespace {

// Passed to the package when a workplace code is already present; returning false keeps the old
// data and skips that workplace.
bool askReplace(const TPackageArm &arm)
{
    return MsgConfirmation(LxTr("Внимание! В этом пакете уже есть данные с рабочего места "
                                "\"%1\".\r\nЗаменить эти данные?")
                                   .arg(arm.name));
}

// Asked only when a distribution package replaces a workplace; its answer decides whether the
// place plan is taken again.
bool askPlan()
{
    return MsgConfirmation(LxTr("План распределения уже есть в пакете, заменить?"));
}

// Scoped override cursor; the destructor restores it even when the package call throws.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TfrCustomPackage::TfrCustomPackage(IVelmApplication *application,
                                   TMinStatPackage package,
                                   QWidget *parent)
    : QWidget(parent)
    , m_application(application)
    , m_package(std::move(package))
{}

TfrCustomPackage *
TfrCustomPackage::Create(IVelmApplication *application, TMinStatPackage package, QWidget *parent)
{
    // Any kind other than Stat gets the distribution page.
    if (package.Kind() == TPackageInfo::Stat)
        return new TfmPackageStat(application, std::move(package), parent);
    return new TfmPackageRasp(application, std::move(package), parent);
}

QString TfrCustomPackage::Caption() const
{
    // Packages of one period from several workplaces are told apart by their files.
    const QString file = QFileInfo(m_package.FileName()).fileName();
    return (file.isEmpty() ? QString() : file + QStringLiteral(": ")) + m_package.Caption()
           + (m_package.Changed() ? QStringLiteral(" *") : QString());
}

// The current index is cleared and set again only when focus sits inside the grid on a widget that
// is not the grid itself, with no persistent editor or index widget at the current cell. Otherwise
// the grid is left alone.
void TfrCustomPackage::postEdit()
{
    // Moving the current cell commits an open editor.
    if (QTableView *grid = Grid();
        grid && grid->isPersistentEditorOpen(grid->currentIndex()) == false
        && grid->indexWidget(grid->currentIndex()) == nullptr && grid->focusWidget()
        && grid->focusWidget() != grid && grid->isAncestorOf(grid->focusWidget())) {
        const QModelIndex current = grid->currentIndex();
        grid->setCurrentIndex({});
        grid->setCurrentIndex(current);
    }
}

void TfrCustomPackage::changed()
{
    emit PackageChanged();
}

void TfrCustomPackage::AddFromDatabase()
{
    // Throws before postEdit, so the caller must handle the LxError, and an open edit stays
    // uncommitted.
    if (!DM || !DM->DB())
        throw LxError(LxTr("Нет соединения с базой данных"));
    postEdit();
    {
        // The inner block ends the wait cursor before Rebuild and changed run.
        WaitCursor wait;
        m_package.AddFromDatabase(*DM->DB(), askReplace, askPlan);
    }
    Rebuild();
    changed();
}

void TfrCustomPackage::AddFromPackages()
{
    postEdit();
    TfmBrowser browser(m_package.Kind(), this);
    // Cancelling the browser changes nothing and emits no signal.
    if (browser.exec() != QDialog::Accepted)
        return;
    {
        WaitCursor wait;
        m_package.Merge(browser.SelectedFiles(), askReplace, askPlan);
    }
    Rebuild();
    changed();
}

bool TfrCustomPackage::Save()
{
    // A package without a file goes through SaveAs, which asks for one.
    if (m_package.FileName().isEmpty())
        return SaveAs();
    postEdit();
    try {
        if (!DM || !DM->DB())
            throw LxError(LxTr("Нет соединения с базой данных"));
        WaitCursor wait;
        // The workplace identity written into info.xml is read from the current database at each
        // save, so saving needs a connection.
        m_package.Save(m_package.FileName(), TWorkplace::FromDatabase(*DM->DB()));
    } catch (const LxError &error) {
        MsgError(error.message());
        return false;
    }
    // Emitted only on success, after the package has cleared its changed flag, so the caption
    // drops its asterisk.
    changed();
    return true;
}

bool TfrCustomPackage::SaveAs()
{
    QString proposed = m_package.ProposedFileName();
    // A bare proposed name is placed in the folder stored under TfmBrowser/Dir, or in the home
    // folder when none is stored. An absolute name, such as the package's own file, is kept.
    if (QFileInfo(proposed).isRelative()) {
        const QString dir = TMinStatSettings::Read(
                QStringLiteral("TfmBrowser"), QStringLiteral("Dir"), QDir::homePath());
        proposed = QDir(dir).filePath(proposed);
    }
    QString file = QFileDialog::getSaveFileName(
            this, LxTr("Сохранить пакет"), proposed, LxTr("Файлы пакетов (*.pkg)"));
    if (file.isEmpty())
        return false;
    // For example, "report" becomes "report.pkg", while "Report.PKG" is left unchanged.
    if (!file.endsWith(QLatin1String(".pkg"), Qt::CaseInsensitive))
        file += QStringLiteral(".pkg");
    postEdit();
    try {
        if (!DM || !DM->DB())
            throw LxError(LxTr("Нет соединения с базой данных"));
        WaitCursor wait;
        m_package.Save(file, TWorkplace::FromDatabase(*DM->DB()));
    } catch (const LxError &error) {
        MsgError(error.message());
        return false;
    }
    changed();
    return true;
}

bool TfrCustomPackage::CanClose()
{
    postEdit();
    if (!m_package.Changed())
        return true;
    // Yes returns Save's result, so a failed or cancelled save keeps the page open. Cancel and any
    // other answer keep it open too.
    switch (MsgConfirmation(LxTr("Сохранить изменения в пакете?"), true)) {
    case MsgButton::Yes:
        return Save();
    case MsgButton::No:
        return true;
    default:
        return false;
    }
}

void TfrCustomPackage::SaveLayout()
{
    // The key is the concrete class name from metaObject, so the statistics and distribution pages
    // keep separate layouts.
    if (QTableView *grid = Grid())
        TMinStatSettings::Write(
                QString::fromLatin1(metaObject()->className()),
                QStringLiteral("Columns"),
                QString::fromLatin1(grid->horizontalHeader()->saveState().toBase64()));
}

void TfrCustomPackage::RestoreLayout()
{
    if (QTableView *grid = Grid()) {
        const QByteArray state = QByteArray::fromBase64(
                TMinStatSettings::Read(QString::fromLatin1(metaObject()->className()),
                                       QStringLiteral("Columns"))
                        .toLatin1());
        // With no stored setting the state is empty, and the header keeps the layout it was built
        // with.
        if (!state.isEmpty())
            grid->horizontalHeader()->restoreState(state);
    }
}
