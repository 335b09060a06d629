/*
 * CoRoZivoza runs one order-section template. LoadFromFile parses it into m_template and registers
 * every parameter, lookup key and assignment target in m_params. Run then fills the parameters,
 * optionally through TRzDialog, computes the assignments, runs the template's queries in one
 * read-only transaction and renders the body into m_result. Host values set with SetVariable are
 * given to every script Run compiles; "OrderParams" and "HostAppl" among them lead to the order's
 * parameter set and the register's selection. Progress, stages, warnings and the start and end of
 * each run go out through the IRoZivozaEvents connection point.
 */
#include "corozivoza.h"

#include "rzkeylist.h"
#include "rzrenderer.h"
#include "rzscript.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmlinifile.h>
#include <velmcom/connectionpoint.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/lxparamsobject.h>

#include <QApplication>
#include <QDate>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

bool given(const QVariant &v)
{
    // 0, false and "0" count as given; only invalid values, LxNull and the empty string do not.
    return v.isValid() && !IsLxNull(v)
           && !(v.metaType().id() == QMetaType::QString && v.toString().isEmpty());
}

bool isIdentifier(const QString &name)
{
    // Only names matching this pattern are handed to scripts, so a variable named "Order Params"
    // is skipped.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

QString settingsText(const QVariant &v)
{
    // Dates are written as dd.MM.yyyy and booleans as 1 or 0, the forms typed() parses back when a
    // saved answer returns as a string.
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.toString();
}

} // namespace

CoRoZivoza::CoRoZivoza()
    : m_events(std::make_unique<ConnectionPoint>(IID_IRoZivozaEvents))
    , m_params(CoLxParams::Create())
{
    // The default caption passed to the dialog through m_dialogSettings.
    m_dialogSettings.insert(QStringLiteral("Caption"), LxTr("Параметры"));
}

CoRoZivoza::~CoRoZivoza() = default;

std::unique_ptr<CoRoZivoza> CoRoZivoza::Create()
{
    return std::make_unique<CoRoZivoza>();
}

IConnectionPoint *CoRoZivoza::FindConnectionPoint(const QUuid &iid)
{
    return iid == IID_IRoZivozaEvents ? m_events.get() : nullptr;
}

void CoRoZivoza::SetVariable(const QString &name, const QVariant &value)
{
    // Names match case-insensitively. A later set replaces the value but keeps the first spelling
    // and the first position, and scripts receive the variables in that order.
    for (auto &[n, v] : m_variables)
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    m_variables.emplace_back(name, value);
}

QVariant CoRoZivoza::Variable(const QString &name) const
{
    for (const auto &[n, v] : m_variables)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    // An unknown name gives an invalid QVariant, whose value<QObject *>() is null for the callers
    // below.
    return {};
}

bool CoRoZivoza::HasParam(const QString &name) const
{
    return m_params->Exists(name);
}

void CoRoZivoza::LoadFromFile(const QString &fileName)
{
    // The object counts as unloaded while parsing, so a throwing LoadFromFile leaves Run refusing.
    // Each parameter, and each lookup's key name, is then registered with an empty value, and
    // assignment targets only when not already present, so HasParam answers for all of them.
    m_loaded = false;
    m_template.LoadFromFile(fileName);
    m_params->Clear();
    for (const RzParam &p : m_template.Params) {
        m_params->SetValue(p.name, QVariant());
        if (p.type == RzParamType::Lookup)
            m_params->SetValue(p.KeyName(), QVariant());
    }
    for (const RzAssignment &a : m_template.Assignments)
        if (!m_params->Exists(a.name))
            m_params->SetValue(a.name, QVariant());
    m_loaded = true;
    if (m_debugLevel > 0)
        Log(QStringLiteral("RoZivoza: loaded %1").arg(fileName), elInfo);
}

void CoRoZivoza::Close()
{
    m_loaded = false;
    m_template = TRzTemplate();
    m_params->Clear();
    m_result.clear();
    m_excluded.clear();
}

void CoRoZivoza::fire(IRoZivozaEventsDispid dispid, const QVariantList &args)
{
    m_events->Fire(int(dispid), args);
}

bool CoRoZivoza::progress(int position, int max)
{
    bool cancel = false;
    // The handler gets a pointer to cancel and may set it to true; that answer is returned to the
    // renderer's progress callback.
    fire(IRoZivozaEventsDispid::OnProgress,
         {position, max, QVariant::fromValue(RzCancelFlag{&cancel})});
    return cancel;
}

ILxParams *CoRoZivoza::orderParams() const
{
    auto *object = qobject_cast<LxParamsObject *>(
            Variable(QStringLiteral("OrderParams")).value<QObject *>());
    // Null when "OrderParams" is missing or is not an LxParamsObject, and every caller checks for
    // that.
    return object ? &object->params() : nullptr;
}

void CoRoZivoza::addScope(TRzScript &script) const
{
    for (const auto &[name, value] : m_variables)
        if (isIdentifier(name))
            script.AddVariable(name, value);
}

QVariant CoRoZivoza::typed(const RzParam &p, const QVariant &value) const
{
    // Non-string values and values that are not given pass unchanged. For a Number, "42" gives
    // qint64 42, while "12,5" fails as an integer and becomes the double 12.5 once the comma is
    // turned into a dot. Boolean text is lowercased before matching. Types without a case return
    // the trimmed text. Text that fails to parse throws, naming the file, the text and the
    // parameter.
    if (p.type == RzParamType::Date && value.metaType().id() == QMetaType::QDateTime)
        return value.toDate();
    if (value.metaType().id() != QMetaType::QString || !given(value))
        return value;
    const QString text = value.toString().trimmed();
    bool ok = true;
    QVariant result;
    switch (p.type) {
    case RzParamType::Date: {
        QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        if (!d.isValid())
            d = QDate::fromString(text, Qt::ISODate);
        ok = d.isValid();
        result = d;
        break;
    }
    case RzParamType::Number: {
        const qint64 n = text.toLongLong(&ok);
        result = n;
        if (!ok) {
            const double d
                    = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            result = d;
        }
        break;
    }
    case RzParamType::Boolean: {
        const QString t = text.toLower();
        // NOTR: a template's answer or default may say yes in Russian
        const QString yes = QStringLiteral("да");
        // NOTR: and no
        const QString no = QStringLiteral("нет");
        ok = QStringList{"1", "0", "true", "false", yes, no}.contains(t);
        result = t == QLatin1String("1") || t == QLatin1String("true") || t == yes;
        break;
    }
    default:
        return text;
    }
    if (!ok)
        throw LxError(LxTr("%1: значение \"%2\" не подходит для параметра \"%3\"")
                              .arg(m_template.FileName, text, p.name));
    return result;
}

// The register's marked students, when the host is at hand.
QVariant CoRoZivoza::defaultStudents() const
{
    // The host's Data object is called through Qt's meta-object system for its STUDENTID keys
    // joined by commas. If any link is missing or the call fails, the result is an invalid
    // QVariant and the list stays empty.
    QObject *appl = Variable(QStringLiteral("HostAppl")).value<QObject *>();
    QObject *data = appl ? appl->property("Data").value<QObject *>() : nullptr;
    QString keys;
    if (data
        && QMetaObject::invokeMethod(data,
                                     "GetSelectedList",
                                     Q_RETURN_ARG(QString, keys),
                                     Q_ARG(QString, QStringLiteral("STUDENTID")),
                                     Q_ARG(QString, QStringLiteral(","))))
        return keys;
    return {};
}

// The condition is wrapped in a CASE, so failing students come back flagged instead of dropped.
// Keys are queried in chunks from TRzKeyList::Chunks. The result follows the order of keys,
// duplicates included. A key no row returns gets a placeholder that does not fit, so for keys 5
// and 7 where only 5 exists, 7 ends up in m_excluded.
QList<RzStudent>
CoRoZivoza::loadStudents(fb::Transaction &tran, const RzParam &p, const QList<qint64> &keys)
{
    QHash<qint64, RzStudent> found;
    const QString fits
            = p.condition.isEmpty()
                      ? QStringLiteral("1")
                      : QStringLiteral("case when (%1) then 1 else 0 end").arg(p.condition);
    for (const QString &chunk : TRzKeyList::Chunks(keys)) {
        const QString sql = QStringLiteral("select S.STUDENTID, S.FIO, %1 from STUDENTS S "
                                           "where S.STUDENTID in (%2)")
                                    .arg(fits, chunk);
        try {
            fb::Query q(tran, sql);
            q.execute();
            while (q.next())
                found.insert(q.value(0).toLongLong(),
                             RzStudent{q.value(0).toLongLong(),
                                       q.value(1).toString(),
                                       q.value(2).toInt() == 1});
        } catch (const std::exception &error) {
            throw LxError(LxTr("Шаблон %1, условие отбора студентов: %2")
                                  .arg(m_template.Where(p.line), ErrorMessage(error)));
        }
    }
    QList<RzStudent> students;
    for (qint64 key : keys)
        students << found.value(
                key, RzStudent{key, LxTr("студент с ключом %1 не найден").arg(key), false});
    return students;
}

RzLookupRows CoRoZivoza::loadLookup(fb::Transaction &tran, const RzParam &p)
{
    RzLookupRows rows;
    try {
        fb::Query q(tran, p.sql);
        q.execute();
        const int key = q.fieldIndex(p.keyColumn);
        if (key < 0)
            throw LxError(LxTr("нет столбца %1").arg(p.keyColumn));
        // Without a named text column, the text is column 1 when the key is column 0 and column 0
        // otherwise. A named column that is missing, or a single-column query, falls back to the
        // key itself.
        int text = p.textColumn.isEmpty() ? (key == 0 ? 1 : 0) : q.fieldIndex(p.textColumn);
        if (text < 0 || text >= q.fieldCount())
            text = key;
        while (q.next())
            rows.emplace_back(q.value(key), q.value(text).toString());
    } catch (const std::exception &error) {
        throw LxError(LxTr("Шаблон %1, справочник \"%2\": %3")
                              .arg(m_template.Where(p.line), p.name, ErrorMessage(error)));
    }
    return rows;
}

QString CoRoZivoza::settingsSection() const
{
    // Characters outside [A-Za-z0-9_] become '_', so "order-1.tpl" gives the section
    // "RoZivoza_order_1".
    QString base = QFileInfo(m_template.FileName).completeBaseName();
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
    return QStringLiteral("RoZivoza_") + base;
}

bool CoRoZivoza::Run(bool withDialog)
{
    if (!m_loaded)
        throw LxError(LxTr("Шаблон приказа не загружен"));
    m_result.clear();
    m_excluded.clear();
    fire(IRoZivozaEventsDispid::OnBeginTemplate, {m_params->Count()});
    try {
        std::unique_ptr<fb::Transaction> tran;
        // A transaction exists only with a database handle. needTran throws only when a lookup,
        // the students or a query need it, so a template without them runs unconnected.
        if (m_database.Handle) {
            fb::TransactionOptions options;
            options.readOnly = true;
            tran = std::make_unique<fb::Transaction>(*m_database.Handle, options);
            tran->start();
        }
        const auto needTran = [&]() -> fb::Transaction & {
            if (!tran)
                throw LxError(
                        LxTr("Шаблон %1: нет соединения с базой данных").arg(m_template.FileName));
            return *tran;
        };

        // Starting values: given > the user's last answers > the template's default.
        const bool personal
                = withDialog && m_dialogSettings.value(QStringLiteral("PersonalSettings")).toBool();
        if (AppSettings().documentElement().isNull()) {
            // A process without the user's settings keeps the answers for its own lifetime.
            QDomDocument fresh;
            fresh.appendChild(fresh.createElement(QStringLiteral("Props")));
            SetAppSettings(fresh);
        }
        TXMLIniFile settings(AppSettings());
        // Default expressions see only the host variables and are compiled once; each parameter
        // keeps the index of its expression.
        TRzScript defaults;
        addScope(defaults);
        QHash<QString, int> defaultIndex;
        for (const RzParam &p : m_template.Params)
            if (!p.defaultExpr.isEmpty())
                defaultIndex.insert(
                        p.name, defaults.AddExpression(p.defaultExpr, m_template.Where(p.line)));
        defaults.Compile();

        QVariantHash values;
        QHash<QString, RzLookupRows> lookups;
        QList<RzStudent> students;
        const RzParam *studentsParam = nullptr;
        for (const RzParam &p : m_template.Params) {
            // Precedence: a value already in the parameter, a lookup's key overriding its text,
            // the saved answer (never for students), the default expression, and for students the
            // host's selection.
            QVariant v = m_params->Value(p.name);
            if (p.type == RzParamType::Lookup && given(m_params->Value(p.KeyName())))
                v = m_params->Value(p.KeyName());
            if (!given(v) && personal && p.type != RzParamType::Students
                && settings.ValueExists(settingsSection(), p.name))
                v = settings.ReadString(settingsSection(), p.name, {});
            if (!given(v) && defaultIndex.contains(p.name))
                v = defaults.Evaluate(defaultIndex.value(p.name));
            if (!given(v) && p.type == RzParamType::Students)
                v = defaultStudents();
            if (p.type == RzParamType::Lookup)
                lookups.insert(p.name.toUpper(), loadLookup(needTran(), p));
            if (p.type == RzParamType::Students) {
                studentsParam = &p;
                // The students stay out of values. With a second Students parameter, the last
                // one's list wins.
                students = loadStudents(needTran(), p, TRzKeyList::Parse(v.toString()));
                continue;
            }
            // A lookup keeps its raw key; typed() parses the rest.
            values.insert(p.name, p.type == RzParamType::Lookup ? v : typed(p, v));
        }

        QList<qint64> chosen;
        for (const RzStudent &s : students)
            if (s.fits)
                chosen << s.id;
            else
                m_excluded << s.fio;
        if (withDialog) {
            fire(IRoZivozaEventsDispid::OnStage, {1});
            // Over the window that asked for it, as a modal dialog of that window.
            TRzDialog dialog(m_template,
                             values,
                             students,
                             lookups,
                             m_dialogSettings,
                             QApplication::activeWindow());
            // When ExecDialog is set, it decides whether the dialog completed instead of exec(). A
            // cancelled dialog ends the run with 0 and leaves m_params untouched.
            const bool completed
                    = ExecDialog ? ExecDialog(dialog) : dialog.exec() == QDialog::Accepted;
            if (!completed) {
                fire(IRoZivozaEventsDispid::OnEndTemplate, {0});
                return false;
            }
            values = dialog.Values();
            chosen = dialog.ChosenStudents();
            // Only a completed dialog saves answers, using settingsText so they parse back.
            if (personal)
                for (const RzParam &p : m_template.Params)
                    if (p.type != RzParamType::Students)
                        settings.WriteString(
                                settingsSection(), p.name, settingsText(values.value(p.name)));
        }
        for (const QString &name : std::as_const(m_excluded))
            fire(IRoZivozaEventsDispid::OnMessage,
                 {QStringLiteral("Warning"), LxTr("Не подходит для раздела: %1").arg(name)});

        // The answers become the section's parameters; a lookup keeps its key and its text.
        ILxParams *order = orderParams();
        for (const RzParam &p : m_template.Params) {
            if (p.type == RzParamType::Students) {
                // The students parameter becomes the chosen keys joined by TRzKeyList::Join.
                m_params->SetValue(p.name, TRzKeyList::Join(chosen));
                continue;
            }
            const QVariant v = values.value(p.name);
            if (p.type == RzParamType::Lookup) {
                QString text;
                // Keys are compared as strings, and the caption of the last matching row wins. A
                // given key missing from the rows throws. The key goes to KeyName() and the
                // caption to the parameter itself, and with orderScope both are copied to the
                // order's parameters.
                for (const auto &[key, caption] : lookups.value(p.name.toUpper()))
                    if (given(v) && key.toString() == v.toString())
                        text = caption;
                if (given(v) && text.isEmpty())
                    throw LxError(LxTr("%1: в справочнике \"%2\" нет значения \"%3\"")
                                          .arg(m_template.FileName, p.name, v.toString()));
                m_params->SetValue(p.KeyName(), given(v) ? v : QVariant());
                m_params->SetValue(p.name, text);
                if (p.orderScope && order)
                    order->SetValue(p.KeyName(), m_params->Value(p.KeyName()));
            } else {
                m_params->SetValue(p.name, given(v) ? v : QVariant());
            }
            if (p.orderScope && order)
                order->SetValue(p.name, m_params->Value(p.name));
        }

        // Computed parameters, each seeing the ones before it.
        if (!m_template.Assignments.isEmpty()) {
            // Assignments see the host variables and every identifier-named parameter. They are
            // compiled together, then evaluated in template order, and each result is set back
            // into the script so later ones see it.
            TRzScript sets;
            addScope(sets);
            for (int i = 0; i < m_params->Count(); ++i)
                if (isIdentifier(m_params->Name(i)))
                    sets.AddVariable(m_params->Name(i), m_params->ValueAt(i));
            QList<int> index;
            for (const RzAssignment &a : m_template.Assignments)
                index << sets.AddExpression(a.expr, m_template.Where(a.line));
            sets.Compile();
            for (int i = 0; i < m_template.Assignments.size(); ++i) {
                const RzAssignment &a = m_template.Assignments[i];
                QVariant v = sets.Evaluate(index[i]);
                // A midnight DateTime is stored as a plain date; one at 12:30 stays a DateTime.
                if (v.metaType().id() == QMetaType::QDateTime
                    && v.toDateTime().time() == QTime(0, 0))
                    v = v.toDate();
                m_params->SetValue(a.name, v);
                sets.SetVariable(a.name, v);
                if (a.orderScope && order)
                    order->SetValue(a.name, v);
            }
        }

        // The queries, their parameters by name from the section's.
        fire(IRoZivozaEventsDispid::OnStage, {2});
        // Each %STUDENTS(field)% is replaced by TRzKeyList::Condition over the keys in the
        // "StudentsID" parameter. Matching repeats from the start until none remain, in any letter
        // case.
        static const QRegularExpression studentsMacro(
                QStringLiteral("%STUDENTS\\(([A-Za-z0-9_.]+)\\)%"),
                QRegularExpression::CaseInsensitiveOption);
        const QList<qint64> sectionKeys
                = TRzKeyList::Parse(m_params->Value(QStringLiteral("StudentsID")).toString());
        QHash<QString, RzRows> data;
        for (const RzQuery &rq : m_template.Queries) {
            QString sql = rq.sql;
            QRegularExpressionMatch m;
            while ((m = studentsMacro.match(sql)).hasMatch())
                sql.replace(m.capturedStart(),
                            m.capturedLength(),
                            TRzKeyList::Condition(m.captured(1), sectionKeys));
            RzRows rows;
            try {
                fb::Query q(needTran(), sql);
                for (int i = 0; i < q.paramCount(); ++i) {
                    // A parameter that is registered but empty reads as invalid too, so it falls
                    // back to the order's parameter of that name and then to LxNull.
                    QVariant v = m_params->Value(q.paramName(i));
                    if (!v.isValid() && order)
                        v = order->Value(q.paramName(i));
                    q.setParam(q.paramName(i), v.isValid() ? v : LxNull());
                }
                q.execute();
                for (int i = 0; i < q.fieldCount(); ++i)
                    rows.fields << q.fieldName(i).toUpper();
                while (q.next()) {
                    QVariantList row;
                    row.reserve(q.fieldCount());
                    for (int i = 0; i < q.fieldCount(); ++i)
                        row << q.value(i);
                    rows.rows << row;
                }
            } catch (const std::exception &error) {
                throw LxError(
                        LxTr("Шаблон %1, запрос \"%2\": %3")
                                .arg(m_template.Where(rq.line), rq.name, ErrorMessage(error)));
            }
            // A later query with the same name replaces the earlier rows.
            data.insert(rq.name, rows);
        }
        if (tran)
            tran->commit();

        // The body.
        fire(IRoZivozaEventsDispid::OnStage, {3});
        TRzRenderer renderer;
        renderer.Load(m_template.Body, m_template.FileName);
        // Every [[for name]] block must name a query of the template; otherwise the run fails
        // before any rendering.
        for (const QString &name : renderer.BlockQueries())
            if (!m_template.Query(name))
                throw LxError(
                        LxTr("%1: [[for %2]]: нет такого запроса").arg(m_template.FileName, name));
        // The body script declares host variables, parameters, every identifier-named field of
        // every query (without values) and RowNo. Prepare runs before Compile.
        TRzScript body;
        addScope(body);
        for (int i = 0; i < m_params->Count(); ++i)
            if (isIdentifier(m_params->Name(i)))
                body.AddVariable(m_params->Name(i), m_params->ValueAt(i));
        for (const RzRows &rows : std::as_const(data))
            for (const QString &field : rows.fields)
                if (isIdentifier(field))
                    body.AddVariable(field);
        body.AddVariable(QStringLiteral("RowNo"), 0);
        renderer.Prepare(body);
        body.Compile();
        QVariantHash topLevel;
        for (int i = 0; i < m_params->Count(); ++i)
            if (isIdentifier(m_params->Name(i)))
                topLevel.insert(m_params->Name(i), m_params->ValueAt(i));
        renderer.Render(
                body,
                data,
                [this](int position, int max) { return progress(position, max); },
                topLevel);
        m_result = renderer.RichText();
        if (!OutputFileName.isEmpty()) {
            // QSaveFile replaces the output file only when commit succeeds.
            QSaveFile out(OutputFileName);
            if (!out.open(QIODevice::WriteOnly) || out.write(m_result) != m_result.size()
                || !out.commit())
                throw LxError(
                        LxTr("Файл %1 не записан: %2").arg(OutputFileName, out.errorString()));
        }
    } catch (const RzCancelled &) {
        // Cancelling and failing both clear m_result and end with 0; only a cancel returns false
        // instead of rethrowing. Values already written into m_params and the order's parameters
        // stay.
        m_result.clear();
        fire(IRoZivozaEventsDispid::OnEndTemplate, {0});
        return false;
    } catch (...) {
        m_result.clear();
        fire(IRoZivozaEventsDispid::OnEndTemplate, {0});
        throw;
    }
    fire(IRoZivozaEventsDispid::OnEndTemplate, {1});
    return true;
}

void CoRoZivoza::SaveToStream(QIODevice &device) const
{
    // After a failed or cancelled run m_result is empty and nothing is written.
    if (device.write(m_result) != m_result.size())
        throw LxError(LxTr("Текст раздела не записан: %1").arg(device.errorString()));
}
