#pragma once

#include "studyplanparams.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace fb {
class Transaction;
} // namespace fb

// One variant and its modules as the variant editor changes them, without widgets. Works inside
// the caller's transaction behind the save point "VariantEdit": every change is written at
// once (a new variant and a new module are inserted when made), OK keeps them and Cancel rolls
// back to the save point, so an abandoned edit leaves nothing in the caller's transaction.
// Every change needs "StudyPlanEdit". A bad value raises LxError and changes nothing; so does a
// refusal of the database (a module with sheets cannot be deleted).
class TVariantEditor
{
public:
    // Module columns the frame edits; HOURS_ALL (without HOURS_PRACT) is computed.
    static const QStringList &ModuleColumns();

    TVariantEditor(fb::Transaction &transaction, const TStudyplanParams &params);
    ~TVariantEditor();

    // Sets the save point and reads the variant (0: makes a new one for params' discipline and
    // year, with params' presets and the type "Н").
    void Open(qint64 variantId);
    bool IsNew() const { return m_new; }
    qint64 VariantId() const { return m_variantId; }
    QString Caption() const;

    // SPECIALITYID, STREAM, ADDINFO, DISCIPLINETYPE; also DISCIPLINEID, BEGIN_EDUYEAR,
    // END_EDUYEAR, HISTORYID (read only).
    QVariant Value(const QString &column) const { return m_values.value(column.toUpper()); }
    void SetValue(const QString &column, const QVariant &value);
    // "Доступен в уч. годах:" as "<first> - <last>", "неизвестно" for a missing one.
    QString YearsText() const;
    // The ADDINFO values already given to variants.
    QStringList AddInfoValues() const;

    // Where the variant is used (curricula, years of students, sheets of its modules).
    bool Used() const;
    QString UsageReport() const;
    // The warning shown on opening a used variant; empty when it is not used.
    QString UsageWarning() const;

    // Modules in number order.
    int ModuleCount() const { return int(m_modules.size()); }
    qint64 ModuleId(int index) const;
    QVariant ModuleValue(int index, const QString &column) const;
    // A module with sheets keeps its SEMESTER_DELTA.
    bool ModuleHasSheets(int index) const;
    void SetModuleValue(int index, const QString &column, const QVariant &value);
    // The smallest number from 1 up that no module has.
    int NextModuleNumber() const;
    // Adds "Тема модуля" with the next number; returns its index.
    int AddModule();
    void DeleteModule(int index);
    // Gives the module the number one lower (not below 1) or one higher; a module that has
    // that number takes this one's. Returns the module's new index.
    int MoveModule(int index, bool down);
    // The first number missing below the largest, 0 when the numbers run without a gap.
    int MissingModuleNumber() const;

    // Keeps the changes: needs a module, and the numbers must run 1, 2, ... (otherwise
    // "Пропущен модуль № N" and the editor stays open).
    void Ok();
    // Drops every change made since Open.
    void Cancel();
    bool Finished() const { return m_finished; }

private:
    struct Module
    {
        qint64 id = 0;
        QHash<QString, QVariant> values;
        bool hasSheets = false;
    };
    void readVariant();
    void readModules();
    void sortModules();
    void requireOpen() const;
    QVariant
    checkedModuleValue(const Module &module, const QString &column, const QVariant &value) const;

    fb::Transaction &m_tran;
    TStudyplanParams m_params;
    qint64 m_variantId = 0;
    bool m_new = false;
    bool m_open = false;
    bool m_finished = false;
    QHash<QString, QVariant> m_values;
    QList<Module> m_modules;
};
