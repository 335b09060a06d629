#pragma once

#include "lxlib_global.h"

#include <QString>

#include <functional>

class QWidget;

// The program's help: a Qt Help collection beside the program, one a language
// (velmor.qhc is Russian, velmor_uk.qhc and velmor_en.qhc the others), shown in the
// in-program viewer. A window names its topic with the property "HelpContext" (an int);
// F1 anywhere in it opens that topic.
class LXLIB_EXPORT LxHelp
{
public:
    // The Russian collection's path; the language's collection is found beside it.
    static void SetHelpFile(const QString &fileName);
    // The collection of the interface's language, or the Russian one when that language has none.
    static QString CollectionFile();

    // Opens the topic of the context (the contents when no page has that context); false, after
    // the warning, when the collection cannot be read.
    static bool ShowContext(int context, QWidget *parent = nullptr);
    static bool ShowContents(QWidget *parent = nullptr);
    // The help context of the widget or the nearest of its parents that names one; 0 if none.
    static int ContextOf(const QWidget *widget);

    // Makes F1 open the help of the window that has the focus, in the whole application.
    static void InstallHelpKey();

    // What shows the warning about a missing collection (a message box unless replaced).
    using WarningBox
            = std::function<void(QWidget *parent, const QString &title, const QString &text)>;
    static void SetWarningBox(WarningBox box);
};
