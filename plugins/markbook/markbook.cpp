/*
 * Holds the record card's state and ties its pages together. LoadCard reads the selection from the
 * register's data object, clears every page's loaded flag, picks the active page and loads it. The
 * other pages load on their first activation through SetActivePage. Modified gathers the pending
 * changes of the note data set and both frames. SaveChanges and CancelChanges commit or drop all
 * of these changes and then call LoadCard to read everything again.
 */
#include "markbook.h"

#include "markbookb.h"
#include "markbooktrad.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmdm/windowtransaction.h>
#include <velmfb/dataset.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmplugin/callplugin.h>
#include <velmtypelib/ivelmapplication.h>
#include <velmtypelib/ivelmdata.h>

namespace {

const QString OrdersSelect = QStringLiteral(
        "SELECT O.ORDERID, O.ORDERNUM, O.ORDERDATE, (coalesce((select HSM.BEGINDATE from "
        "HS_MOVEMENT HSM where HSM.STUDENTID = STO.STUDENTID and HSM.ORDERID = STO.ORDERID), "
        "O.ORDERDATE)) as BEGINDATE, GR.REASONFULL from STUDENTTOORDER STO inner join ORDERS O "
        "on (O.ORDERID = STO.ORDERID) inner join GUIDE_REASON GR on (GR.REASONID = "
        "STO.REASONID) where STO.STUDENTID = ?STUDENTID order by O.ORDERDATE, O.ORDERNUM");
const QString NoteSelect
        = QStringLiteral("SELECT STUDENTID, EDUNOTE from STUDENTS where STUDENTID = ?STUDENTID");
const QString NoteUpdate
        = QStringLiteral("update STUDENTS set EDUNOTE = ?EDUNOTE where STUDENTID = ?STUDENTID");

} // namespace

// In the header m_tran comes before the data sets, so it is built first and both data sets bind to
// it.
TMarkBook::TMarkBook(IVelmApplication *application, QObject *parent)
    : QObject(parent)
    , m_application(application)
    , m_tran(WindowTransaction())
    , m_orders(std::make_unique<fb::DataSet>(*m_tran))
    , m_note(std::make_unique<fb::DataSet>(*m_tran))
{
    m_orders->setSelectSql(OrdersSelect);
    m_note->setSelectSql(NoteSelect);
    m_note->setUpdateSql(NoteUpdate);
    // After a post the note row is not read back from the database.
    m_note->setRefreshAfterPost(false);
    m_trad = std::make_unique<TMarkBookTrad>(*this);
    m_ects = std::make_unique<TMarkBook_B>(*this);
    // These are the default message-box handlers. Every question and error of the card goes
    // through these four members, so replacing one changes it everywhere.
    Confirm = [](const QString &text) { return MsgConfirmation(text); };
    Ask = [](const QString &text, bool withCancel) { return MsgConfirmation(text, withCancel); };
    Inform = [](const QString &text) { MsgInformation(text); };
    ShowError = [](const QString &message) { MsgErrorAnywhere(message); };
}

TMarkBook::~TMarkBook() = default;

QString TMarkBook::ModuleName()
{
    return LxTr("Учебная карточка");
}

IVelmData &TMarkBook::Data() const
{
    // A missing application or data object raises LxError, so callers never receive a null
    // reference.
    IVelmData *data = m_application ? m_application->Data() : nullptr;
    if (!data)
        throw LxError(LxTr("Список студентов недоступен"));
    return *data;
}

QString TMarkBook::Title() const
{
    // Example: with three students selected the count text shows 3. With one it is the full name,
    // and with none the title is empty.
    switch (m_selectionMode) {
    case 1:
        return m_fio;
    case 2:
        return FormatText(LxTr("Выделено: %d"), {QString::number(m_selCount)});
    default:
        return {};
    }
}

bool TMarkBook::Modified() const
{
    const auto editing = [](const fb::DataSet &ds) {
        return ds.state() == fb::DataSet::State::Edit || ds.state() == fb::DataSet::State::Insert;
    };
    // True when the note row is in Edit or Insert, when the traditional page is editing or has
    // written, or when either page has written into its transaction.
    return m_noteWritten || editing(*m_note) || m_trad->Editing() || m_trad->Written()
           || m_ects->Written();
}

void TMarkBook::SetWritten()
{
    emit ModifiedChanged();
}

IMarkBookFrame *TMarkBook::frame(Page page) const
{
    switch (page) {
    case pgTrad:
        return m_trad.get();
    case pgECTS:
        return m_ects.get();
    default:
        return nullptr;
    }
}

bool TMarkBook::PageLoaded(Page page) const
{
    // The traditional and credit pages keep their own Loaded flag. The orders and note pages use
    // the card's flags.
    if (IMarkBookFrame *f = frame(page))
        return f->Loaded;
    return page == pgOrders ? m_ordersLoaded : m_noteLoaded;
}

void TMarkBook::SetActivePage(Page page)
{
    m_page = page;
    // A page that is already loaded is shown again without being read again.
    if (!PageLoaded(page))
        loadPage(page);
    emit Changed();
}

void TMarkBook::loadPage(Page page)
{
    switch (page) {
    case pgOrders:
        loadOrders();
        break;
    case pgNote:
        loadNote();
        break;
    default:
        // Only pgTrad and pgECTS reach this branch, and frame returns a page for both.
        frame(page)->Load();
        frame(page)->Loaded = true;
        break;
    }
}

void TMarkBook::LoadCard()
{
    // Every flag is cleared first, so each page reads the current student again when it is next
    // activated.
    m_trad->Loaded = false;
    m_ects->Loaded = false;
    m_ordersLoaded = false;
    m_noteLoaded = false;

    IVelmData &data = Data();
    // An empty register counts as no selection, whatever GetSelCount would report. For example,
    // counts 0, 1 and 5 give modes 0, 1 and 2.
    m_selCount = data.IsEmpty() ? 0 : data.GetSelCount();
    m_selectionMode = m_selCount <= 0 ? 0 : m_selCount == 1 ? 1 : 2;
    m_studentId = m_selectionMode == 0 ? QVariant() : data.GetData(QStringLiteral("STUDENTID"));
    m_fio = m_selectionMode == 0 ? QString() : data.GetData(QStringLiteral("FIO")).toString();
    m_canEdit = DM && DM->HasRight(QStringLiteral("MarkBookEdit"));

    // The page is checked against the student's data only when there is a current student.
    if (!m_studentId.isNull()) {
        const QVariantHash params{{QStringLiteral("STUDENTID"), m_studentId}};
        const bool hasPlans
                = !fb::Query::scalar(m_trad->Tran(),
                                     QStringLiteral("select first 1 STUDENTID from STUDENTPLAN "
                                                    "where STUDENTID = ?STUDENTID"),
                                     params)
                           .isNull();
        const bool hasVariants
                = !fb::Query::scalar(m_trad->Tran(),
                                     QStringLiteral("select first 1 STUDENTID from "
                                                    "STUDENT2VARIANT where STUDENTID = "
                                                    "?STUDENTID"),
                                     params)
                           .isNull();
        // Example: with pgTrad active, no plan rows and some variant rows, the card switches to
        // pgECTS. When the student has neither, the page stays as it was. The orders and note
        // pages are never switched.
        if (hasPlans || hasVariants) {
            if (m_page == pgTrad && !hasPlans)
                m_page = pgECTS;
            else if (m_page == pgECTS && !hasVariants)
                m_page = pgTrad;
        }
    }
    loadPage(m_page);
    emit Changed();
    emit ModifiedChanged();
}

void TMarkBook::loadOrders()
{
    // The data set is reopened with the current student's id, and fetchAll reads every order at
    // once.
    m_orders->close();
    m_orders->setParam(QStringLiteral("STUDENTID"), m_studentId);
    m_tran->ensureStarted();
    m_orders->open();
    m_orders->fetchAll();
    m_ordersLoaded = true;
}

void TMarkBook::loadNote()
{
    // A pending edit is posted into the card's transaction before the close, so a typed note is
    // kept when the page is read again.
    if (m_note->isOpen() && m_note->state() != fb::DataSet::State::Browse)
        m_note->post();
    m_note->close();
    m_note->setParam(QStringLiteral("STUDENTID"), m_studentId);
    m_tran->ensureStarted();
    m_note->open();
    m_noteLoaded = true;
}

QString TMarkBook::NoteText() const
{
    if (!m_note->isOpen() || m_note->isEmpty())
        return {};
    return m_note->fieldValue(QStringLiteral("EDUNOTE")).toString();
}

bool TMarkBook::SetNoteText(const QString &text)
{
    // The call is refused without a student, without the right, or without an open note row. Text
    // equal to the stored note returns true without entering Edit, so nothing counts as changed.
    if (m_selectionMode == 0 || !m_canEdit || !m_note->isOpen() || m_note->isEmpty())
        return false;
    if (NoteText() == text)
        return true;
    // Modified is read before the edit, so ModifiedChanged fires only when the card goes from
    // unmodified to modified.
    const bool wasModified = Modified();
    if (m_note->state() == fb::DataSet::State::Browse)
        m_note->edit();
    // Empty text is stored as null.
    m_note->setFieldValue(QStringLiteral("EDUNOTE"), text.isEmpty() ? QVariant() : QVariant(text));
    if (!wasModified)
        emit ModifiedChanged();
    return true;
}

bool TMarkBook::CheckSaveChanges(bool withCancel)
{
    // m_asking makes a call that arrives while the question is still open return true without
    // asking a second time.
    if (!Modified() || m_asking)
        return true;
    m_asking = true;
    const MsgButton answer
            = Ask(LxTr("Хотите сохранить изменения в учебной карточке?"), withCancel);
    m_asking = false;
    // On Cancel the changes stay pending, the window is brought forward and the caller must not go
    // on.
    if (answer == MsgButton::Cancel) {
        emit BringToFront();
        return false;
    }
    if (answer == MsgButton::No) {
        // Passing false drops the changes without a second confirmation.
        CancelChanges(false);
        return true;
    }
    // A failed save is shown and answers false, so the caller stops and the changes remain
    // pending.
    try {
        SaveChanges();
    } catch (const std::exception &error) {
        ShowError(ErrorMessage(error));
        return false;
    }
    return true;
}

void TMarkBook::SaveChanges()
{
    try {
        // The note is posted first, so its change is inside the card's transaction when that
        // transaction commits. Each frame commits its own transaction. commitRetaining keeps the
        // card's transaction open for the reads that follow.
        if (m_note->isOpen() && m_note->state() != fb::DataSet::State::Browse)
            m_note->post();
        m_trad->Save();
        m_ects->Save();
        if (m_tran->isActive())
            m_tran->commitRetaining();
        m_noteWritten = false;
    } catch (...) {
        emit BringToFront();
        throw;
    }
    // After a successful save the card reads the current student again, and this clears every
    // loaded flag.
    LoadCard();
}

bool TMarkBook::CancelChanges(bool ask)
{
    // Only the command passes true. The other callers drop the changes without asking.
    if (ask && !Confirm(LxTr("Вы действительно хотите отменить все изменения?")))
        return false;
    if (m_note->isOpen() && m_note->state() != fb::DataSet::State::Browse)
        m_note->cancel();
    m_trad->Cancel();
    m_ects->Cancel();
    // Rolling back drops the card's uncommitted work. The frames have already rolled back their
    // own transactions in Cancel.
    if (m_tran->isActive())
        m_tran->rollback();
    m_noteWritten = false;
    LoadCard();
    return true;
}

void TMarkBook::OnBeforeScroll()
{
    // The register moves whatever is answered: no Cancel to offer.
    CheckSaveChanges(false);
}

void TMarkBook::OnAfterScroll()
{
    // The card is read again for the student the register has moved to.
    LoadCard();
}

bool TMarkBook::ShowOrder(const QVariant &orderId)
{
    try {
        // The order's id goes to the "Orders" plug-in, which shows its text.
        CallPlugin(QStringLiteral("Orders"),
                   {{QStringLiteral("Action"), QStringLiteral("ShowOrderText")},
                    {QStringLiteral("OrderID"), orderId}},
                   m_application);
        return true;
    } catch (const std::exception &error) {
        const QString message = ErrorMessage(error);
        // The failure is written to the log as info and also shown, and the card goes on.
        Log(message, elInfo);
        ShowError(message);
        return false;
    }
}
