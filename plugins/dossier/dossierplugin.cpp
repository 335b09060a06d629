/*
 * Handles the card plug-in's commands through one card window, made on the first command. View and
 * Add each check their right before touching the window. Application close is allowed only once a
 * visible card has agreed to close.
 */
#include "dossierplugin.h"

#include "fmdossier.h"

#include <velmdm/requireright.h>
#include <velmtypelib/ilxparams.h>

#include <QApplication>

TDossierPlugin::TDossierPlugin()
    : TVelmPlugin(QStringLiteral("Dossier"))
{}

TDossierPlugin::~TDossierPlugin() = default;

// Made on first use. The window active at that moment is recorded as the card's owner, which
// showEvent later makes the transient parent.
TfmDossier &TDossierPlugin::window()
{
    if (!m_window) {
        m_window = std::make_unique<TfmDossier>(Application());
        // The command comes from the register's window.
        m_window->SetOwnerWindow(QApplication::activeWindow());
    }
    return *m_window;
}

QVariant TDossierPlugin::DoExecute(ILxParams *params)
{
    const QString action = Action(*params);
    if (action == QLatin1String("View")) {
        RequireRight(QStringLiteral("actDossierView"));
        TfmDossier &card = window();
        // The card would drop what was typed when it loads the selection again.
        if (card.isVisible() && !card.SaveQuestion({true, true, true}))
            return true;
        card.ShowCard(true);
        return true;
    }
    if (action == QLatin1String("Add")) {
        RequireRight(QStringLiteral("actDossierAdd"));
        window().NewStudent();
        return true;
    }
    return false;
}

bool TDossierPlugin::DoBeforeApplClose()
{
    // With no window or a hidden one there is nothing to ask. close() runs closeEvent, which can
    // refuse, and a window still visible afterwards stops the application's close.
    if (!m_window || !m_window->isVisible())
        return true;
    m_window->close();
    return !m_window->isVisible();
}
