#pragma once

#include "planlist.h"

#include <velmlib/velmutils.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class IVelmApplication;

namespace fb {
class DataSet;
class Transaction;
} // namespace fb

// The traditional curricula without their widgets: the list and its commands (TPlanList over
// EPTITLE) and the lines of the current curriculum with their rules and journal rows.
//
// Line changes stay in the window's transaction until Save (commit retaining); Cancel rolls
// them back. Changing lines needs the right "StudyPlanEdit"; without it a change is dropped
// without a word. The curriculum commands check their own rights (the action names) where they
// run. Delete, delivery and export work on committed rows, so unsaved line changes are asked
// about first.
//
// Questions go through Ask and Confirm (VelmLib's message boxes unless a test sets them);
// errors are raised as LxError.
class TStudyPlans : public TPlanList
{
    Q_OBJECT

public:
    explicit TStudyPlans(IVelmApplication *application, QObject *parent = nullptr);
    ~TStudyPlans() override;

    // The hour columns in the order of the grid.
    static const QStringList &HourColumns();
    // The line type of practice.
    static QString PracticeType()
    {
        // NOTR: stored as the line type
        return QStringLiteral("П");
    }

    fb::DataSet &Lines() const { return *m_lines; }

    // Every discipline (offered() says which are offered for new lines), line types and forms
    // of control.
    const QList<GuideItem> &Disciplines() const { return m_disciplines; }
    const QList<GuideItem> &DisciplineTypes() const { return m_types; }
    const QList<GuideItem> &FormReports() const { return m_forms; }
    QString DisciplineName(const QVariant &id) const;

    // The lines of the current curriculum, sorted by SORTORDER.
    bool CanEditLines() const;
    int LineCount() const;
    int CurrentLine() const;
    // Makes the line current, writing the line being edited first when it is another.
    void SetCurrentLine(int row);
    // A line's value (the typed one for the line being edited); ALLHOURS is the sum of the
    // hours. Null beyond the lines.
    QVariant LineValue(int row, const QString &column) const;
    bool IsPractice(int row) const;
    // Whether a column of the line may be typed into: the right, and for a practice line not
    // the theoretical, laboratory and seminar hours.
    bool LineColumnEditable(int row, const QString &column) const;
    // Types a value into a line. DISCIPLINEID takes a key or an offered discipline's name
    // (and gives an untyped line the discipline's own type), DISCIPLINETYPE and FORMREPORT a
    // code of their guides, the hours and PHOURS/PWEEKS whole numbers; an empty text is null.
    // Without the right nothing happens (false); a bad value raises LxError and changes
    // nothing.
    bool SetLineValue(int row, const QString &column, const QVariant &value);
    // Appends a line numbered after the last one with FORMREPORT "-"; false without the right.
    bool AppendLine();
    // Writes the line being edited into the transaction. A practice line without hours or
    // weeks, a line without discipline or type, and negative hours are refused with an error
    // and the line stays in edit; so does a database error.
    void PostLine();
    void CancelLine();
    bool Editing() const;
    // A line is being edited, or lines were written and not yet saved.
    bool ChangesPending() const override;
    // Deletes the lines after the question: one line with its journal row, several with a
    // parent row and a child row naming each. False without the right (nothing asked) or
    // when the user declined.
    bool DeleteLines(const QList<int> &rows);
    // Exchanges the line's number with its neighbour's; the line stays current and shows at
    // its new place.
    void MoveLine(int row, bool down);
    qint64 Sum(const QString &column) const;

    // Posts and commits retaining; raises on failure with the transaction as it was.
    void Save() override;
    // Drops every unsaved line change and reads the lines again.
    void CancelChanges() override;

    // Delivery and import are done by entry points of their own; until they are set, their
    // commands stay disabled.
    static std::function<bool(TStudyPlans &plans, qint64 epTitleId)> DeliverEntry;
    static std::function<bool(TStudyPlans &plans)> ImportEntry;
    bool Import();

signals:
    // The lines changed as a whole.
    void LinesChanged();
    // A line's values changed.
    void LineChanged(int row);

protected:
    void openContent() override;
    bool deliver(qint64 planId) override;

private:
    void requireLines() const;
    bool blankAppended() const;
    QVariant checkedValue(const QString &column, const QVariant &value) const;
    static QVariant wholeNumber(const QVariant &value, const QString &caption);

    std::unique_ptr<fb::DataSet> m_lines;
    bool m_written = false;
    QList<GuideItem> m_disciplines, m_types, m_forms;
    QHash<int, QString> m_disciplineNames;
};
