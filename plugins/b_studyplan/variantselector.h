#pragma once

#include "studyplanparams.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

#include <velmlib/velmutils.h>

namespace fb {
class DataSet;
class Transaction;
} // namespace fb

class TVariantEntries;

// Choosing and maintaining the variants of one discipline for one year, without widgets. Its own
// transaction LTR holds every change made in it (through the editor, cloning, deleting) until
// "Подтвердить изменения" commits or "Отменить изменения" rolls back; choosing a variant commits
// too. The tree's rows are SP_GET_VARIANTS: variants with their modules.
//
// Every change needs "StudyPlanEdit" where it runs. Questions go through Ask (Yes/No/Cancel)
// and Confirm; messages through Inform.
class TVariantSelector : public QObject
{
    Q_OBJECT

public:
    struct GuideItem
    {
        int key = 0;
        QString name;
        bool hasVariants = false;
    };

    // The title of a tree row: a variant's parameters or "N. theme" of a module.
    static QString Title(const fb::DataSet &variants, int row);
    // "Т/С": a variant's discipline type, a module's semester offset ("+1").
    static QString TypeOrDelta(const fb::DataSet &variants, int row);

    TVariantSelector(const TStudyplanParams &params,
                     TVariantEntries *entries,
                     QObject *parent = nullptr);
    ~TVariantSelector() override;

    fb::Transaction &LTR() const { return *m_ltr; }
    fb::DataSet &Variants() const { return *m_variants; }
    const TStudyplanParams &Params() const { return m_params; }

    // Reads the years and disciplines and takes the year and discipline as the parameters
    // say (with EditOnly the year is the one kept in the settings).
    void Open();
    const QList<GuideItem> &Years() const { return m_years; }
    // Offered disciplines, those with variants first, each group by name.
    const QList<GuideItem> &Disciplines() const { return m_disciplines; }
    bool YearLocked() const { return m_yearLocked; }
    int EduYear() const { return m_eduYear; }
    int DisciplineId() const { return m_disciplineId; }
    void SetEduYear(int year);
    void SetDisciplineId(int disciplineId);
    // Reads the tree again for the year and discipline, staying on the current variant.
    void Reload();

    // The current variant (a module row gives its variant); 0 when none.
    qint64 CurrentVariant() const;
    bool GoToVariant(qint64 variantId);
    QVariant CurrentVariantValue(const QString &field) const;

    bool CanEdit() const;
    bool CanModify() const;
    bool Changed() const { return m_changed; }

    // The commands; each true when it changed something.
    bool Add();
    bool Edit();
    bool CopyCurrent();
    bool ModifyFromYear();
    bool Delete();
    void Commit();
    void Rollback();
    // "Выбрать": the current variant and the discipline into the parameters, commits. False
    // when no variant is current.
    bool Choose();
    // Closing while changed: Yes commits, No rolls back, Cancel keeps the window (false).
    bool CloseQuestion();
    // Saves the year kept for EditOnly.
    void SaveSettings() const;

    std::function<MsgButton(const QString &text)> Ask;
    std::function<bool(const QString &text)> Confirm;
    std::function<void(const QString &text, bool error)> Inform;

signals:
    void TreeReloaded();
    void ChangedChanged(bool changed);

private:
    void setChanged(bool changed);
    TStudyplanParams editorParams() const;

    TStudyplanParams m_params;
    TVariantEntries *m_entries;
    std::unique_ptr<fb::Transaction> m_ltr;
    std::unique_ptr<fb::DataSet> m_variants;
    QList<GuideItem> m_years;
    QList<GuideItem> m_disciplines;
    bool m_yearLocked = false;
    int m_eduYear = 0;
    int m_disciplineId = 0;
    bool m_changed = false;
};
