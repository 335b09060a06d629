#pragma once

#include <velmfb/testing/testdatabase.h>

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// An embedded database with the tables the reports read: SELECTEDIDS as the installation
// makes it, PARAMETERS, and groups GRP (1 "3104", 2 "3105", 3 "Группа №7") with students
// STUD: 11 Андреев and 12 Борисов in 3104, 21 Васильев in 3105, 31 Григорьев in group 3.
// Reports are written into a folder of the test's own.
class ReportFixture : public testing::Test
{
protected:
    ReportFixture();

    // Writes a report file (UTF-8) and returns its path.
    QString writeReport(const QString &name, const QString &xml) const;
    QString path(const QString &name) const;
    // Adds students count students of group 1 from key 1000 on.
    void addStudents(int count);

    fb::TestDatabase m_db;
    QTemporaryDir m_dir;
};
