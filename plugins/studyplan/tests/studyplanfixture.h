#pragma once

#include "pluginfixture.h"
#include "studyplans.h"

#include <velmfb/database.h>

#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <memory>

// The curricula on the real host: the register fixture's installation with the shipped rights
// (rights.cml), a user PETROV (password "petrov", role VELMOR_OPERATOR) in a group "Деканаты"
// whose rights the test gives, disciplines of the grade book's guide, and two curricula of
// 2025/26 for Лечебное дело: 1001 (semester 1, three lines, one of them practice) and 1002
// (semester 2, confirmed, one line). plans() makes a TStudyPlans whose questions are answered
// from Answers (default: yes) and recorded in Questions.
class StudyPlanFixture : public RegisterFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Logs in as user (SYSDBA, or PETROV with the group's rights) and prepares the host.
    void start(const QString &user = QStringLiteral("SYSDBA"),
               const QString &groupRights = QString());
    // A TStudyPlans with the fixture's answers, its list read for the filter.
    TStudyPlans &plans(const TStudyPlans::Filter &filter = {});
    void answerFor(TStudyPlans &plans);

    QVariant scalar(const QString &sql);
    // The journal rows of the module "Учебный план" and their children, as "action:text".
    QStringList journal();
    // The committed lines of a curriculum as "order:discipline:type:form:hours...".
    QStringList committedLines(qint64 epTitleId);

    std::unique_ptr<TStudyPlans> m_plans;

    static constexpr qint64 Plan1 = 1001;
    static constexpr qint64 Plan2 = 1002;
};
