#pragma once

#include "placeplan.h"
#include "pluginfixture.h"

#include <velmfb/database.h>

#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <memory>

// The placement plans on the real host: the register fixture's installation with the shipped
// rights (rights.cml), a user PETROV (password "petrov", role VELMOR_OPERATOR) in a group
// "Деканаты" whose rights the test gives, and a TPlacePlan whose questions are answered from
// Answers (default: yes) and recorded in Questions, and whose errors are recorded in Errors.
class PlacePlanFixture : public RegisterFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Logs in as user (SYSDBA, or PETROV with the group's rights), prepares the host and makes
    // the plan (no year chosen).
    void start(const QString &user = QStringLiteral("SYSDBA"),
               const QString &groupRights = QString());
    // Gives a plan's questions the fixture's answers and records its errors.
    void answerFor(TPlacePlan &plan);

    QVariant scalar(const QString &sql);
    int journalRows();
    // A second connection of another user, as another workplace would hold it.
    std::unique_ptr<fb::Database> connectAs(const QString &user);
    // The year's rows as "number:key:appointment", in the order of their numbers (committed).
    QStringList committedRows(int year);

    std::unique_ptr<TPlacePlan> m_plan;
    QStringList Errors;
};
