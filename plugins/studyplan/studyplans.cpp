/*
 * Keeps the lines of the current traditional curriculum in a data set on the window's transaction,
 * and applies the rules for typing, appending, posting, deleting and moving them. openContent
 * reopens the lines whenever the current plan changes. An edit goes through SetLineValue, which
 * makes the line current and checks the value against the guides read once in the constructor. The
 * record then stays in edit until PostLine writes it. m_written remembers rows written into the
 * transaction but not committed, so ChangesPending stays true until Save commits retaining or
 * CancelChanges rolls back. LinesChanged and LineChanged tell views whether to redraw everything
 * or one row.
 */
#include "studyplans.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmdm/windowtransaction.h>
#include <velmfb/dataset.h>
#include <velmfb/error.h>
#include <velmfb/query.h>
#include <velmfb/savepoint.h>
#include <velmfb/transaction.h>
#include <velmlib/gridutils.h>
#include <velmplugin/callplugin.h>

namespace {

// Lines of one header in SORTORDER order; MAS_EPTITLEID is set in openContent before each open.
const QString LinesSelect = QStringLiteral(
        "SELECT EPD.EPDISCIPLINEID, EPD.EPTITLEID, EPD.SORTORDER, EPD.DISCIPLINEID, "
        "EPD.DISCIPLINETYPE, EPD.FORMREPORT, EPD.HOURSTHEORETICAL, EPD.HOURSPRACTICAL, "
        "EPD.HOURSLABORATORIAL, EPD.HOURSSELF, EPD.HOURSSEMINAR, EPD.PPOST, EPD.PHOURS, "
        "EPD.PWEEKS, EPD.TERMPAPER FROM EPDISCIPLINE EPD where EPD.EPTITLEID = ?MAS_EPTITLEID "
        "order by EPD.SORTORDER");
const QString EditRight = QStringLiteral("StudyPlanEdit");
const QString SavepointName = QStringLiteral("STUDYPLAN_SAVE");
const QString DeleteSavepointName = QStringLiteral("STUDYPLAN_DELETE");
// wholeNumber refuses anything outside -MaxSmallint..MaxSmallint, so typing 40000 into an hour
// column raises an error.
constexpr int MaxSmallint = 32767;

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Empty until the plug-in sets them; deliver and Import raise an error while they are empty.
std::function<bool(TStudyPlans &, qint64)> TStudyPlans::DeliverEntry;
std::function<bool(TStudyPlans &)> TStudyPlans::ImportEntry;

TStudyPlans::TStudyPlans(IVelmApplication *application, QObject *parent)
    : TPlanList(application, TPlanTables::Traditional(), parent)
{
    // Lines are posted to EPDISCIPLINE keyed by EPDISCIPLINEID, with refresh after post turned
    // off, so the values set before posting are the ones kept in the data set.
    m_lines = std::make_unique<fb::DataSet>(*m_tran);
    m_lines->setSelectSql(LinesSelect);
    m_lines->setUpdateTable(QStringLiteral("EPDISCIPLINE"), {QStringLiteral("EPDISCIPLINEID")});
    m_lines->setRefreshAfterPost(false);

    // Reads a guide into items: column 0 is the key and column 1 the name. With withCode, column 2
    // is the code; with withUse, a column 3 equal to 1 marks the item as offered.
    const auto read
            = [this](const QString &sql, QList<GuideItem> &items, bool withCode, bool withUse) {
                  fb::Query query(*m_tran, sql);
                  query.execute();
                  while (query.next()) {
                      GuideItem item{query.value(0), query.value(1).toString()};
                      if (withCode)
                          item.code = query.value(2).toString();
                      if (withUse)
                          item.offered = query.value(3).toInt() == 1;
                      items << item;
                  }
              };
    read(QStringLiteral("select DISCIPLINEID, DISCIPLINE, DISCIPLINETYPE, USE from "
                        "GUIDE_DISCIPLINE order by DISCIPLINE"),
         m_disciplines,
         true,
         true);
    read(QStringLiteral("select DISCIPLINETYPE, DISCIPLINETYPENAME from GUIDE_DISCIPLINETYPE "
                        "order by DISCIPLINETYPE"),
         m_types,
         false,
         false);
    read(QStringLiteral("select FORMREPORT, FORMREPORTNAME from GUIDE_FORMREPORT order by "
                        "FORMREPORT"),
         m_forms,
         false,
         false);
    // The name lookup covers every discipline, offered or not, so a line keeping a withdrawn
    // discipline still shows its name.
    for (const GuideItem &item : std::as_const(m_disciplines))
        m_disciplineNames.insert(item.key.toInt(), item.name);
}

TStudyPlans::~TStudyPlans() = default;

const QStringList &TStudyPlans::HourColumns()
{
    static const QStringList columns{QStringLiteral("HOURSTHEORETICAL"),
                                     QStringLiteral("HOURSPRACTICAL"),
                                     QStringLiteral("HOURSLABORATORIAL"),
                                     QStringLiteral("HOURSSEMINAR"),
                                     QStringLiteral("HOURSSELF")};
    return columns;
}

QString TStudyPlans::DisciplineName(const QVariant &id) const
{
    // A null id gives an empty name rather than whatever is stored under key 0; an unknown id also
    // gives an empty name.
    return id.isNull() ? QString() : m_disciplineNames.value(id.toInt());
}

// The lines

void TStudyPlans::openContent()
{
    // Switching plans drops an edit in progress instead of posting it, and clears m_written.
    if (m_lines->isOpen() && Editing())
        m_lines->cancel();
    m_lines->close();
    m_written = false;
    const QVariant id = CurrentPlanId();
    // With no current plan the lines stay closed, so LineCount is 0, CanEditLines is false and
    // requireLines raises.
    if (!id.isNull()) {
        m_lines->setParam(QStringLiteral("MAS_EPTITLEID"), id);
        m_lines->open();
        m_lines->fetchAll();
        // Moved lines show at their new numbers, appended ones at the end.
        m_lines->setSort({{QStringLiteral("SORTORDER"), true}});
    }
    // Both signals are sent even when no plan is current, so views empty their line grids.
    emit CurrentPlanChanged();
    emit LinesChanged();
}

void TStudyPlans::requireLines() const
{
    if (!m_lines->isOpen())
        throw LxError(LxTr("Не выбран учебный план"));
}

bool TStudyPlans::CanEditLines() const
{
    // Editing needs an open line set, a data module and the edit right; if any one is missing,
    // editing is off without an error.
    return m_lines->isOpen() && DM && DM->HasRight(EditRight);
}

bool TStudyPlans::Editing() const
{
    return m_lines->isOpen() && m_lines->state() != fb::DataSet::State::Browse;
}

// A line appended and left as it came, which is dropped instead of written.
bool TStudyPlans::blankAppended() const
{
    return m_lines->state() == fb::DataSet::State::Insert
           && m_lines->fieldValue(QStringLiteral("DISCIPLINEID")).isNull();
}

bool TStudyPlans::ChangesPending() const
{
    // A blank appended line alone is not a change, because PostLine drops it instead of writing
    // it.
    return m_written || (Editing() && !blankAppended());
}

int TStudyPlans::LineCount() const
{
    if (!m_lines->isOpen())
        return 0;
    // An appended line is not yet among the data set's rows, so it is counted as one extra row at
    // the end: 3 stored rows plus an insert give 4.
    return m_lines->rowCount() + (m_lines->state() == fb::DataSet::State::Insert ? 1 : 0);
}

int TStudyPlans::CurrentLine() const
{
    if (!m_lines->isOpen())
        return -1;
    // The appended line sits just past the stored rows: with 3 stored rows it is row 3.
    if (m_lines->state() == fb::DataSet::State::Insert)
        return m_lines->rowCount();
    return m_lines->currentRow();
}

void TStudyPlans::SetCurrentLine(int row)
{
    // Choosing the current line again keeps its edit. Moving elsewhere posts it first; if that
    // raises, the current line does not change.
    if (row == CurrentLine())
        return;
    PostLine();
    if (!m_lines->setCurrentRow(row))
        throw LxError(LxTr("Строка учебного плана не найдена"));
}

QVariant TStudyPlans::LineValue(int row, const QString &column) const
{
    if (row < 0 || row >= LineCount())
        return {};
    // The line being edited is read from the record buffer, so typed but unposted values show;
    // other rows come from the stored values.
    const bool current = Editing() && row == CurrentLine();
    if (sameText(column, QStringLiteral("ALLHOURS"))) {
        // ALLHOURS is computed, not stored. For the fixture's first line, 36 theoretical + 72
        // practical + 36 self gives 144, and null hours count as 0.
        qint64 sum = 0;
        for (const QString &hours : HourColumns())
            sum += (current ? m_lines->fieldValue(hours) : m_lines->value(row, hours)).toLongLong();
        return sum;
    }
    return current ? m_lines->fieldValue(column) : m_lines->value(row, column);
}

bool TStudyPlans::IsPractice(int row) const
{
    // A row beyond the lines gives null, whose text never equals the practice type, so it is not a
    // practice line.
    return LineValue(row, QStringLiteral("DISCIPLINETYPE")).toString() == PracticeType();
}

bool TStudyPlans::LineColumnEditable(int row, const QString &column) const
{
    if (!CanEditLines())
        return false;
    const QString upper = column.toUpper();
    // SORTORDER changes only through MoveLine, and ALLHOURS is derived from the other hours.
    if (upper == QLatin1String("SORTORDER") || upper == QLatin1String("ALLHOURS"))
        return false;
    // The practice rule follows the row's current type, including a type just typed into the line
    // being edited.
    if (IsPractice(row)
        && (upper == QLatin1String("HOURSTHEORETICAL")
            || upper == QLatin1String("HOURSLABORATORIAL")
            || upper == QLatin1String("HOURSSEMINAR")))
        return false;
    return true;
}

QVariant TStudyPlans::wholeNumber(const QVariant &value, const QString &caption)
{
    bool ok = false;
    // Text is trimmed before parsing, so " 12 " gives 12; text that is not a whole number, such as
    // "1.5", raises an error naming the caption.
    const qlonglong number = value.typeId() == QMetaType::QString
                                     ? value.toString().trimmed().toLongLong(&ok)
                                     : value.toLongLong(&ok);
    if (!ok || number < -MaxSmallint || number > MaxSmallint)
        throw LxError(FormatText(LxTr("%s: нужно целое число, а не \"%s\""),
                                 {caption, value.toString()}));
    return int(number);
}

QVariant TStudyPlans::checkedValue(const QString &column, const QVariant &value) const
{
    const QString upper = column.toUpper();
    const bool text = value.typeId() == QMetaType::QString;
    // Clearing an hour column stores 0, while clearing any other column stores null: empty text
    // into HOURSSELF gives 0, into PPOST gives null.
    if (value.isNull() || (text && value.toString().trimmed().isEmpty()))
        return HourColumns().contains(upper) ? QVariant(0) : QVariant();
    // Compares the trimmed text with each item's key and, unless keyOnly, with its name without
    // case. The first match's key is returned; no match raises an error naming the guide.
    const auto findIn = [&](const QList<GuideItem> &items,
                            const QString &what,
                            bool keyOnly,
                            bool offeredOnly) -> QVariant {
        const QString typed = value.toString().trimmed();
        for (const GuideItem &item : items) {
            if (offeredOnly && !item.offered)
                continue;
            if (item.key.toString() == typed || (!keyOnly && sameText(item.name, typed)))
                return item.key;
        }
        throw LxError(FormatText(LxTr("%s \"%s\" нет в справочнике"), {what, typed}));
    };
    if (upper == QLatin1String("DISCIPLINEID")) {
        // A line keeps a discipline that is no longer offered, new choices are offered ones.
        const QVariant own = m_lines->fieldValue(QStringLiteral("DISCIPLINEID"));
        // A non-text value equal to the line's own discipline is kept even when that discipline is
        // no longer offered. Any other value must match an offered discipline.
        if (!text && !own.isNull() && own.toInt() == value.toInt())
            return own;
        // Text may be a key or a name, while a non-text value is matched by key only.
        return findIn(m_disciplines, LxTr("Дисциплины"), !text, true);
    }
    if (upper == QLatin1String("DISCIPLINETYPE"))
        return findIn(m_types, LxTr("Типа дисциплины"), false, false);
    if (upper == QLatin1String("FORMREPORT"))
        return findIn(m_forms, LxTr("Формы контроля"), false, false);
    if (HourColumns().contains(upper) || upper == QLatin1String("PHOURS")
        || upper == QLatin1String("PWEEKS"))
        return wholeNumber(value, column);
    // Longer text is cut rather than refused: PPOST keeps 100 characters and TERMPAPER keeps 1.
    if (upper == QLatin1String("PPOST"))
        return value.toString().trimmed().left(100);
    if (upper == QLatin1String("TERMPAPER"))
        return value.toString().trimmed().left(1);
    // Every other column, EPTITLEID for one, cannot be typed into.
    throw LxError(LxTr("Поле %1 нельзя изменить").arg(column));
}

bool TStudyPlans::SetLineValue(int row, const QString &column, const QVariant &value)
{
    if (!CanEditLines())
        return false;
    // Once the right is there, a closed line set raises instead of returning false.
    requireLines();
    if (row < 0 || row >= LineCount())
        throw LxError(LxTr("Строка учебного плана не найдена"));
    if (!LineColumnEditable(row, column))
        throw LxError(LxTr("Поле %1 нельзя изменить").arg(column));
    // The row is made current before checking, because checkedValue reads the current record's
    // DISCIPLINEID; this also posts any other line being edited.
    SetCurrentLine(row);
    const QVariant stored = checkedValue(column, value);
    const QVariant old = m_lines->fieldValue(column);
    // A value equal as text to the old one, or null over null, changes nothing, so retyping a
    // value neither starts an edit nor marks a change.
    if (old.isNull() == stored.isNull() && (stored.isNull() || old.toString() == stored.toString()))
        return true;
    if (!Editing())
        m_lines->edit();
    m_lines->setFieldValue(column, stored);
    // A new discipline fills an empty type with the discipline's own code and leaves a set type
    // alone; choosing discipline 4 on an untyped line sets "П".
    if (sameText(column, QStringLiteral("DISCIPLINEID"))
        && m_lines->fieldValue(QStringLiteral("DISCIPLINETYPE")).isNull()) {
        for (const GuideItem &item : std::as_const(m_disciplines))
            if (item.key == stored && !item.code.isEmpty())
                m_lines->setFieldValue(QStringLiteral("DISCIPLINETYPE"), item.code);
    }
    emit LineChanged(row);
    return true;
}

bool TStudyPlans::AppendLine()
{
    if (!CanEditLines())
        return false;
    requireLines();
    PostLine();
    int last = 0;
    // Numbers the new line one past the highest SORTORDER, not past the row count, so orders 1, 2,
    // 5 give 6; an empty plan gives 1.
    for (int row = 0; row < m_lines->rowCount(); ++row)
        last = qMax(last, m_lines->value(row, QStringLiteral("SORTORDER")).toInt());
    m_lines->append();
    m_lines->setFieldValue(QStringLiteral("EPTITLEID"), CurrentPlanId());
    m_lines->setFieldValue(QStringLiteral("SORTORDER"), last + 1);
    // These defaults let the new line pass the hour checks; DISCIPLINEID stays null, which keeps
    // it a blank line until a discipline is typed.
    m_lines->setFieldValue(QStringLiteral("FORMREPORT"), QStringLiteral("-"));
    for (const QString &hours : HourColumns())
        m_lines->setFieldValue(hours, 0);
    emit LinesChanged();
    return true;
}

void TStudyPlans::PostLine()
{
    if (!Editing())
        return;
    // Without the right, the edit is left as it is, neither written nor refused.
    if (!CanEditLines())
        return;
    // A blank appended line is cancelled rather than refused, so leaving it raises nothing.
    if (blankAppended()) {
        CancelLine();
        return;
    }
    const auto value = [this](const char *column) {
        return m_lines->fieldValue(QString::fromLatin1(column));
    };
    if (value("DISCIPLINEID").isNull())
        throw LxError(LxTr("Не выбрана дисциплина."));
    if (value("DISCIPLINETYPE").isNull())
        throw LxError(LxTr("Не указан тип дисциплины."));
    // A practice line needs both PHOURS and PWEEKS; zero is accepted and only null is refused.
    if (value("DISCIPLINETYPE").toString() == PracticeType()
        && (value("PHOURS").isNull() || value("PWEEKS").isNull()))
        throw LxError(LxTr("Для практики необходимо ввести количество часов и недель."));
    for (const QString &hours : HourColumns())
        if (m_lines->fieldValue(hours).toInt() < 0)
            throw LxError(LxTr("Количество часов не может быть отрицательным."));
    if (value("PHOURS").toInt() < 0 || value("PWEEKS").toInt() < 0)
        throw LxError(LxTr("Количество часов и недель практики не может быть отрицательным."));
    // The key is taken from SP_GEN_UID only after every check has passed, so a refused line takes
    // no key.
    if (m_lines->state() == fb::DataSet::State::Insert)
        m_lines->setFieldValue(
                QStringLiteral("EPDISCIPLINEID"),
                fb::Query::scalar(*m_tran, QStringLiteral("select ID from SP_GEN_UID")));
    // The row is read while the line is still in edit, where CurrentLine places an appended line
    // after the stored rows.
    const int row = CurrentLine();
    m_lines->post();
    // Posted rows stay uncommitted in the transaction until Save.
    m_written = true;
    emit LineChanged(row);
}

void TStudyPlans::CancelLine()
{
    if (!Editing())
        return;
    const bool appended = m_lines->state() == fb::DataSet::State::Insert;
    const int row = CurrentLine();
    m_lines->cancel();
    // Cancelling an appended line removes a row, so the whole list is redrawn; an edited stored
    // line only needs its own row.
    if (appended)
        emit LinesChanged();
    else
        emit LineChanged(row);
}

bool TStudyPlans::DeleteLines(const QList<int> &rows)
{
    if (!CanEditLines() || rows.isEmpty())
        return false;
    if (!Confirm(LxTr("Вы действительно хотите удалить выделенные дисциплины?")))
        return false;
    // A line appended and never written has nothing to delete.
    if (m_lines->state() == fb::DataSet::State::Insert) {
        CancelLine();
        // If the only row asked for was the appended one, cancelling it is the whole deletion.
        if (rows.size() == 1 && rows.front() >= m_lines->rowCount())
            return true;
    }
    // Posting may raise for an edited line with bad values, and then nothing is deleted.
    PostLine();
    QList<fb::DataSet::Bookmark> marks;
    // Rows become bookmarks before any delete, because each delete shifts the numbers of later
    // rows; rows out of range are skipped.
    for (int row : rows)
        if (row >= 0 && row < m_lines->rowCount())
            marks << m_lines->bookmark(row);
    if (marks.isEmpty())
        return false;
    // Starts the transaction if needed, so the journal rows carry the same handle as the deletes.
    const int handle = (m_tran->ensureStarted(), m_tran->handle());
    // The deletes and their journal rows share a savepoint, so a failure undoes them together
    // while earlier unsaved changes in the transaction stay.
    fb::Savepoint savepoint(*m_tran, DeleteSavepointName);
    try {
        if (marks.size() == 1) {
            m_lines->gotoBookmark(marks.front());
            DM->Journal(FormatText(LxTr("Удаление дисциплины. %s"),
                                   {DisciplineName(
                                           m_lines->fieldValue(QStringLiteral("DISCIPLINEID")))}),
                        ModuleName(),
                        QStringLiteral("-"),
                        handle);
            m_lines->deleteCurrent();
        } else {
            const qint64 parent = DM->Journal(LxTr("Удаление выделенных дисциплин."),
                                              ModuleName(),
                                              QStringLiteral("-"),
                                              handle);
            // Each name is read before its row is deleted, and the child journal row is written
            // after the delete, under the parent row.
            for (const fb::DataSet::Bookmark mark : std::as_const(marks)) {
                m_lines->gotoBookmark(mark);
                const QString name
                        = DisciplineName(m_lines->fieldValue(QStringLiteral("DISCIPLINEID")));
                m_lines->deleteCurrent();
                DM->Journal(name, QVariant(), QStringLiteral("-"), handle, parent);
            }
        }
        savepoint.release();
    } catch (...) {
        savepoint.rollback();
        // The rows the data set dropped are back in the database: read them again.
        const bool written = m_written;
        openContent();
        m_written = written;
        throw;
    }
    m_written = true;
    emit LinesChanged();
    return true;
}

void TStudyPlans::MoveLine(int row, bool down)
{
    if (!CanEditLines())
        return;
    SetCurrentLine(row);
    PostLine();
    const QVariant before = m_lines->fieldValue(QStringLiteral("SORTORDER"));
    MoveRecord(*m_lines, QStringLiteral("SORTORDER"), down);
    // MoveRecord may leave the number alone at the first or last line; only a changed number
    // counts as a change.
    if (m_lines->fieldValue(QStringLiteral("SORTORDER")) != before)
        m_written = true;
    emit LinesChanged();
}

qint64 TStudyPlans::Sum(const QString &column) const
{
    qint64 sum = 0;
    // Goes through LineValue, so the line being edited and an appended line are included, and
    // ALLHOURS can be summed too.
    for (int row = 0; row < LineCount(); ++row)
        sum += LineValue(row, column).toLongLong();
    return sum;
}

void TStudyPlans::Save()
{
    // With nothing pending there is no right check, so a user without the edit right is not
    // refused when there is nothing to save.
    if (!ChangesPending())
        return;
    RequireRight(EditRight);
    PostLine();
    // Commit retaining keeps the transaction, and with it the open line set, usable after the
    // commit.
    m_tran->commitRetaining();
    m_written = false;
    emit LinesChanged();
}

void TStudyPlans::CancelChanges()
{
    const int row = CurrentLine();
    if (Editing())
        m_lines->cancel();
    // Rolling back retaining undoes every uncommitted write in the transaction and keeps it open
    // for reading the lines again.
    if (m_tran->isActive())
        m_tran->rollbackRetaining();
    openContent();
    // The line that was current is restored when its number is still inside the rows just read.
    if (row > 0 && row < m_lines->rowCount())
        m_lines->setCurrentRow(row);
}

bool TStudyPlans::deliver(qint64 planId)
{
    if (!DeliverEntry)
        throw LxError(LxTr("Разнесение учебных планов недоступно"));
    return DeliverEntry(*this, planId);
}

bool TStudyPlans::Import()
{
    RequireRight(QStringLiteral("actStudyPlansImport"));
    if (!ImportEntry)
        throw LxError(LxTr("Импорт учебных планов недоступен"));
    // Unsaved changes are asked about before the import dialog opens; declining cancels the
    // import.
    if (!SaveQuestion())
        return false;
    if (!ImportEntry(*this))
        return false;
    // The list is read again with the current plan kept, so imported headers appear.
    ReopenPlans(CurrentPlanId());
    return true;
}
