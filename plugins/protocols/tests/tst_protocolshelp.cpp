/*
 * Logs in as SYSDBA, opens the protocol list window, presses F1 on its table view, and checks
 * three things: the help page name, the title the help viewer shows, and that the probe collected
 * no warnings on the way.
 */
#include "fmprotocols.h"
#include "helptesting.h"
#include "protocolsfixture.h"

#include <QTableView>

#include <gtest/gtest.h>

namespace {

using ProtocolsHelpTest = ProtocolsFixture;

// F1 in the protocols' grid opens the list's page.
TEST_F(ProtocolsHelpTest, F1InTheProtocolListOpensItsPage)
{
    HelpProbe probe;
    ASSERT_NO_FATAL_FAILURE(startAs(QStringLiteral("SYSDBA"), {}));
    TfmProtocols window(&m_application);
    auto *grid = window.findChild<QTableView *>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(HelpProbe::PressF1(grid), QStringLiteral("7000.html"));
    EXPECT_EQ(HelpProbe::Viewer()->PageTitle(), QStringLiteral("Список протоколов"));
    EXPECT_TRUE(probe.Warnings.isEmpty()) << probe.Warnings.join(u'\n').toStdString();
}

} // namespace
