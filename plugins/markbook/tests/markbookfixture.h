#pragma once

#include "markbook.h"
#include "pluginfixture.h"

#include <velmfb/database.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <memory>

// The record card on the real host: the register fixture's installation (students 101 to 105
// in the order of their names) with disciplines 1 to 3 ("П" practice for 3), and a TMarkBook
// whose questions are answered from Answers (default: yes) and recorded in Questions, and whose
// errors and notices are recorded in Errors.
class MarkBookFixture : public RegisterFixture
{
public:
    // Runs statements as SYSDBA, committed.
    void sql(const QString &script) { m_db.run(script); }

protected:
    void SetUp() override;
    void TearDown() override;
    // Logs in as SYSDBA (every right), or as PETROV (role VELMOR_OPERATOR) in a group holding
    // the rights given, prepares the host and makes the card (not loaded yet).
    void start(const QString &user = QStringLiteral("SYSDBA"),
               const QString &groupRights = QString());

    // Marks these rows of the register (0-based) as the user would with the mouse.
    void mark(const QList<int> &rows);
    // Makes the row current, raising the register's scroll events.
    void moveTo(int row);

    // A plan (semester of 2020/21 unless told) with lines "discipline:type:form:hours",
    // committed.
    void plan(qint64 student,
              int semester,
              const QStringList &lines,
              int markSystem = 5,
              int year = 2020);

    QVariant scalar(const QString &sql);
    int journalRows(const QString &action = {});

    std::unique_ptr<TMarkBook> m_card;
    QStringList Questions;
    std::deque<MsgButton> Answers;
    MsgButton DefaultAnswer = MsgButton::Yes;
    QStringList Errors;
};
