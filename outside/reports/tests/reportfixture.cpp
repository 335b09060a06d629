/*
 * Gives each report test a fresh embedded database: the constructor creates the tables and fills
 * them in two script runs. writeReport and path place report files in the test's own temporary
 * folder, and addStudents appends bulk rows to group 1.
 */
#include "reportfixture.h"

#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QDir>
#include <QFile>

ReportFixture::ReportFixture()
{
    // SET TERM lets the trigger's body keep its semicolons. The trigger stamps each SELECTEDIDS
    // row with its transaction, and ON COMMIT DELETE ROWS empties the table at every commit.
    m_db.run(QStringLiteral(R"(
CREATE GLOBAL TEMPORARY TABLE SELECTEDIDS (SELID BIGINT NOT NULL, TRANID BIGINT)
    ON COMMIT DELETE ROWS;
SET TERM ^ ;
CREATE TRIGGER SELECTEDIDS_BI FOR SELECTEDIDS ACTIVE BEFORE INSERT POSITION 0
AS BEGIN NEW.TRANID = CURRENT_TRANSACTION; END^
SET TERM ; ^
CREATE TABLE PARAMETERS (PARAMETERNAME VARCHAR(30) NOT NULL PRIMARY KEY,
    PARAMETERVALUE VARCHAR(100));
CREATE TABLE GRP (GRPID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20));
CREATE TABLE STUD (ID BIGINT NOT NULL PRIMARY KEY, FIO VARCHAR(60), GRPID INTEGER,
    BIRTH DATE, AVGMARK NUMERIC(5,2), CODE VARCHAR(10), NOTE VARCHAR(200));
)"));
    // The rows include NULL dates, codes and notes, and notes holding "=", ";" and double quotes.
    m_db.run(QStringLiteral(R"(
INSERT INTO PARAMETERS VALUES ('OrgName', 'Медицинский университет');
INSERT INTO GRP VALUES (1, '3104');
INSERT INTO GRP VALUES (2, '3105');
INSERT INTO GRP VALUES (3, 'Группа №7');
INSERT INTO STUD VALUES (11, 'Андреев Андрей', 1, '2001-02-03', 4.50, '0123', '=1+1');
INSERT INTO STUD VALUES (12, 'Борисов Борис', 1, '2002-03-04', 3.75, '3104', 'a;b "c"');
INSERT INTO STUD VALUES (21, 'Васильев Василий', 2, '2000-12-31', 5.00, NULL, NULL);
INSERT INTO STUD VALUES (31, 'Григорьев Григорий', 3, NULL, 4.00, '31', NULL);
)"));
}

QString ReportFixture::path(const QString &name) const
{
    // Resolves a name inside the test's temporary folder.
    return QDir(m_dir.path()).filePath(name);
}

QString ReportFixture::writeReport(const QString &name, const QString &xml) const
{
    QFile file(path(name));
    file.open(QIODevice::WriteOnly);
    // Encodes as UTF-8; the file is closed when QFile goes out of scope, and its path is returned.
    file.write(xml.toUtf8());
    return file.fileName();
}

void ReportFixture::addStudents(int count)
{
    fb::Transaction tr(m_db.database());
    // One prepared insert, reused with new parameters on each pass, inside one transaction.
    fb::Query insert(tr,
                     QStringLiteral("insert into STUD (ID, FIO, GRPID, BIRTH, AVGMARK) "
                                    "values (:ID, :FIO, 1, '2000-01-01', 4)"));
    for (int i = 0; i < count; ++i) {
        // Keys run from 1000. For count 3, the rows get keys 1000 to 1002, named "Студент 0" to
        // "Студент 2", all with birth date 2000-01-01 and mark 4.
        insert.setParam(QStringLiteral("ID"), qint64(1000 + i));
        insert.setParam(QStringLiteral("FIO"), QStringLiteral("Студент %1").arg(i));
        insert.execute();
    }
    // Nothing is visible to other transactions until this commit.
    tr.commit();
}
