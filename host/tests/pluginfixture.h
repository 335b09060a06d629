#pragma once

#include "hostfixture.h"
#include "velmapplication.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <velmlib/velmutils.h>

#include <deque>

#include <gtest/gtest.h>

class TfmStudentList;

// The log of this process in a file of the test's own, every level written, while the object
// lives.
class TestLog
{
public:
    TestLog();
    ~TestLog();

    QString Text() const;
    // The lines that contain the text, in order.
    QStringList Lines(const QString &containing) const;

private:
    QTemporaryDir m_dir;
    int m_previousLevel;
};

// A personal-mode installation with the schema, the shipped options and five students of one
// owner, in the order of their names: 101 Андреев, 102 Борисов, 103 Васильев, 104 Григорьев,
// 105 Дмитриев. start() logs in as SYSDBA (login()) and prepares the application with its
// plug-ins and main window (prepare()); TearDown unprepares it.
class RegisterFixture : public testing::Test
{
public:
    // Runs statements as SYSDBA, committed.
    void sql(const QString &script) { m_db.run(script); }

protected:
    void SetUp() override;
    void TearDown() override;
    void start();
    void login();
    void prepare();

    // The installation's rights (installation/options/rights.xml) as the options' rights.cml.
    void installRights();
    // The operator PETROV (UGID 11, password "petrov", role VELMOR_OPERATOR).
    void addOperator();
    // PETROV in the group "Деканаты" (UGID 10) with these rights.
    void addOperatorGroup(const QString &groupRights);
    // Logs in as SYSDBA, or as PETROV in his group with these rights; then prepares the host.
    void startAs(const QString &user, const QString &groupRights);
    // A question a window asks: recorded in Questions and answered with the next of Answers,
    // else with DefaultAnswer.
    MsgButton answer(const QString &text);

    QStringList Questions;
    std::deque<MsgButton> Answers;
    MsgButton DefaultAnswer = MsgButton::Yes;

    TestRegistry m_registry;
    SchemaDatabase m_db;
    QTemporaryDir m_options;
    TestLog m_log;
    TVelmApplication m_application;
    TfmStudentList *m_window = nullptr;
};
