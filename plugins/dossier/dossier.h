#pragma once

#include <velmlib/velmutils.h>

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class IVelmApplication;
class IVelmData;

namespace fb {
class DataSet;
class Transaction;
} // namespace fb

// What the card edits: one student, a student being added, or one change for every selected
// student of the register.
enum class TDossierMode { Single = 0, New = 1, Multiple = 2 };

// The personal card without its widgets: the student's data set, the card's own transaction,
// the mode, the rights, saving with its journal rows, and following the register through the
// host's data object.
//
// The data set is "select * from STUDENTS where STUDENTID = ?STUDENTID" in the card's
// transaction. Editors write through SetValue, which starts editing the record; nothing reaches
// the database before Save, which writes the change, its journal rows and whatever the history
// window saved in one commit. A save that fails or is abandoned leaves the transaction as it
// was before the save began (a save point), the typed values stay for another try.
//
// Questions go through Confirm and ConfirmWithCancel (VelmLib's message boxes unless a test
// sets them); errors are raised as LxError.
class TDossier : public QObject
{
    Q_OBJECT

public:
    explicit TDossier(IVelmApplication *application, QObject *parent = nullptr);
    ~TDossier() override;

    // The translated module name of the journal rows: "Личная карточка".
    static QString ModuleName();

    IVelmApplication *Application() const { return m_application; }
    // The register's data object (raises LxError when the host has none).
    IVelmData &Data() const;

    fb::DataSet &Student() const { return *m_student; }
    fb::Transaction &Tran() const { return *m_tran; }

    TDossierMode Mode() const { return m_mode; }
    // "Личная карточка", "Новый студент" or "Редактирование нескольких", translated.
    QString Caption() const;
    // "Выделено: n" after the card was shown for a selection; kept while the register is empty.
    QString StatusText() const { return m_statusText; }

    // Whether the record may be changed: the user has the right "DossierEdit" (single and
    // multiple mode), or a new student is being entered; never with no row.
    bool CanModify() const;
    // Whether a new student may be started: the data set is open and the user has the right
    // "actDossierInsert".
    bool CanInsert() const;
    // Whether Save may run now (the action actDossierPost): changes are pending and the user
    // holds the right to write them ("actDossierPost", for a new student "actDossierInsert").
    bool CanPost() const;
    // The photo may be edited: a row to edit, not multiple mode, CanModify.
    bool CanEditPhoto() const;

    // A typed value is waiting, or the history window saved something.
    bool ChangesPending() const;
    bool HistoryChanged() const { return m_historyChanged; }
    // Set by the history window when it has saved rows into the card's transaction.
    void SetHistoryChanged(bool changed);

    // The value of a column of the record being shown (the typed one while editing); null when
    // the data set lacks the column or has no row.
    QVariant Value(const QString &column) const;
    bool HasColumn(const QString &column) const;
    // Writes a typed value into the record, starting the edit. LxError when the record cannot
    // be changed (CanModify) or the data set lacks the column.
    void SetValue(const QString &column, const QVariant &value);

    // The student the card shows: the record's STUDENTID, null for a new student not yet saved
    // and in multiple mode.
    QVariant StudentId() const;
    // The register's selected students (their STUDENTID) and their names, in the register's
    // order; a selection of one is the current student.
    QList<qint64> SelectedIds() const;
    QStringList SelectedNames() const;

    // Loads the card for the register's current student or selection: no row when the
    // register is empty, multiple mode for more than one selected student (the values typed
    // so far stay while it is already in multiple mode), else the current student. Clears
    // HistoryChanged. Pending changes are dropped: ask first (SaveQuestion).
    void Show();
    // Starts a new student in mode New (the right "actDossierInsert" is checked here).
    void NewStudent();

    // Saves as the mode says and commits; afterwards the register is refreshed (and moved to a
    // new student) and the card shown again. False when the user declined a question (the owner
    // hand-over, applying to all), with nothing written. Raises on a failure, leaving the
    // transaction as it was before the save.
    bool Save();
    // Drops the typed values and rolls the card's transaction back (also what the history
    // window saved), then shows the card again.
    void Cancel();

    // The card's question about unsaved changes. Returns whether the caller may go on.
    struct SaveQuestionOptions
    {
        bool ask = true;
        bool rollbackOnFailure = true;
        bool withCancel = true;
    };
    enum class SaveAnswer { Saved, Discarded, Cancelled, Failed, NothingPending };
    // Asks (unless told not to) and saves, discards or keeps the changes. On a failure the
    // error is logged and shown through ShowError, and the transaction rolled back when asked.
    // BringToFront is called when the card should come forward (Cancel, a failure).
    bool SaveQuestion(const SaveQuestionOptions &options, SaveAnswer *answer = nullptr);

    // The host's scroll events while the card is visible: the save question before the register
    // moves (no Cancel), the card follows after. Both do nothing while the card itself makes
    // the register move.
    void OnBeforeScroll();
    void OnAfterScroll();
    bool ScrollEventsSuppressed() const { return m_suppressScroll; }

    // Questions and notices; tests replace them.
    std::function<bool(const QString &text)> Confirm;
    std::function<MsgButton(const QString &text, bool withCancel)> ConfirmWithCancel;
    std::function<void(const QString &message)> ShowError;

signals:
    // The mode, the record or the permissions changed: the widgets repaint and re-check.
    void Changed();
    // The card asks to be brought to the front (after a save, a Cancel answer or a failure).
    void BringToFront();
    // A value was typed into the record.
    void ValueChanged(const QString &column);

private:
    void setMode(TDossierMode mode);
    void openFor(const QVariant &studentId);
    bool saveSingle(QVariant &savedId);
    bool saveNew(QVariant &savedId);
    bool saveMultiple();
    void journal(const QVariant &studentId, const QString &what, const QString &action);
    bool ownerCheck(const QString &question);
    bool applyToAll();
    void afterSave(const QVariant &savedId);

    IVelmApplication *m_application;
    std::unique_ptr<fb::Transaction> m_tran;
    std::unique_ptr<fb::DataSet> m_student;
    TDossierMode m_mode = TDossierMode::Single;
    bool m_permitModify = false;
    bool m_permitInsert = false;
    bool m_historyChanged = false;
    bool m_suppressScroll = false;
    bool m_decorated = false;
    // A value was typed since the record was loaded or saved.
    bool m_typed = false;
    // Multiple mode: the typed values (upper-case column -> value) to set for every selected
    // student; never sent as a record of its own.
    QHash<QString, QVariant> m_blank;
    QString m_statusText;
};
