#pragma once

#include "testlistparams.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace fb {
class Query;
class Transaction;
} // namespace fb

// What the exam sheet wizard and the module sheet wizard have in common without their widgets:
// the prepared sheets, numbered from a copy of the numbering (preparing again gives the same
// numbers, and the wizard's own N moves on only when the sheets are created), and their
// creation in the data module's shared transaction under a save point, committed once; a
// failure at any sheet rolls the whole run back. Sheets once created cannot be created again
// from the same preparation.
class TTestListCreateBase : public TTestListParams
{
public:
    virtual ~TTestListCreateBase();

    TTestListSet &Sheets() { return m_sheets; }
    const TTestListSet &Sheets() const { return m_sheets; }

    // Creates the prepared sheets (needs "actMarkBookAddTestList"): headers, students and
    // journal rows, one commit. progress is told each sheet's position. Afterwards AutoNum.N is
    // the next free number. Raises with nothing written when any part fails.
    void Create(const std::function<void(int)> &progress = {});
    bool Created() const { return m_created; }
    // The created sheets' keys joined with ", ", for printing.
    QString TestListIds() const { return m_ids.join(QStringLiteral(", ")); }

protected:
    TTestListCreateBase() = default;

    // Forgets the previous preparation and sets the rules of the new one; maxStudents is the
    // limit of checked students per sheet (-1 for none).
    void beginPrepare(int maxStudents);
    // Runs addStudents, which adds the students to the sheets, and numbers the sheets. A
    // failure closes students and leaves no sheets.
    void prepare(fb::Query &students, const std::function<void()> &addStudents);
    // The heading fields both kinds of sheet read: DEPARTMENTID, DEPARTMENT, SEMESTER, EDUYEAR,
    // EDUYEARSTR, DISCIPLINEID, DISCIPLINE.
    static TTestList readHeading(const fb::Query &heading);
    // Fills a new sheet's heading from heading, keeping the sheet's group, date and position.
    static void takeHeading(TTestList &sheet, const TTestList &heading);

    // Writes the prepared sheets in the transaction (the save point is set); answers the keys
    // of the created sheets.
    virtual QStringList createSheets(fb::Transaction &tran,
                                     const std::function<void(int)> &progress)
            = 0;
    // The journal row of a created sheet.
    static void journalCreated(fb::Transaction &tran, const TTestList &sheet);

    TTestListSet m_sheets;

private:
    int m_nextN = 1;
    bool m_prepared = false;
    bool m_created = false;
    QStringList m_ids;
};
