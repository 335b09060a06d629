#include "dossierfixture.h"
#include "fmdossier.h"
#include "fprops.h"
#include "helptesting.h"

#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using DossierHelpTest = DossierFixture;

// F1 in the card's property tree opens the card's page, not the register's behind it.
TEST_F(DossierHelpTest, F1InTheCardOpensTheCardsPage)
{
    HelpProbe probe;
    ASSERT_NO_FATAL_FAILURE(start());
    TfmDossier window(&m_application);
    window.Card().ShowError = m_card->ShowError;
    window.ShowCard(true);
    EXPECT_EQ(HelpProbe::PressF1(window.Props()->VST()), QStringLiteral("2100.html"));
    EXPECT_EQ(HelpProbe::Viewer()->PageTitle(), QStringLiteral("Личная карточка"));
    EXPECT_TRUE(probe.Warnings.isEmpty()) << probe.Warnings.join(u'\n').toStdString();
}

} // namespace
