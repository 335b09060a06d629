#pragma once

#include <lxlib/lxhelp.h>
#include <lxlib/lxhelpviewer.h>

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

// The help of the build tree while the object lives: F1 works in the whole application, the
// warning about a missing collection is recorded instead of shown, and the viewer is closed at
// the end.
class HelpProbe
{
public:
    HelpProbe()
    {
        LxHelp::SetHelpFile(QStringLiteral(VELMOR_BIN_DIR "/velmor.qhc"));
        LxHelp::InstallHelpKey();
        LxHelp::SetWarningBox([this](QWidget *, const QString &title, const QString &text) {
            Warnings << title + u'|' + text;
        });
    }
    ~HelpProbe()
    {
        LxHelp::SetWarningBox({});
        if (LxHelpViewer *shown = Viewer())
            shown->close();
    }
    HelpProbe(const HelpProbe &) = delete;
    HelpProbe &operator=(const HelpProbe &) = delete;

    // The help window when it is shown.
    static LxHelpViewer *Viewer()
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *v = qobject_cast<LxHelpViewer *>(window); v && v->isVisible())
                return v;
        }
        return nullptr;
    }

    // Presses F1 in the widget as the user would with the focus there; the file name of the
    // page the help window then shows, empty when none is shown.
    static QString PressF1(QWidget *widget)
    {
        widget->window()->show();
        widget->window()->activateWindow();
        widget->setFocus();
        QApplication::processEvents();
        QTest::keyClick(widget, Qt::Key_F1);
        const LxHelpViewer *shown = Viewer();
        return shown ? shown->Url().fileName() : QString();
    }

    QStringList Warnings;
};
