#include <lxlib/registry.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The host of this build started on an installation whose user has a copy of the client: the
// machine's file names build 5.0.1.5, the user's layer another build and a copy that records
// how it was started.
class HandOffTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("config")));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("copy")));
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("VELMOR_REGISTRY"),
                             m_dir.filePath(QStringLiteral("registry.ini")));
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                             m_dir.filePath(QStringLiteral("config")));
        m_environment.insert(QStringLiteral("XDG_STATE_HOME"),
                             m_dir.filePath(QStringLiteral("state")));
        m_environment.insert(QStringLiteral("VELMOR_CREDENTIALS"),
                             QStringLiteral("IVANOVA\nsecret"));
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_environment.remove(QStringLiteral("VELMOR_REGISTRY_LAYER"));
        QFile copy(m_dir.filePath(QStringLiteral("copy/velmor")));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write("#!/bin/sh\n"
                   "echo \"$*|$VELMOR_CREDENTIALS\" > \"$(dirname \"$0\")/started\"\n");
        copy.close();
        copy.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void install(const QString &userVersion)
    {
        QFile machine(m_dir.filePath(QStringLiteral("registry.ini")));
        ASSERT_TRUE(machine.open(QIODevice::WriteOnly | QIODevice::Truncate));
        machine.write("[Software/Orvane/Velmor/5]\nVersion=5.0.1.5\n");
        machine.close();
        QFile user(m_dir.filePath(QStringLiteral("config/velmor/registry.ini")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("config/velmor")));
        ASSERT_TRUE(user.open(QIODevice::WriteOnly | QIODevice::Truncate));
        user.write(
                QStringLiteral("[MachineLayer/Software/Orvane/Velmor/5]\nVersion=%1\nBinPath=%2\n")
                        .arg(userVersion, m_dir.filePath(QStringLiteral("copy")))
                        .toUtf8());
        user.close();
        QFile::remove(m_dir.filePath(QStringLiteral("copy/started")));
    }

    // Runs the host without a configured connection in automation mode, which ends at once
    // when it runs itself.
    QString runHost()
    {
        QProcess host;
        host.setProcessEnvironment(m_environment);
        host.start(QStringLiteral(VELMOR_BIN_DIR "/velmor"), {QStringLiteral("--automation")});
        EXPECT_TRUE(host.waitForFinished(30000));
        QFile started(m_dir.filePath(QStringLiteral("copy/started")));
        return started.open(QIODevice::ReadOnly) ? QString::fromUtf8(started.readAll()).trimmed()
                                                 : QString();
    }

    QTemporaryDir m_dir;
    QProcessEnvironment m_environment;
};

} // namespace

TEST_F(HandOffTest, TheHostStartsTheUsersNewerCopyOnly)
{
    // Newer: the copy runs with the same arguments and the credentials as they came.
    install(QStringLiteral("5.0.1.6"));
    EXPECT_EQ(runHost(), QStringLiteral("--automation|IVANOVA\nsecret"));
    // The same build or an older one: this host runs itself.
    install(QStringLiteral("5.0.1.5"));
    EXPECT_EQ(runHost(), QString());
    install(QStringLiteral("5.0.1.4"));
    EXPECT_EQ(runHost(), QString());
}
