#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fb {

// The fixture of a test against the loopback server (see TestServer). SetUp skips the test
// when no server answers (when the server is required, the program stops instead), reads the
// SYSDBA password and opens a temporary folder to the server process for the test's files.
// A fixture that derives from it calls ServerTest::SetUp first and returns when the test was
// skipped or failed:
//
//     void SetUp() override
//     {
//         fb::ServerTest::SetUp();
//         if (IsSkipped() || HasFatalFailure())
//             return;
//         ...
//     }
class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override;

    // A file of the test's folder, and its database name as the server is asked for it.
    QString filePath(const QString &name) const { return dir.filePath(name); }
    QString databaseName(const QString &name) const;

    QTemporaryDir dir;
    // SYSDBA's.
    QString password;
};

} // namespace fb
