#pragma once

#include "installationfixture.h"

#include <velmfb/database.h>

#include <QVariantHash>

#include <gtest/gtest.h>

#include <memory>

// An installed database with two program users besides SYSDBA: a plain operator and an
// administrator who holds his rights only through the group of administrators. The same
// tests run on a local file opened by the embedded engine (which, for a user other than
// SYSDBA, enforces privileges as a server does) and on the server, where the users get
// server accounts. Server runs are skipped when no server answers.
class SecurityRulesTest : public ::testing::TestWithParam<bool>
{
public:
    static constexpr bool Embedded = false;
    static constexpr bool Server = true;

protected:
    void SetUp() override;
    void TearDown() override;

    bool onServer() const { return GetParam(); }
    // A connection as this user with the role every login names (or another one).
    std::unique_ptr<fb::Database>
    connectAs(const QString &user, const QString &role = QStringLiteral("VELMOR_OPERATOR"));
    // Runs one statement in its own transaction and commits.
    void run(fb::Database &db, const QString &sql, const QVariantHash &params = {});
    QVariant scalar(fb::Database &db, const QString &sql);

    // Base64 of "secret", the program password both users are given.
    static const QString SecretBase64;

    InstallationFixture fixture;
    QString database; // as the programs name it: a path, or localhost:path
    QString sysdbaPassword = QStringLiteral("masterkey");
    QString plainUser;
    QString adminUser;
    std::unique_ptr<fb::Database> sysdba;

private:
    bool m_accountsMade = false;
};
