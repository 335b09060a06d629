/*
 * Prepares every server test: it skips the test when TestServer gives a reason, reads the SYSDBA
 * password and opens the temporary folder to the server process.
 */
#include "servertest.h"

#include "testserver.h"

namespace fb {

void ServerTest::SetUp()
{
    const QString reason = TestServer::unavailableReason();
    if (!reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    password = TestServer::sysdbaPassword();
    ASSERT_TRUE(dir.isValid());
    TestServer::shareFolder(dir.path());
}

QString ServerTest::databaseName(const QString &name) const
{
    return TestServer::host() + QLatin1Char(':') + filePath(name);
}

} // namespace fb
