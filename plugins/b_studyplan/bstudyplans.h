#pragma once

#include <planlist.h>

#include <QList>
#include <QVariant>

#include <functional>
#include <memory>

class TVariantEntries;

namespace fb {
class DataSet;
} // namespace fb

// The credit curricula without their widgets: the list of TPlanList over B_STUDYPLAN_TITLE and
// the content of the current curriculum (SP_GET_STUDYPLAN_ITEMS: its variants, their modules
// and a total row) with adding, replacing and removing variants, one per discipline. Content
// changes stay in the window's transaction until Save; Cancel rolls them back.
//
// A curriculum that is confirmed or came from another database (PACKAGEID not 0) is read only,
// and so is every curriculum for a user without "StudyPlanEdit"; the commands check it where
// they run.
class TBStudyPlans : public TPlanList
{
    Q_OBJECT

public:
    TBStudyPlans(IVelmApplication *application,
                 TVariantEntries *entries,
                 QObject *parent = nullptr);
    ~TBStudyPlans() override;

    // The content: VARIANTID, PARENTVARIANTID, ITEMNUM, DMTITLE, DISCIPLINETYPE, CREDITS,
    // HOURS_SELF, HOURS_PRACT, HOURS_ALL, HOURS_AUD, CHILDCOUNT, ITEMTYPE, DISCIPLINEID.
    fb::DataSet &Items() const { return *m_items; }
    // "%s (%s)" of a variant, "%s. %s" of a module, "Всего:" of the total row.
    static QString ItemTitle(const fb::DataSet &items, int row);
    bool IsTotal(int row) const;
    // The variant of a row (a module's parent); 0 for the total row or no row.
    qint64 VariantOfRow(int row) const;

    bool ReadOnly() const;
    bool ChangesPending() const override { return m_modified; }
    void Save() override;
    void CancelChanges() override;
    // Asks "Вы действительно хотите отменить все изменения?" first.
    bool CancelWithQuestion();

    // The content commands; each true when it changed the curriculum.
    bool AddVariant();
    bool ReplaceVariant(int row);
    bool RemoveVariant(int row);

    // Cancels the confirmation of the curricula, all or none: a curriculum from another
    // database stops it with nothing changed. False when the user declined.
    bool CancelConfirmation(const QList<qint64> &ids);
    // The report "Учебный план.xrp" of the curricula.
    void Print(const QList<qint64> &ids);

    // The delivery master for a confirmed curriculum.
    std::function<bool(qint64 studyPlanId)> DeliverEntry;

signals:
    void ContentChanged();

protected:
    void openContent() override;
    bool deliver(qint64 planId) override;

private:
    void requireEditable() const;
    void reopenItems(qint64 goTo);
    int rowOfDiscipline(int disciplineId) const;
    void raiseRefusal(const std::exception &error) const;

    TVariantEntries *m_entries;
    std::unique_ptr<fb::DataSet> m_items;
    bool m_modified = false;
};
