/*
 * Test fixture helpers for the options plug-in. SetUp extends the register fixture with the
 * shipped rights definition and options.xml, an operator and an operator group, then logs in.
 * scalar and journalRows read through short transactions of their own on the fixture's database.
 */
#include "optionsfixture.h"

#include <velmdm/security.h>
#include <velmdm/xmlsecurity.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QFile>

QDomDocument OptionsFixture::rightsDefinition()
{
    QFile file(QStringLiteral(VELMOR_SOURCE_DIR "/installation/options/rights.xml"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    // Reads the plain XML source, unlike writeRights, which encodes it.
    SetXmlContent(document, file.readAll(), file.fileName());
    return document;
}

void OptionsFixture::writeRights(const QString &folder)
{
    QFile source(QStringLiteral(VELMOR_SOURCE_DIR "/installation/options/rights.xml"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile cml(folder + QStringLiteral("/rights.cml"));
    ASSERT_TRUE(cml.open(QIODevice::WriteOnly));
    // The file is encoded with DefinitionFileKey, the form the installation's rights.cml takes,
    // and ends with CR LF.
    cml.write(EncodeString(source.readAll(), DefinitionFileKey) + "\r\n");
}

void OptionsFixture::SetUp()
{
    RegisterFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(writeRights(m_options.path()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/installation/options/options.xml"),
                            m_options.filePath("options.xml")));
    addOperator();
    addOperatorGroup(QStringLiteral("DossierView=1"));
    // Restarting the sequence gives rows created by a test ids from 100 up, apart from the
    // fixture's own rows.
    sql(QStringLiteral("alter sequence GEN_SEC_USERSGROUPS_ID restart with 100"));
    ASSERT_NO_FATAL_FAILURE(login());
}

QVariant OptionsFixture::scalar(const QString &sql)
{
    fb::Transaction transaction(m_db.database());
    const QVariant value = fb::Query::scalar(transaction, sql);
    transaction.commit();
    return value;
}

int OptionsFixture::journalRows(const QString &action)
{
    // Counts the administration module's journal rows with the given action type, such as "-" for
    // a delete.
    return scalar(QStringLiteral("select count(*) from JOURNAL_ACTIONS where ACTIONTYPE = '%1' "
                                 "and MODULENAME = 'Администрирование'")
                          .arg(action))
            .toInt();
}

std::unique_ptr<fb::Database> OptionsFixture::connectAs(const QString &user)
{
    auto db = std::make_unique<fb::Database>();
    fb::ConnectParams params = m_db.params();
    params.userName = user;
    params.password = QStringLiteral("x");
    params.role = QStringLiteral("VELMOR_OPERATOR");
    db->setParams(params);
    db->connect();
    return db;
}
