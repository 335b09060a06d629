/*
 * Builds a window's QActions from command records and keeps them under three views keyed by name:
 * the action, the order of adding and the command itself. Add routes a triggered action through
 * Update and then Run, so the enabling rule and the user's right are checked again before the
 * handler runs. Run catches a handler's std::exception, logs it, shows it through ShowError and
 * recomputes the enabled states. Add sets no initial enabled state itself, so the owner calls
 * Update after adding and whenever the data behind a rule changes.
 */
#include "windowactions.h"

#include "velmutils.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>

#include <QAction>
#include <QWidget>

TWindowActions::TWindowActions(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    // The default reports through MsgErrorAnywhere; being a plain member, it can be replaced at
    // any time before a handler fails.
    ShowError = [](const QString &message) { MsgErrorAnywhere(message); };
}

QAction *TWindowActions::Add(const Command &command)
{
    const QString name = QString::fromLatin1(command.name);
    auto *action = new QAction(LxTr(command.caption), m_window);
    action->setObjectName(name);
    if (!command.key.isEmpty())
        action->setShortcut(command.key);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setCheckable(command.checkable);
    m_window->addAction(action);
    // Adding a name twice replaces both hash entries with the later command, while the earlier
    // action remains in the window and in m_order.
    m_actions.insert(name, action);
    m_order << action;
    m_commands.insert(name, command);
    if (command.handler)
        connect(action, &QAction::triggered, this, [this, name] {
            // A shortcut fires even when the rule says no; the rule is checked again here.
            Update();
            if (QAction *own = Action(name); own && own->isEnabled())
                Run(name);
        });
    return action;
}

void TWindowActions::Add(const QList<Command> &commands)
{
    for (const Command &command : commands)
        Add(command);
}

QAction *TWindowActions::Action(const QString &name) const
{
    return m_actions.value(name);
}

bool TWindowActions::Run(const QString &name)
{
    const auto it = m_commands.constFind(name);
    if (it == m_commands.constEnd() || !it->handler)
        return false;
    try {
        it->handler();
    } catch (const std::exception &error) {
        const QString message = ErrorMessage(error);
        Log(message, elAppException);
        ShowError(message);
        Update();
        return false;
    }
    Update();
    return true;
}

void TWindowActions::Update()
{
    for (auto it = m_commands.constBegin(); it != m_commands.constEnd(); ++it) {
        bool on = !it->enabled || it->enabled();
        if (on && it->governed)
            on = !HasRight || HasRight(QString::fromLatin1(it->name));
        // Each key of m_commands was inserted by Add together with an action under the same name,
        // so value() finds one here.
        m_actions.value(it.key())->setEnabled(on);
    }
}
