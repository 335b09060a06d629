/*
 * Keeps an in-memory copy of the NCORDERS rows the current database user may see (all rows for
 * SYSDBA): orders are the rows with parent 0, and sections hang under them. Each editing method
 * checks the edit right, writes inside a named savepoint on the shared window transaction, commits
 * retaining, and puts m_rows back from a snapshot if anything throws. New section texts come from
 * running a report template engine. That engine fills in parameters, may show a dialog and returns
 * RTF; the order's parameters are stored on the order row and the section's on the section row. An
 * order's text is the RTF join of its sections' texts.
 */
#include "ncorders.h"

#include "orderutils.h"
#include "reportirozivozaevents.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmdm/windowtransaction.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/savepoint.h>
#include <velmfb/transaction.h>
#include <velmlib/velmutils.h>
#include <velmordertemplates/corozivoza.h>
#include <velmordertemplates/rzkeylist.h>
#include <velmrtf/join.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/ivelmapplication.h>
#include <velmtypelib/lxparamsobject.h>
#include <velmtypelib/velmapplicationobject.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>

namespace {

// Every editing method requires this right through RequireRight, and CanEdit checks it.
const char *const editRight = "NCOrdersEdit";

// Empty names and texts are written as database NULL rather than as empty strings.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? LxNull() : QVariant(text);
}

QVariant bytesOrNull(const QByteArray &bytes)
{
    return bytes.isEmpty() ? LxNull() : QVariant(bytes);
}

// Walks nested "Order" elements recursively. A node without a Template attribute gets an empty
// templateFile and is a group, which AddSection rejects. A missing or non-numeric ImageIndex gives
// -1.
void readTemplateNodes(const QDomElement &parent, QList<OrderTemplateNode> &nodes)
{
    for (QDomElement e = parent.firstChildElement(QStringLiteral("Order")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Order"))) {
        OrderTemplateNode node;
        node.caption = LxTr(e.attribute(QStringLiteral("Caption")));
        bool ok = false;
        const int icon = e.attribute(QStringLiteral("ImageIndex")).toInt(&ok);
        node.imageIndex = ok ? icon : -1;
        node.templateFile = e.attribute(QStringLiteral("Template"));
        readTemplateNodes(e, node.children);
        nodes << node;
    }
}

} // namespace

TNCOrders::TNCOrders(IVelmApplication *application)
    : m_application(application)
    , m_tran(WindowTransaction())
{
    Confirm = [](const QString &question) { return MsgConfirmation(question); };
}

TNCOrders::~TNCOrders() = default;

// The list is cleared first, so after a failure it stays empty. Parse errors are reported as
// file:line: message.
void TNCOrders::LoadTemplates(const QString &fileName)
{
    m_templates.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw LxError(LxTr("Список шаблонов приказов %1 не открывается: %2")
                              .arg(fileName, file.errorString()));
    QDomDocument doc;
    QString message;
    int line = 0;
    if (!doc.setContent(&file, &message, &line))
        throw LxError(QStringLiteral("%1:%2: %3").arg(fileName).arg(line).arg(message));
    readTemplateNodes(doc.documentElement(), m_templates);
}

// Picks the first, the second-to-last and the last top-level node, in that order. With 5 nodes
// that is indices 0, 3 and 4. With 2 nodes it is 0 and 1, and with 1 node only 0. NewOrder adds
// these as the first sections of a new order.
QList<const OrderTemplateNode *> TNCOrders::StandardSections() const
{
    QList<const OrderTemplateNode *> nodes;
    if (m_templates.isEmpty())
        return nodes;
    nodes << &m_templates.first();
    if (m_templates.size() >= 3)
        nodes << &m_templates[m_templates.size() - 2];
    if (m_templates.size() >= 2)
        nodes << &m_templates.last();
    return nodes;
}

void TNCOrders::Open()
{
    m_rows.clear();
    m_tran->ensureStarted();
    fb::Query q(
            *m_tran,
            QStringLiteral("SELECT NCO.NCORDERID, NCO.PARENTID, NCO.SORTORDER, NCO.ORDERNAME, "
                           "NCO.ORDERFILENAME, NCO.ORDERTEXT, NCO.PROPERTYVALUES, NCO.IMAGEINDEX, "
                           "NCO.USERNAME FROM NCORDERS NCO where (NCO.USERNAME = current_user) or "
                           "(current_user = 'SYSDBA')"));
    q.execute();
    while (q.next()) {
        NCOrderRow r;
        r.id = q.value(0).toInt();
        r.parentId = q.value(1).toInt();
        r.sortOrder = q.value(2).toInt();
        r.name = q.value(3).toString();
        r.fileName = q.value(4).toString();
        // The RTF is read through Latin-1 and written back with QString::fromLatin1, so its bytes
        // make the round trip one character each.
        r.text = q.value(5).toString().toLatin1();
        r.props = q.value(6).toByteArray();
        // A NULL image index becomes -1, as for template nodes.
        r.imageIndex = q.isNull(7) ? -1 : q.value(7).toInt();
        r.userName = q.value(8).toString().trimmed();
        m_rows << r;
    }
    sortRows();
}

// Keeps rows grouped by parent, then by SORTORDER, with the id breaking ties. Sections() depends
// on this to return a parent's children in display order, so every change to m_rows is followed by
// a call to this.
void TNCOrders::sortRows()
{
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const NCOrderRow &a, const NCOrderRow &b) {
        if (a.parentId != b.parentId)
            return a.parentId < b.parentId;
        if (a.sortOrder != b.sortOrder)
            return a.sortOrder < b.sortOrder;
        return a.id < b.id;
    });
}

QList<NCOrderRow> TNCOrders::Orders() const
{
    return Sections(0);
}

QList<NCOrderRow> TNCOrders::Sections(int orderId) const
{
    QList<NCOrderRow> rows;
    for (const NCOrderRow &r : m_rows)
        if (r.parentId == orderId)
            rows << r;
    return rows;
}

// Linear search. The returned pointer points into m_rows, so it must not be kept across any change
// of the list.
const NCOrderRow *TNCOrders::Row(int id) const
{
    for (const NCOrderRow &r : m_rows)
        if (r.id == id)
            return &r;
    return nullptr;
}

NCOrderRow *TNCOrders::find(int id)
{
    for (NCOrderRow &r : m_rows)
        if (r.id == id)
            return &r;
    return nullptr;
}

// Throws unless the row exists and is of the kind asked for; the message names an order or a
// section to match.
const NCOrderRow &TNCOrders::row(int id, bool order) const
{
    const NCOrderRow *r = Row(id);
    if (!r || r->IsOrder() != order)
        throw LxError(order ? LxTr("Приказ не найден.") : LxTr("Раздел не найден"));
    return *r;
}

// With no data module present, editing is allowed.
bool TNCOrders::CanEdit() const
{
    return !DM || DM->HasRight(QLatin1String(editRight));
}

// Draws the next value of GEN_NCORDERS_ID. Firebird does not roll generator values back, so a
// failed insert leaves a gap in the ids.
int TNCOrders::newKey()
{
    return fb::Query::scalar(*m_tran,
                             QStringLiteral("select gen_id(GEN_NCORDERS_ID, 1) from RDB$DATABASE"))
            .toInt();
}

// commitRetaining keeps the transaction context, so m_tran stays usable for the next statement.
void TNCOrders::commit()
{
    m_tran->commitRetaining();
}

// Tries "Новый приказ 1", "Новый приказ 2" and so on, returning the first name no order has. With
// orders named "… 1" and "… 3" it returns "… 2". There are finitely many orders, so the loop ends.
QString TNCOrders::NextOrderName() const
{
    const QString base = LxTr("Новый приказ");
    for (int i = 1;; ++i) {
        const QString name = base + QLatin1Char(' ') + QString::number(i);
        const auto orders = Orders();
        if (std::none_of(orders.begin(), orders.end(), [&](const NCOrderRow &r) {
                return r.name == name;
            }))
            return name;
    }
}

// The order row is committed before its standard sections are added. Each AddSection commits on
// its own. If one returns false, the remaining standard sections are skipped but the order stays.
// If one throws, the exception leaves with the order already stored.
int TNCOrders::NewOrder()
{
    RequireRight(QLatin1String(editRight));
    NCOrderRow order;
    {
        fb::Savepoint save(*m_tran, QStringLiteral("NCORDERS_NEW"));
        order.id = newKey();
        order.name = NextOrderName();
        order.imageIndex = 45;
        fb::Query::run(
                *m_tran,
                QStringLiteral("insert into NCORDERS (NCORDERID, PARENTID, SORTORDER, ORDERNAME, "
                               "IMAGEINDEX) values (:ID, 0, 0, :NAME, 45)"),
                {{QStringLiteral("ID"), order.id}, {QStringLiteral("NAME"), order.name}});
        // The insert does not set USERNAME, so the value the database stored is read back.
        order.userName
                = fb::Query::scalar(
                          *m_tran,
                          QStringLiteral("select USERNAME from NCORDERS where NCORDERID = :ID"),
                          {{QStringLiteral("ID"), order.id}})
                          .toString()
                          .trimmed();
        save.release();
        commit();
    }
    // The row enters the cache before the sections are added, because runTemplate looks the order
    // up with row(orderId, true).
    m_rows << order;
    sortRows();
    for (const OrderTemplateNode *node : StandardSections())
        if (!AddSection(*node, order.id, SectionPlace::Child))
            break;
    return order.id;
}

// Returns false when engine.Run fails or is cancelled. In that case neither sectionParams, rtf nor
// the order's stored parameters are touched.
bool TNCOrders::runTemplate(int orderId,
                            const QString &caption,
                            const QString &file,
                            ILxParams &sectionParams,
                            QByteArray &rtf)
{
    Log(QStringLiteral("Begin TfmNCOrders.CreateOrder"), elInfo);
    // The destructor calls ProgressDone and logs the end on every way out, including exceptions
    // and the false return.
    struct End
    {
        std::function<void()> done;
        ~End()
        {
            if (done)
                done();
            Log(QStringLiteral("End TfmNCOrders.CreateOrder"), elInfo);
        }
    } end{ProgressDone};

    CoRoZivoza engine;
    TReportIRoZivozaEvents sink;
    // A Progress callback that returns true asks the engine to cancel.
    sink.OnProgress = [this](TReportIRoZivozaEvents *, int position, int max, bool &cancel) {
        Log(QStringLiteral("TfmNCOrders.OrderProgress"), elInfo);
        if (Progress && Progress(position, max))
            cancel = true;
        Log(QStringLiteral("End TfmNCOrders.OrderProgress"), elInfo);
    };
    sink.Connect(&engine);
    engine.SetDebugLevel(DebugLevel);

    const NCOrderRow &order = row(orderId, true);
    LxParamsObject orderParams;
    if (!order.props.isEmpty())
        orderParams.params().LoadFromBytes(order.props);

    VelmApplicationObject host(m_application);
    TOrderUtils utils(m_application);
    // The scripts see these objects, which live on this stack frame until the method returns.
    engine.SetVariable(QStringLiteral("HostAppl"), QVariant::fromValue<QObject *>(&host));
    engine.SetVariable(QStringLiteral("OrderParams"), QVariant::fromValue<QObject *>(&orderParams));
    engine.SetVariable(QStringLiteral("Utils"), QVariant::fromValue<QObject *>(&utils));
    engine.SetVariable(QStringLiteral("CurDate"),
                       m_application ? m_application->CurrentDate() : QDate::currentDate());

    engine.Database().Params.insert(QStringLiteral("LibraryName"), QStringLiteral("fbclient"));
    engine.Database().Params.insert(QStringLiteral("SQLDialect"),
                                    m_tran->database().params().dialect);
    // The engine works through the same database connection as the window transaction.
    engine.Database().Handle = &m_tran->database();

    const QString dir = OrdersPath.isEmpty()
                                ? GetFullFileName(QStringLiteral("OrdersPath"), QString())
                                : OrdersPath;
    engine.LoadFromFile(QDir(dir).filePath(file));

    QVariantHash &settings = engine.DialogSettings();
    settings.insert(QStringLiteral("Caption"), LxTr("Параметры"));
    settings.insert(QStringLiteral("Title"), FormatText(LxTr("Раздел \"%s\""), {caption}));
    settings.insert(QStringLiteral("PersonalSettings"), true);
    settings.insert(QStringLiteral("Position"), QStringLiteral("poScreenCenter"));
    settings.insert(QStringLiteral("FontSize"), 12);
    settings.insert(QStringLiteral("FontName"), QStringLiteral("MS Sans Serif"));
    settings.insert(QStringLiteral("Color"), QStringLiteral("clNavy"));

    // The order's saved parameters fill only those parameters the engine does not already have.
    // PrepareEngine runs afterwards, so it sees and may change the result.
    ILxParams &orderSet = orderParams.params();
    for (int i = 0; i < orderSet.Count(); ++i)
        if (!engine.HasParam(orderSet.Name(i)))
            engine.Params().SetValue(orderSet.Name(i), orderSet.ValueAt(i));
    if (PrepareEngine)
        PrepareEngine(engine);

    const QString temp
            = m_application ? m_application->TempDir() : QDir::tempPath() + QLatin1Char('/');
    // The temporary file only reserves a unique name for the engine's output. QTemporaryFile
    // removes it when it goes out of scope at return.
    QTemporaryFile output(temp + QStringLiteral("orderXXXXXX.rtf"));
    output.open();
    engine.OutputFileName = output.fileName();
    output.close();
    if (!engine.Run(WithDialog)) {
        engine.Close();
        return false;
    }
    // The engine may have changed the order parameters through OrderParams, so they are saved on
    // the order row and in the cache. The caller's savepoint and commit cover this update.
    const QByteArray orderProps = orderSet.SaveToBytes();
    fb::Query::run(*m_tran,
                   QStringLiteral("update NCORDERS set PROPERTYVALUES = :P where NCORDERID = :ID"),
                   {{QStringLiteral("P"), orderProps}, {QStringLiteral("ID"), orderId}});
    find(orderId)->props = orderProps;
    sectionParams.Clear();
    for (int i = 0; i < engine.Params().Count(); ++i)
        sectionParams.SetValue(engine.Params().Name(i), engine.Params().ValueAt(i));
    rtf = engine.RichText();
    engine.Close();
    return true;
}

// The target may be an order, in which case the new section goes last, or a section of an order,
// in which case it goes Before or After that section. The cache is restored from the snapshot on
// cancel or on any exception.
bool TNCOrders::AddSection(const OrderTemplateNode &tmpl,
                           int targetId,
                           SectionPlace place,
                           int *newId)
{
    RequireRight(QLatin1String(editRight));
    if (tmpl.templateFile.isEmpty())
        throw LxError(LxTr("\"%1\" - группа шаблонов, а не шаблон").arg(tmpl.caption));
    const NCOrderRow *target = Row(targetId);
    if (!target)
        throw LxError(LxTr("Приказ не найден."));
    const int orderId = target->IsOrder() ? target->id : target->parentId;
    if (target->IsOrder())
        place = SectionPlace::Child;

    const QList<NCOrderRow> before = m_rows;
    try {
        fb::Savepoint save(*m_tran, QStringLiteral("NCORDERS_SECTION"));
        auto sectionParams = CoLxParams::Create();
        QByteArray rtf;
        if (!runTemplate(orderId, tmpl.caption, tmpl.templateFile, *sectionParams, rtf)) {
            m_rows = before;
            return false;
        }
        // The new section's sortOrder is the number of existing sections, which puts it last. With
        // 3 sections it gets 3.
        QList<int> order;
        for (const NCOrderRow &r : Sections(orderId))
            order << r.id;
        NCOrderRow section;
        section.id = newKey();
        section.parentId = orderId;
        // Cut to 70 characters, the same limit Rename enforces.
        section.name = tmpl.caption.left(70);
        section.fileName = tmpl.templateFile;
        section.text = rtf;
        section.imageIndex = tmpl.imageIndex;
        section.sortOrder = order.size();
        fb::Query::run(
                *m_tran,
                QStringLiteral("insert into NCORDERS (NCORDERID, PARENTID, SORTORDER, ORDERNAME, "
                               "ORDERFILENAME, ORDERTEXT, IMAGEINDEX) values (:ID, :PARENT, :SORT, "
                               ":NAME, :FILE, :TEXT, :ICON)"),
                {{QStringLiteral("ID"), section.id},
                 {QStringLiteral("PARENT"), orderId},
                 {QStringLiteral("SORT"), section.sortOrder},
                 {QStringLiteral("NAME"), textOrNull(section.name)},
                 {QStringLiteral("FILE"), section.fileName},
                 {QStringLiteral("TEXT"), textOrNull(QString::fromLatin1(rtf))},
                 {QStringLiteral("ICON"), section.imageIndex}});
        // Links the section to the students named in the StudentsID parameter; only keys found in
        // STUDENTS are inserted.
        const QString students = sectionParams->Value(QStringLiteral("StudentsID")).toString();
        if (!students.trimmed().isEmpty()) {
            // The keys are checked to be integers before they go into the statement.
            for (const QString &chunk : TRzKeyList::Chunks(TRzKeyList::Parse(students)))
                fb::Query::run(
                        *m_tran,
                        QStringLiteral("insert into PARTITIONSTOSTUDENTS (PARTITIONID, STUDENTID) "
                                       "select %1, S.STUDENTID from STUDENTS S where S.STUDENTID "
                                       "in ( %2 )")
                                .arg(section.id)
                                .arg(chunk));
        }
        section.props = sectionParams->SaveToBytes();
        fb::Query::run(
                *m_tran,
                QStringLiteral("update NCORDERS set PROPERTYVALUES = :P where NCORDERID = :ID"),
                {{QStringLiteral("P"), bytesOrNull(section.props)},
                 {QStringLiteral("ID"), section.id}});
        // The section takes the order's user name instead of reading it back from the database.
        section.userName = row(orderId, true).userName;
        m_rows << section;
        // Example: sections [A,B,C], target B, Before gives [A,N,B,C]. Renumbering then writes
        // N=1, B=2, C=3 and leaves A=0 as it is.
        if (place != SectionPlace::Child) {
            const qsizetype at = order.indexOf(targetId);
            order.insert(place == SectionPlace::Before ? at : at + 1, section.id);
            renumber(orderId, order);
        }
        sortRows();
        save.release();
        commit();
        if (newId)
            *newId = section.id;
        return true;
    } catch (...) {
        m_rows = before;
        throw;
    }
}

// Writes SORTORDER only for rows whose position changed, updating the cache to match. Ids not in
// the cache are skipped.
void TNCOrders::renumber(int orderId, QList<int> sectionIds)
{
    Q_UNUSED(orderId);
    for (int i = 0; i < sectionIds.size(); ++i) {
        NCOrderRow *r = find(sectionIds[i]);
        if (r && r->sortOrder != i) {
            fb::Query::run(
                    *m_tran,
                    QStringLiteral("update NCORDERS set SORTORDER = :S where NCORDERID = :ID"),
                    {{QStringLiteral("S"), i}, {QStringLiteral("ID"), r->id}});
            r->sortOrder = i;
        }
    }
    sortRows();
}

// A move is possible only between two different sections of the same order.
bool TNCOrders::CanMoveTo(int sectionId, int targetId) const
{
    const NCOrderRow *s = Row(sectionId);
    const NCOrderRow *t = Row(targetId);
    return s && t && !s->IsOrder() && !t->IsOrder() && s->id != t->id && s->parentId == t->parentId;
}

void TNCOrders::MoveSectionTo(int sectionId, int targetId, bool after)
{
    RequireRight(QLatin1String(editRight));
    if (!CanMoveTo(sectionId, targetId))
        throw LxError(LxTr("Раздел можно переместить только среди разделов своего приказа"));
    // Example: sections [A,B,C,D], move A after C. Without A the list is [B,C,D]; C sits at 1, so
    // A goes in at 2, giving [B,C,A,D]. The renumbering writes B=0, C=1, A=2.
    const int orderId = Row(sectionId)->parentId;
    QList<int> order;
    for (const NCOrderRow &r : Sections(orderId))
        if (r.id != sectionId)
            order << r.id;
    const qsizetype at = order.indexOf(targetId);
    order.insert(after ? at + 1 : at, sectionId);
    const QList<NCOrderRow> before = m_rows;
    try {
        fb::Savepoint save(*m_tran, QStringLiteral("NCORDERS_MOVE"));
        renumber(orderId, order);
        save.release();
        commit();
    } catch (...) {
        m_rows = before;
        throw;
    }
}

// Up places the section before its previous sibling; down places it after its next sibling. The
// first section cannot move up and the last cannot move down.
void TNCOrders::MoveSection(int sectionId, bool up)
{
    const NCOrderRow &s = row(sectionId, false);
    const QList<NCOrderRow> siblings = Sections(s.parentId);
    qsizetype at = 0;
    while (at < siblings.size() && siblings[at].id != sectionId)
        ++at;
    const qsizetype other = up ? at - 1 : at + 1;
    if (other < 0 || other >= siblings.size())
        throw LxError(up ? LxTr("Раздел уже первый") : LxTr("Раздел уже последний"));
    MoveSectionTo(sectionId, siblings[other].id, !up);
}

bool TNCOrders::Delete(int id)
{
    RequireRight(QLatin1String(editRight));
    const NCOrderRow *r = Row(id);
    if (!r)
        throw LxError(LxTr("Раздел не найден"));
    // Only orders ask for confirmation; sections are deleted without asking.
    if (r->IsOrder() && !Confirm(LxTr("Вы действительно хотите удалить текущий приказ?")))
        return false;
    const QList<NCOrderRow> before = m_rows;
    try {
        fb::Savepoint save(*m_tran, QStringLiteral("NCORDERS_DELETE"));
        fb::Query::run(*m_tran,
                       QStringLiteral("delete from NCORDERS where NCORDERID = :ID"),
                       {{QStringLiteral("ID"), id}});
        // The cache drops the row and every row whose parent it is.
        m_rows.removeIf([id](const NCOrderRow &x) { return x.id == id || x.parentId == id; });
        save.release();
        commit();
    } catch (...) {
        m_rows = before;
        throw;
    }
    return true;
}

// Throws unless the id is an order. The name is trimmed before the 70-character check, and an
// empty name is stored as NULL. The cache changes only after the commit succeeds.
void TNCOrders::Rename(int orderId, const QString &name)
{
    RequireRight(QLatin1String(editRight));
    row(orderId, true);
    const QString trimmed = name.trimmed();
    if (trimmed.size() > 70)
        throw LxError(LxTr("Название приказа длиннее 70 знаков"));
    fb::Query::run(
            *m_tran,
            QStringLiteral("update NCORDERS set ORDERNAME = :NAME where NCORDERID = :ID"),
            {{QStringLiteral("NAME"), textOrNull(trimmed)}, {QStringLiteral("ID"), orderId}});
    commit();
    find(orderId)->name = trimmed;
}

// A section returns its own text. An order returns its sections' texts joined in display order.
QByteArray TNCOrders::Text(int id) const
{
    const NCOrderRow *r = Row(id);
    if (!r)
        throw LxError(LxTr("Раздел не найден"));
    if (!r->IsOrder())
        return r->text;
    QList<QByteArray> texts;
    for (const NCOrderRow &s : Sections(id))
        texts << s.text;
    return JoinOrderText(texts);
}

// Empty texts are skipped, and with none left the result is empty. A failed join is recognised by
// an empty result together with an error string.
QByteArray JoinOrderText(const QList<QByteArray> &sectionTexts)
{
    QList<QByteArray> texts;
    for (const QByteArray &text : sectionTexts)
        if (!text.isEmpty())
            texts << text;
    if (texts.isEmpty())
        return {};
    rtf::Join join;
    const QByteArray joined = join.joinToRtf(texts);
    if (joined.isEmpty() && !join.errorString().isEmpty())
        throw LxError(join.errorString());
    return joined;
}

// Only sections can be saved here; the bytes are stored through Latin-1, as Open reads them.
void TNCOrders::SaveText(int sectionId, const QByteArray &rtf)
{
    RequireRight(QLatin1String(editRight));
    row(sectionId, false);
    fb::Query::run(*m_tran,
                   QStringLiteral("update NCORDERS set ORDERTEXT = :T where NCORDERID = :ID"),
                   {{QStringLiteral("T"), textOrNull(QString::fromLatin1(rtf))},
                    {QStringLiteral("ID"), sectionId}});
    commit();
    find(sectionId)->text = rtf;
}
