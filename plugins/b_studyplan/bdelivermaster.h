#pragma once

#include <deliverystudents.h>

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class IVelmApplication;
class TVariantEntries;

namespace fb {
class DataSet;
class DataSetTreeModel;
class Transaction;
} // namespace fb

// The credit delivery master without its widgets: four pages (the year, semester and way of
// choosing; a confirmed curriculum; the variants to deliver, checked; the students) and the
// delivery of the checked variants to the checked students as STUDENT2VARIANT rows, all in the
// master's own transaction. Nothing is written before Deliver; a failure at any student undoes
// the whole delivery and the master stays on the students page.
class TBDeliverMaster
{
public:
    enum Page { ParamsPage, PlansPage, TreePage, StudentsPage, PageCount };
    struct Plan
    {
        qint64 id = 0;
        QString title;
    };
    struct Year
    {
        int year = 0;
        QString name;
    };

    TBDeliverMaster(IVelmApplication *application, TVariantEntries *entries);
    ~TBDeliverMaster();

    fb::Transaction &Tran() const { return *m_tran; }

    // From the curricula window (studyPlanId not 0): the first two pages are disabled and the
    // master starts on the variants of that confirmed curriculum. From the plug-in (0): on the
    // first page, by curriculum. Needs "actB_DeliverPlan".
    void Prepare(qint64 studyPlanId);
    Page CurrentPage() const { return m_page; }
    bool PageEnabled(Page page) const { return m_enabled[page]; }

    const QList<Year> &Years() const { return m_years; }
    bool ByPlan() const { return m_byPlan; }
    void SetByPlan(bool on) { m_byPlan = on; }
    int EduYear() const { return m_eduYear; }
    int Semester() const { return m_semester; }
    void SetEduYear(int year) { m_eduYear = year; }
    void SetSemester(int semester) { m_semester = semester; }
    qint64 StudyPlanId() const { return m_studyPlanId; }

    bool CanNext() const;
    bool CanBack() const;
    bool CanFinish() const { return m_page == StudentsPage; }
    // Leaves the page (taking its input; on the variants page the elective question may keep
    // it: false) and prepares the next enabled one.
    bool Next();
    void Back();

    // Page 2: the confirmed curricula of the year and semester.
    const QList<Plan> &Plans() const { return m_plans; }
    int CurrentPlan() const { return m_currentPlan; }
    void SetCurrentPlan(int row) { m_currentPlan = row; }

    // Page 3: the variants with their modules; top-level rows carry check boxes.
    fb::DataSet &Tree() const { return *m_tree; }
    fb::DataSetTreeModel &TreeModel() const { return *m_model; }
    QString VariantList() const { return m_variantList; }
    int ElectiveCount() const { return m_electives; }
    // Adds a variant chosen in the selector, shown checked; LxError when its discipline is
    // listed already. False when nothing was chosen.
    bool AddDiscipline();
    // The checked variants, joined with ",".
    QString CheckedVariants() const;

    // Page 4.
    const TDeliveryStudents &Students() const { return m_students; }
    bool SetStudentChecked(int row, bool checked) { return m_students.SetChecked(row, checked); }
    QString Description() const { return m_description; }

    // "Готово": every checked variant to every checked student, journal rows, commit. With no
    // variant checked it is refused with LxError and nothing is written.
    void Deliver();
    void Cancel();

    // The elective question; Yes goes on.
    std::function<bool(const QString &text)> Confirm;

private:
    void enter(Page page);
    void leave(Page page);
    void loadTree(bool precheck);
    void loadStudents();
    QString checkedDisciplines() const;

    IVelmApplication *m_application;
    TVariantEntries *m_entries;
    std::unique_ptr<fb::Transaction> m_tran;
    std::unique_ptr<fb::DataSet> m_tree;
    std::unique_ptr<fb::DataSetTreeModel> m_model;
    bool m_enabled[PageCount] = {true, true, true, true};
    Page m_page = ParamsPage;
    QList<Year> m_years;
    bool m_byPlan = true;
    int m_eduYear = 0;
    int m_semester = 0;
    qint64 m_studyPlanId = 0;
    QList<Plan> m_plans;
    int m_currentPlan = -1;
    QString m_variantList;
    int m_electives = 0;
    QString m_description;
    TDeliveryStudents m_students;
};
