/*
 * Runs the record card's commands for the host and closes the card when the application is about
 * to close.
 */
#include "markbookplugin.h"

#include "fmmarkbook.h"

#include <velmdm/requireright.h>
#include <velmtypelib/ilxparams.h>

#include <QApplication>

TMarkBookPlugin::TMarkBookPlugin()
    : TVelmPlugin(QStringLiteral("MarkBook"))
{}

TMarkBookPlugin::~TMarkBookPlugin() = default;

QVariant TMarkBookPlugin::DoExecute(ILxParams *params)
{
    const QString action = Action(*params);
    if (action.compare(QLatin1String("View"), Qt::CaseInsensitive) == 0) {
        RequireRight(QStringLiteral("actMarkBookView"));
        // The window is made on the first View and kept for the plug-in's life; later Views reuse
        // it.
        if (!m_window) {
            m_window = std::make_unique<TfmMarkBook>(Application());
            m_window->SetOwnerWindow(QApplication::activeWindow());
        }
        // The card would drop what was typed when it reads the student again.
        if (m_window->isVisible() && !m_window->Card().CheckSaveChanges())
            return true;
        m_window->ShowCard();
        return true;
    }
    if (action.compare(QLatin1String("Update"), Qt::CaseInsensitive) == 0) {
        // Before the first View there is no card to refresh, so Update answers false.
        if (!m_window)
            return false;
        m_window->Card().LoadCard();
        return true;
    }
    return false;
}

bool TMarkBookPlugin::DoBeforeApplClose()
{
    if (!m_window || !m_window->isVisible())
        return true;
    // The card may refuse to close; the answer is whether it is hidden afterwards.
    m_window->close();
    return !m_window->isVisible();
}
