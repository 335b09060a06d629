/*
 * Opens the in-program help for a numeric topic. The collection path and the warning function live
 * in function-local statics set by SetHelpFile and SetWarningBox. CollectionFile derives the
 * language's file from that path, and ShowContext hands it to LxHelpViewer::Instance. HelpKey,
 * filtering every event of the application, turns a plain F1 into ShowContext with the context
 * that ContextOf finds.
 */
#include "lxhelp.h"

#include "lxapplication.h"
#include "lxhelpviewer.h"
#include "lxnls.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWidget>

namespace {

QString &helpFile()
{
    static QString file;
    return file;
}

LxHelp::WarningBox &warningBox()
{
    static LxHelp::WarningBox box = [](QWidget *parent, const QString &title, const QString &text) {
        QMessageBox::warning(parent, title, text);
    };
    return box;
}

void warnMissing(QWidget *parent)
{
    warningBox()(parent,
                 LxTr("Warning!"),
                 LxTr("Unable to view HTML help (*.qhc). Update the help system. "
                      "Get new \"velmor.qhc\" collection."));
}

class HelpKey : public QObject
{
public:
    using QObject::QObject;

protected:
    // Only F1 without modifiers is taken; every other event goes on unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        // Key events reach the focus widget first; taking them there ends their way up.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        // ShortcutOverride is accepted so that the key press follows and is taken here.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        LxHelp::ShowContext(LxHelp::ContextOf(widget), widget->window());
        return true;
    }
};

} // namespace

void LxHelp::SetHelpFile(const QString &fileName)
{
    helpFile() = fileName;
}

// Example: base /opt/help/x.qhc with language "uk" gives /opt/help/x_uk.qhc when that file exists,
// otherwise the base; an empty base, an empty code or "ru" return the base unchanged.
QString LxHelp::CollectionFile()
{
    const QString base = helpFile();
    const QString language = LxLanguageCode(LxApplication::InterfaceLanguage());
    if (base.isEmpty() || language.isEmpty() || language == QLatin1String("ru"))
        return base;
    const QFileInfo info(base);
    const QString own
            = info.dir().filePath(info.completeBaseName() + u'_' + language + u'.' + info.suffix());
    return QFileInfo::exists(own) ? own : base;
}

bool LxHelp::ShowContext(int context, QWidget *parent)
{
    LxHelpViewer *viewer = LxHelpViewer::Instance(CollectionFile());
    if (!viewer) {
        warnMissing(parent);
        return false;
    }
    if (context > 0)
        viewer->ShowContext(context);
    else
        viewer->ShowContents();
    return true;
}

bool LxHelp::ShowContents(QWidget *parent)
{
    return ShowContext(0, parent);
}

// A missing or non-numeric property fails toInt, and a value of 0 or less is skipped, so a dialog
// with 12 above an edit with none gives 12.
int LxHelp::ContextOf(const QWidget *widget)
{
    for (; widget; widget = widget->parentWidget()) {
        bool ok = false;
        const int context = widget->property("HelpContext").toInt(&ok);
        if (ok && context > 0)
            return context;
    }
    return 0;
}

// The static pointer makes later calls do nothing; qApp owns the filter, and nothing is installed
// before the application exists.
void LxHelp::InstallHelpKey()
{
    static HelpKey *key = nullptr;
    if (key || !qApp)
        return;
    key = new HelpKey(qApp);
    qApp->installEventFilter(key);
}

// An empty function puts the default message box back.
void LxHelp::SetWarningBox(WarningBox box)
{
    warningBox() = box ? std::move(box)
                       : WarningBox([](QWidget *parent, const QString &title, const QString &text) {
                             QMessageBox::warning(parent, title, text);
                         });
}
