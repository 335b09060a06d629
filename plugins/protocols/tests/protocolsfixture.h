#pragma once

#include "pluginfixture.h"
#include "printers.h"
#include "protocolmaster.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <memory>

// The protocols on the real host: the register fixture's installation with the shipped rights
// and protocol.pass, an operator PETROV, and a credit cohort the test builds: disciplines,
// variants of modules, students taking them from the first semester of 2024 and their module
// sheets.
class ProtocolsFixture : public RegisterFixture
{
public:
    static constexpr int Year = 2024;
    static constexpr int Semester = 1;
    static constexpr int Speciality = 1;
    static constexpr int Department = 1;

    // One module result: the total and its final control part (the rest is current work), or
    // a named result.
    struct Result
    {
        int total;
        int test;
        int named = 0;
    };

protected:
    void SetUp() override;
    void TearDown() override;

    // A discipline with a variant of that many modules, all in the protocol's semester;
    // returns the variant's key. Keys of modules are variant + 1, + 2...
    qint64 addDiscipline(int disciplineId, int modules = 1);
    // A student of the speciality (and department) taking the variant from the semester.
    void addStudent(qint64 studentId,
                    const QString &fio,
                    qint64 variant,
                    int disciplineId,
                    int speciality = Speciality,
                    int department = Department);
    // A sheet of the module dated so, with the students' results; returns its key.
    qint64 addSheet(qint64 module,
                    const QDate &date,
                    std::initializer_list<std::pair<qint64, Result>> results,
                    bool retake = false);

    TProtocolMasterArgs argsFor(int disciplineId) const;
    // A master for the discipline with the speciality given (no current student needed).
    std::unique_ptr<TProtocolMaster> master(int disciplineId, int rankingType = 0);
    // Creates and commits; the protocol's key, or a failed test with the log.
    QVariant create(TProtocolMaster &m);
    // The protocol's students in place order: "FIO:ECTS" (FX students too).
    QStringList ranking(const QVariant &protocolId);
    // Its thresholds: "ECTS min-max".
    QStringList thresholds(const QVariant &protocolId);
    QVariant scalar(const QString &sql);
    void confirm(const QVariant &protocolId, const QString &number = QStringLiteral("1"));

    qint64 m_nextKey = 900000;
};
