/*
 * Gives each test its own database file in a fresh temporary folder. One constructor creates the
 * file; the other copies a template and connects to the copy. Both take their connection settings
 * from params(), so a second Database built from params() reaches the same file. run executes a
 * script in a new Transaction and commits only when the script left it active.
 */
#include "testdatabase.h"

#include <velmfb/scriptrunner.h>

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace fb {

TestDatabase::TestDatabase(const QString &fileName)
    : m_dir(QDir::tempPath() + QStringLiteral("/velmfb-test-XXXXXX"))
    , m_path(m_dir.filePath(fileName))
    , m_database(std::make_unique<Database>())
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder for the test database");
    m_database->setParams(params());
    m_database->create();
}

TestDatabase::TestDatabase(CopyTag, const QString &source, const QString &fileName)
    : m_dir(QDir::tempPath() + QStringLiteral("/velmfb-test-XXXXXX"))
    , m_path(m_dir.filePath(fileName))
    , m_database(std::make_unique<Database>())
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder for the test database");
    if (!QFile::copy(source, m_path))
        throw std::runtime_error("cannot copy the template database " + source.toStdString());
    // The copy is set to owner read and write whatever permissions the template file had, so the
    // test can write to the database.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    m_database->setParams(params());
    m_database->connect();
}

TestDatabase::~TestDatabase()
{
    try {
        m_database->disconnect();
    } catch (...) {
        // The folder is removed anyway.
    }
}

ConnectParams TestDatabase::params() const
{
    ConnectParams p;
    p.databaseName = m_path;
    p.userName = QStringLiteral("SYSDBA");
    p.password = QStringLiteral("masterkey");
    return p;
}

void TestDatabase::run(const QString &script)
{
    Transaction tr(*m_database);
    ScriptRunner runner(tr);
    runner.run(script);
    // When the script itself has ended the transaction, there is nothing left to commit.
    if (tr.isActive())
        tr.commit();
}

} // namespace fb
