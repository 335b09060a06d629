#pragma once

#include "minstatpackage.h"

#include <hostfixture.h>

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// An installation's schema with DBCode 01, OrgCode 123 and a workplace name in the registry.
class MinStatFixture : public testing::Test
{
protected:
    void SetUp() override;

    // A student of speciality 1 at faculty 1 (budget, full-time, studying unless said).
    struct Student
    {
        qint64 id;
        int course = 1;
        QString sex = QStringLiteral("М");
        QString eduForm = QStringLiteral("ДН");
        QString eduBasis = QStringLiteral("Б");
        int status = 1;
        QVariant country = {};   // COUNTRYID, null for none
        QVariant admission = {}; // ADMISSIONDATE
    };
    void addStudent(const Student &s);
    // One HS_* row: table, student, date, column, value.
    void addHistory(const QString &table,
                    qint64 student,
                    const QDate &date,
                    const QString &column,
                    const QVariant &value);
    void setParameter(const QString &name, const QVariant &value);

    QString path(const QString &name) const { return m_dir.filePath(name); }
    // A statistics package of the demo period, filled from the database, saved as name.
    QString savedStatPackage(const QString &name, const QString &dbCode = QStringLiteral("01"));

    static QDate d(int y, int m, int day) { return QDate(y, m, day); }

    TestRegistry m_registry;
    SchemaDatabase m_db;
    QTemporaryDir m_dir;
};
