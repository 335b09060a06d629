#pragma once

#include "markbookframe.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class TMarkBook;

namespace fb {
class DataSet;
class Transaction;
} // namespace fb

// The credit page of the record card without its widgets: the semesters in which the student
// takes modules, the results of the chosen semester as a tree (disciplines, their modules,
// earlier attempts of a module), and the page's commands with their rules.
//
// Removing a discipline runs in the page's own transaction until the card saves or cancels;
// its journal row goes with it. The sheet windows and the protocols plug-in write in their own
// transactions; the page reloads its results after them, keeping the semester and the
// discipline.
class TMarkBook_B : public QObject, public IMarkBookFrame
{
    Q_OBJECT

public:
    // A row of the results: DISCIPLINETYPE "M" for a module, "R" for an earlier attempt.
    enum class Level { None, Discipline, Module, Attempt };

    explicit TMarkBook_B(TMarkBook &card, QObject *parent = nullptr);
    ~TMarkBook_B() override;

    TMarkBook &Card() const { return m_card; }
    fb::Transaction &Tran() const { return *m_tran; }
    // SP_GET_STUDENTMARKS of the chosen semester, rows in the procedure's order.
    fb::DataSet &Results() const { return *m_results; }

    // IMarkBookFrame
    void Load() override;
    void Save() override;
    void Cancel() override;
    void UpdateCommands() override { emit CommandsChanged(); }
    bool Written() const override { return m_written; }

    // Semesters: "%s семестр %s уч. года" by semester, then year.
    QStringList SemesterTitles() const;
    int SemesterCount() const;
    // The chosen semester (-1 for none) and its key EDUYEAR * 100 + SEMESTER (0 for none).
    int CurrentSemester() const { return m_semester; }
    int StudyPlanId() const;
    int EduYear() const;
    int Semester() const;
    // Chooses a semester (the box's change) and reloads the results.
    void SetCurrentSemester(int index);
    // Reads the results again, keeping the current discipline or module.
    void ReloadResults();

    // The current row of the results (-1 for none).
    int CurrentRow() const { return m_row; }
    void SetCurrentRow(int row);
    // The row whose ID is this, -1 when there is none; the parent row of a row.
    int FindRow(const QVariant &id) const;
    int ParentRow(int row) const;
    Level RowLevel(int row) const;
    QVariant Value(int row, const QString &field) const;
    // The texts of the columns as the tree shows them.
    QString TitleText(int row) const;
    // "Индив.": the individual work of a module or attempt; for a discipline with a protocol
    // its grade with the protocol.
    QString IndText(int row) const;
    // "Итог": a named result's name, otherwise the number.
    QString ResultText(int row) const;
    QString ResultName(int markId) const;

    // Commands and their rules.
    bool CanAddTestList() const;
    bool CanShowTestList() const;
    bool CanPrintDiscipline() const;
    bool CanProtocolCreate() const;
    bool CanProtocolShow() const;
    bool CanDeleteDiscipline() const;

    // Removes the current discipline from the student (or from every selected student) after
    // a question. False when declined.
    bool DeleteDiscipline();
    // The module sheet wizard for the current module; reloads when it created sheets.
    void AddTestList();
    // The sheet of the current row; reloads when the window changed something.
    void ShowTestList();
    // The double click: a module opens its sheet or the wizard, a discipline its protocols.
    void Activate(int row);
    // "Ведомость успеваемости по дисциплине" of the current row's discipline.
    void PrintDiscipline();
    // The protocols plug-in's master for the current discipline; reloads afterwards.
    void ProtocolCreate();
    void ProtocolShow();

    // The sheet wizard (STUDENTID, semester key, module VARIANTID): true when it created sheets.
    std::function<bool(const QVariant &studentId, int studyPlanId, const QVariant &variantId)>
            ExecTestListCreate;
    // The sheet window (TESTLISTID, STUDENTID): true when it changed something.
    std::function<bool(const QVariant &testListId, const QVariant &studentId)> ExecTestList;

signals:
    void SemestersChanged();
    // The results were read again.
    void ResultsChanged();
    void RowChanged(int row);
    void CommandsChanged();

private:
    void openSemesters();
    void openResults();
    void readResultNames();
    void requireEdit() const;
    void requireDiscipline() const;
    void journal(const QString &text, qint64 *id = nullptr);
    void written();
    QVariant current(const QString &field) const;

    TMarkBook &m_card;
    std::unique_ptr<fb::Transaction> m_tran;
    std::unique_ptr<fb::DataSet> m_semesters;
    std::unique_ptr<fb::DataSet> m_results;
    QHash<int, QString> m_resultNames;
    bool m_namesRead = false;
    QHash<qint64, int> m_rowOf;
    int m_semester = -1;
    int m_row = -1;
    int m_rememberedPlan = 0;
    QVariant m_rememberedVariant;
    bool m_written = false;
};
