#pragma once

#include "markbookframe.h"

#include <velmlib/velmutils.h>

#include <QObject>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>

class IVelmApplication;
class IVelmData;
class TMarkBookTrad;
class TMarkBook_B;

namespace fb {
class DataSet;
class Transaction;
} // namespace fb

// The record card without its widgets: the student it shows and how many are selected, the
// pages with their loaded flags and the page rule, the orders and note pages, the one
// "modified" state of all pages, and saving or dropping everything together.
//
// The traditional page (TMarkBookTrad) and the credit page (TMarkBook_B) keep
// their own transactions; the note is written in the card's. Questions go through Confirm,
// Ask and Inform (VelmLib's message boxes unless a test sets them); errors are raised as
// LxError or shown through ShowError where the card goes on.
class TMarkBook : public QObject
{
    Q_OBJECT

public:
    enum Page { pgTrad = 0, pgECTS = 1, pgOrders = 2, pgNote = 3 };

    explicit TMarkBook(IVelmApplication *application, QObject *parent = nullptr);
    ~TMarkBook() override;

    // The translated caption, also the module name of the card's journal rows.
    static QString ModuleName();

    IVelmApplication *Application() const { return m_application; }
    // The register's data object (LxError when the host has none).
    IVelmData &Data() const;

    TMarkBookTrad &Trad() const { return *m_trad; }
    // The credit page.
    TMarkBook_B &ECTS() const { return *m_ects; }

    // 0 no current student, 1 one student, 2 several selected.
    int SelectionMode() const { return m_selectionMode; }
    int SelCount() const { return m_selCount; }
    // The register's current student (null in mode 0) and his full name.
    QVariant StudentId() const { return m_studentId; }
    QString Fio() const { return m_fio; }
    // Empty, the full name, or "Выделено: n".
    QString Title() const;

    // The user may change the card ("MarkBookEdit").
    bool CanEdit() const { return m_canEdit; }

    // Changes wait in a page's transaction, or a record is being edited.
    bool Modified() const;
    // A page wrote something into its transaction (a post, a delete, a multi-student query).
    void SetWritten();

    Page ActivePage() const { return m_page; }
    // Makes a page active and loads it when its flag is clear.
    void SetActivePage(Page page);
    bool PageLoaded(Page page) const;

    // Reads the register's state, applies the rights, chooses the page by the student's plans
    // and variants, and loads the active page. Pending changes are dropped by nobody here:
    // ask first (CheckSaveChanges).
    void LoadCard();

    // With pending changes: "Хотите сохранить изменения в учебной карточке?" Yes saves (a
    // failure is shown and answers false), No drops them, Cancel keeps them and asks to be
    // brought to the front. withCancel false offers Yes and No only. Whether the caller may go
    // on.
    bool CheckSaveChanges(bool withCancel = true);
    // Posts what is being edited, commits every page, loads the card again. Raises on a
    // failure with the changes still pending.
    void SaveChanges();
    // Drops every change and loads the card again. From the command (ask) it first asks
    // "Вы действительно хотите отменить все изменения?"; false when declined.
    bool CancelChanges(bool ask);

    // The host's scroll events: the save question (Yes/No: the register moves whatever is
    // answered) before, the card follows after.
    void OnBeforeScroll();
    void OnAfterScroll();

    // The orders page: ORDERID, ORDERNUM, ORDERDATE, BEGINDATE, REASONFULL of the student.
    fb::DataSet &Orders() const { return *m_orders; }
    // Shows an order's text through the plug-in "Orders"; a failure (such as the plug-in not
    // being registered) is shown and the card goes on. False then.
    bool ShowOrder(const QVariant &orderId);

    // The note page: STUDENTS.EDUNOTE of the student.
    fb::DataSet &Note() const { return *m_note; }
    QString NoteText() const;
    // Types the note; refused silently without a student or the right (false).
    bool SetNoteText(const QString &text);

    fb::Transaction &Tran() const { return *m_tran; }

    std::function<bool(const QString &text)> Confirm;
    std::function<MsgButton(const QString &text, bool withCancel)> Ask;
    std::function<void(const QString &text)> Inform;
    std::function<void(const QString &message)> ShowError;

signals:
    // The student, the selection, the rights or the pages changed.
    void Changed();
    // Modified may have changed: commands are evaluated again.
    void ModifiedChanged();
    void BringToFront();

private:
    void loadPage(Page page);
    void loadOrders();
    void loadNote();
    IMarkBookFrame *frame(Page page) const;

    IVelmApplication *m_application;
    std::unique_ptr<fb::Transaction> m_tran;
    std::unique_ptr<fb::DataSet> m_orders;
    std::unique_ptr<fb::DataSet> m_note;
    std::unique_ptr<TMarkBookTrad> m_trad;
    std::unique_ptr<TMarkBook_B> m_ects;
    Page m_page = pgTrad;
    bool m_ordersLoaded = false;
    bool m_noteLoaded = false;
    int m_selectionMode = 0;
    int m_selCount = 0;
    QVariant m_studentId;
    QString m_fio;
    bool m_canEdit = false;
    bool m_noteWritten = false;
    bool m_asking = false;
};
