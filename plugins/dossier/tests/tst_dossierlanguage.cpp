/*
 * Checks that the dossier card follows the language chosen through LxSelectLanguage: with English
 * selected, the window title and the field captions gathered from its property tree are English,
 * and the Russian caption is absent.
 */
#include "dossierfixture.h"
#include "fmdossier.h"
#include "fprops.h"

#include <lxlib/lxnls.h>

#include <QAbstractItemModel>
#include <QScopeGuard>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using DossierLanguageTest = DossierFixture;

// Collects the column-0 text of every row under parent, depth first with each row before its
// children, so nested field captions are included. For example, rows A (with child B) and C give
// A, B, C.
QStringList captions(const QAbstractItemModel *model, const QModelIndex &parent = {})
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        texts << index.data().toString() << captions(model, index);
    }
    return texts;
}

// The card speaks the interface's language: its title, and the captions of its fields, which
// come from the options' card layout.
TEST_F(DossierLanguageTest, TheCardSpeaksTheLanguageOfTheInterface)
{
    LxSelectLanguage(QStringLiteral("en"));
    // Restores Russian when the test ends, even after a failed assertion, because the other tests
    // compare Russian text.
    const auto russianAgain = qScopeGuard([] { LxSelectLanguage(QStringLiteral("ru")); });
    ASSERT_NO_FATAL_FAILURE(start());
    TfmDossier window(&m_application);
    window.Card().ShowError = m_card->ShowError;
    window.ShowCard(true);
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("Personal card")))
            << window.windowTitle().toStdString();
    const QStringList fields = captions(window.Props()->VST()->model());
    EXPECT_TRUE(fields.contains(QStringLiteral("First name"))) << fields.join(u',').toStdString();
    EXPECT_FALSE(fields.contains(QStringLiteral("Имя")));
}

} // namespace
