#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class IVelmApplication;

namespace fb {
class Query;
class Transaction;
} // namespace fb

// What an exam sheet and a module sheet have in common without their widgets: the heading read
// into fields, the students' rows, the window's own transaction, the rights, and the saving,
// cancelling, deletion and printing of the sheet.
//
// Every change (the number, the date, a result, a student removed) is written into the
// transaction at once and stays pending until Save commits it with a journal row, or Cancel
// rolls it back. Changes need "TestListEdit"; deleting the sheet "actTestListDelete".
class TTestListSheetBase : public QObject
{
    Q_OBJECT

public:
    ~TTestListSheetBase() override;

    fb::Transaction &Tran() const { return *m_tran; }

    // Reads the sheet; LxError when there is none with this key.
    void Open(const QVariant &testListId);
    QVariant TestListId() const { return m_testListId; }
    // A heading field by its (upper-case) name; TESTLISTNUM, TESTDATE and ISRETAKE are there
    // on every sheet.
    QVariant Header(const QString &field) const;
    bool IsRetake() const;

    virtual int RowCount() const = 0;
    // The row of a student, -1 when he is not on the sheet.
    int FindStudent(qint64 studentId) const;

    bool CanEdit() const;
    bool CanDelete() const;
    // Changes wait in the transaction.
    bool Modified() const { return m_written; }
    // Something was saved or the sheet deleted: the caller reads its results again.
    bool ReportsChange() const { return m_reportsChange; }

    // The number (at most TAutoNum::MaxLength characters) and the date of the sheet.
    void SetNumber(const QString &number);
    void SetDate(const QVariant &date);

    void Save();
    void Cancel();
    // Prints the committed sheet; refused with LxError while changes are pending, which would
    // not be on the paper.
    void Print(IVelmApplication *application = nullptr);

    // A date as the sheets and their journal rows show it.
    static QString DateText(const QVariant &date);

signals:
    void Changed();

protected:
    explicit TTestListSheetBase(QObject *parent);

    // The table of the sheets' headings (TESTLISTID, TESTLISTNUM, TESTDATE).
    virtual QString table() const = 0;
    // The select of the heading, by ?TESTLISTID.
    virtual QString headerSelect() const = 0;
    // The report the sheet is printed with.
    virtual QString reportFile() const = 0;
    // Reads what the sheet's rows are shown with, once; the transaction is started.
    virtual void readGuides() {}
    // The heading is read and TestListId set: completes the heading and reads the rows.
    virtual void readRows() = 0;
    virtual void clearRows() = 0;
    virtual qint64 rowStudentId(int row) const = 0;
    // Refuse (LxError) a change of the heading, or the new date (invalid for none).
    virtual void checkHeading() const {}
    virtual void checkDate(const QDate &date) const { Q_UNUSED(date) }
    // Refuses (LxError) the deletion of the sheet.
    virtual void checkDelete() const {}

    // LxError without "TestListEdit" or an open sheet.
    void requireEdit() const;
    // A change was written into the transaction.
    void written();
    // Deletes the sheet with a journal row and commits; before runs first, in the same
    // transaction. A failure rolls everything back and reads the sheet again.
    void deleteSheet(const std::function<void()> &before = {});
    // The date the sheet has in the database: as it was read, or as it was last saved.
    QDate storedDate() const { return m_storedDate; }

    QVariantHash m_header;

private:
    // Writes a field of the heading.
    void writeHeading(const QString &field, const QVariant &value);

    std::unique_ptr<fb::Transaction> m_tran;
    // Prepared once for the window's reopenings.
    std::unique_ptr<fb::Query> m_headerQuery;
    QVariant m_testListId;
    QDate m_storedDate;
    bool m_guidesRead = false;
    bool m_written = false;
    bool m_reportsChange = false;
};
