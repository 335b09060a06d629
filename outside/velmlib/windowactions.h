#pragma once

#include "velmlib_global.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QWidget;

// The commands of a window, bound from a table: each has a name (which is also its right),
// a caption, a default key, a handler and a rule that enables it. A handler's error is shown
// (MsgErrorAnywhere) and logged, never passed on into the event loop. Update re-checks every
// rule together with the user's right of the action's name (HasRight, which the window points
// at the data module's).
class VELMLIB_EXPORT TWindowActions : public QObject
{
    Q_OBJECT

public:
    struct Command
    {
        const char *name;
        const char *caption; // translated when the action is made
        QKeySequence key;
        std::function<void()> handler;
        std::function<bool()> enabled; // none: always
        bool checkable = false;
        // Whether the user's right of the name is needed besides the rule (an action no right
        // governs passes anyway).
        bool governed = true;
    };

    // The actions become the window's (its shortcuts work while it is active).
    explicit TWindowActions(QWidget *window);

    QAction *Add(const Command &command);
    void Add(const QList<Command> &commands);
    // nullptr for an unknown name.
    QAction *Action(const QString &name) const;
    QList<QAction *> Actions() const { return m_order; }
    // Runs the handler of the action now, whatever its enabled state says (tests, callers that
    // checked themselves); false when the handler failed or the name is unknown.
    bool Run(const QString &name);
    void Update();

    // Shows a handler's error; tests replace it.
    std::function<void(const QString &message)> ShowError;
    // The user's right of an action name; none: every action is allowed.
    std::function<bool(const QString &actionName)> HasRight;

private:
    QWidget *m_window;
    QHash<QString, QAction *> m_actions;
    QList<QAction *> m_order;
    QHash<QString, Command> m_commands;
};
