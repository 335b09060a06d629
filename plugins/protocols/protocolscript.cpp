/*
 * Runs one ranking script through the script engine. Run wraps the caller's transaction and
 * thresholds data set as script objects, registers the student class, constants taken from
 * TProtocolInputs and native procedures, then compiles the file, runs its main block and calls
 * ChildRanking or BasicRanking. Sort and GradeRelative are the native bodies of SortList and
 * RelativeECTS, and they can also be called directly. The line callback and OutMessage share the
 * timer m_idle, so OnIdle fires at most once per RepaintMilliseconds. The protocol key and any
 * error are kept in members that are cleared at the start of each Run.
 */
#include "protocolscript.h"

#include "ectsranking.h"
#include "studentinfo.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmfb/dataset.h>
#include <velmfb/transaction.h>
#include <velmscript/classlib.h>
#include <velmscript/engine.h>
#include <velmscript/qobjectdispatch.h>
#include <velmscriptdb/databaseclasses.h>
#include <velmscriptdb/scriptdatabase.h>
#include <velmscriptdb/scriptdataset.h>
#include <velmscriptdb/scripttransaction.h>
#include <velmtypelib/velmapplicationobject.h>

#include <algorithm>

namespace {

// Minimum gap, in milliseconds measured by m_idle, between two calls of OnIdle.
constexpr int RepaintMilliseconds = 50;

// Turns a script TList into student pointers in list order. It throws LxError when the value is
// not a list or when any item is not a TStudentInfo, so it never returns a partial vector. An
// empty list gives an empty vector.
std::vector<TStudentInfo *> studentsOf(const script::Value &list)
{
    auto *items = dynamic_cast<script::ListObject *>(list.toObject());
    if (!items)
        throw LxError(QStringLiteral("A list of TStudentInfo expected"));
    std::vector<TStudentInfo *> students;
    students.reserve(items->items.size());
    for (const script::Value &item : items->items) {
        // Items that are not objects, such as numbers, strings or null, count as wrong items too.
        auto *student = item.isObject() ? dynamic_cast<TStudentInfo *>(item.toObject()) : nullptr;
        if (!student)
            throw LxError(QStringLiteral("The list holds an item that is not a TStudentInfo"));
        students.push_back(student);
    }
    return students;
}

script::Value variantOf(const QVariant &v)
{
    // A null QVariant becomes the script's null directly and does not go through fromQVariant.
    return v.isNull() ? script::Value::null() : script::fromQVariant(v);
}

} // namespace

TProtocolScript::TProtocolScript(fb::Transaction &transaction,
                                 fb::DataSet &thresholds,
                                 IVelmApplication *application)
    : m_transaction(transaction)
    , m_thresholds(thresholds)
    , m_application(application)
{}

TProtocolScript::~TProtocolScript() = default;

// The sort is stable, with the higher SortOrder first. For example, SortOrder 3 comes before 1.
// With equal SortOrder, "Abramov" comes before "ivanov" because the case-folded names are
// compared, and students equal in both keep their incoming order.
void TProtocolScript::Sort(std::vector<TStudentInfo *> &students)
{
    std::stable_sort(students.begin(), students.end(), [](TStudentInfo *a, TStudentInfo *b) {
        if (a->SortOrder != b->SortOrder)
            return a->SortOrder > b->SortOrder;
        return a->FIO.toCaseFolded() < b->FIO.toCaseFolded();
    });
}

// Students with Low_Exists get FX and take no part in the relative grading. The rest are stably
// sorted by score in hundredths, highest first. Their scores go in that order to
// ects::RelativeGrades, and grades are given to students by position: the i-th grade goes to the
// i-th student.
void TProtocolScript::GradeRelative(const std::vector<TStudentInfo *> &students)
{
    std::vector<TStudentInfo *> passing;
    for (TStudentInfo *s : students) {
        if (s->Low_Exists)
            s->ECTS = QStringLiteral("FX");
        else
            passing.push_back(s);
    }
    std::stable_sort(passing.begin(), passing.end(), [](TStudentInfo *a, TStudentInfo *b) {
        return a->ScoreHundredths() > b->ScoreHundredths();
    });
    std::vector<qint64> scores;
    scores.reserve(passing.size());
    for (TStudentInfo *s : passing)
        scores.push_back(s->ScoreHundredths());
    const QStringList grades = ects::RelativeGrades(scores);
    for (size_t i = 0; i < passing.size(); ++i)
        passing[i]->ECTS = grades[qsizetype(i)];
}

TProtocolScript::Result TProtocolScript::Run(const QString &fileName, const TProtocolInputs &inputs)
{
    m_protocolId.clear();
    m_errorText.clear();
    m_errorPosition.clear();
    // m_running is set by the RunningFlag guard below, so a call made while a script is still
    // executing, for example from OnMessage or OnIdle, throws.
    if (m_running)
        throw LxError(QStringLiteral("The ranking script is already running"));

    fb::Database &database = m_transaction.database();
    // The script database gets tran as its default transaction, so the script's queries run in the
    // caller's transaction. Nothing in this method commits or rolls it back.
    scriptdb::TScriptDatabase db(database);
    scriptdb::TScriptTransaction tran(m_transaction);
    db.SetDefaultTransaction(&tran);
    scriptdb::TScriptDataSet thresholds(m_thresholds);
    // The host object lives only for this run. HostAppl is null when no application was given.
    std::unique_ptr<VelmApplicationObject> host;
    if (m_application)
        host = std::make_unique<VelmApplicationObject>(m_application);

    script::Engine engine;
    scriptdb::RegisterDatabaseClasses(engine, &db);
    TStudentInfo::Register(engine);
    engine.addObject(QStringLiteral("DB"), QStringLiteral("TpFIBDatabase"), &db);
    engine.addObject(QStringLiteral("Tran"), QStringLiteral("TpFIBTransaction"), &tran);
    engine.addObject(QStringLiteral("dsGuide_ECTS"), QStringLiteral("TpFIBDataSet"), &thresholds);
    engine.addVariable(QStringLiteral("HostAppl"),
                       QStringLiteral("Variant"),
                       host ? script::QObjectDispatch::wrap(host.get()) : script::Value::null());
    engine.addVariable(QStringLiteral("ProtocolID"), QStringLiteral("Variant"));

    engine.addConstant(QStringLiteral("EduYear"), script::Value(inputs.EduYear));
    engine.addConstant(QStringLiteral("Semester"), script::Value(inputs.Semester));
    // A null StudyPlanID reaches the script as 0, not as null.
    engine.addConstant(QStringLiteral("StudyPlanID"),
                       inputs.StudyPlanID.isNull() ? script::Value(0)
                                                   : script::Value(inputs.StudyPlanID.toInt()));
    engine.addConstant(QStringLiteral("DisciplineID"), script::Value(inputs.DisciplineID));
    engine.addConstant(QStringLiteral("SpecialityID"), script::Value(inputs.SpecialityID));
    // Declared Variant so that a null department, as in a protocol of the speciality, stays null
    // in the script.
    engine.addConstant(QStringLiteral("DepartmentID"),
                       variantOf(inputs.DepartmentID),
                       QStringLiteral("Variant"));
    engine.addConstant(QStringLiteral("ProtocolFor"), script::Value(inputs.ProtocolFor));
    engine.addConstant(QStringLiteral("ProtocolCreateDate"),
                       script::fromQVariant(QVariant(inputs.ProtocolCreateDate)),
                       QStringLiteral("TDateTime"));
    // The base protocol's key is passed as text, or as null.
    engine.addConstant(QStringLiteral("OnBasisProtocolID"),
                       inputs.OnBasisProtocolID.isNull()
                               ? script::Value::null()
                               : script::Value(inputs.OnBasisProtocolID.toString()),
                       QStringLiteral("Variant"));
    engine.addConstant(QStringLiteral("PrevRange"), script::Value(inputs.PrevRange));
    // MaxModuleNum is honoured only with PrevRange. For example, PrevRange false with MaxModuleNum
    // 3 still makes the script see 99.
    engine.addConstant(QStringLiteral("MaxModuleNum"),
                       script::Value(inputs.PrevRange ? inputs.MaxModuleNum : 99));

    engine.addFunction(QStringLiteral("procedure SortList(List: TList)"), [](script::Args &a) {
        // items is only dereferenced after studentsOf has accepted the argument as a list of
        // students. The sorted pointers are written back into the same list, in place.
        auto *items = static_cast<script::ListObject *>(a[0].toObject());
        std::vector<TStudentInfo *> students = studentsOf(a[0]);
        Sort(students);
        for (size_t i = 0; i < students.size(); ++i)
            items->items[i] = script::Value::object(students[i]);
        return script::Value();
    });
    engine.addFunction(QStringLiteral("procedure RelativeECTS(List: TList)"), [](script::Args &a) {
        // The grades are written into the student objects themselves. The order of the list does
        // not change.
        GradeRelative(studentsOf(a[0]));
        return script::Value();
    });
    // The declared defaults fill the optional arguments. Colors and size reach OnMessage as plain
    // integers, with no translation.
    engine.addFunction(QStringLiteral("procedure OutMessage(s: string; FontColor: TColor = "
                                      "clWindowText; FontSize: Integer = 8; BackColor: TColor = "
                                      "clWindow)"),
                       [this](script::Args &a) {
                           if (OnMessage)
                               OnMessage({a[0].toString(),
                                          int(a[1].toInt()),
                                          int(a[2].toInt()),
                                          int(a[3].toInt())});
                           // This uses the same m_idle as the line callback, so messages and
                           // executed lines together still call OnIdle at most once per 50 ms.
                           if (OnIdle && m_idle.elapsed() >= RepaintMilliseconds) {
                               OnIdle();
                               m_idle.restart();
                           }
                           return script::Value();
                       });
    engine.addFunction(QStringLiteral("function _(s: string): string"),
                       [](script::Args &a) { return script::Value(LxTr(a[0].toString())); });

    // The timer starts just before the run and restarts after every OnIdle call.
    m_idle.start();
    engine.setLineCallback([this](const script::SourcePos &) {
        if (OnIdle && m_idle.elapsed() >= RepaintMilliseconds) {
            OnIdle();
            m_idle.restart();
        }
    });

    // The guard keeps m_running true for the rest of Run and clears it on every return or
    // exception, including a compile failure.
    struct RunningFlag
    {
        bool &flag;
        explicit RunningFlag(bool &f)
            : flag(f)
        {
            flag = true;
        }
        ~RunningFlag() { flag = false; }
    } running(m_running);

    // A compile error fails the run. Its message is kept, and its position as well when the engine
    // knows it.
    if (!engine.compileFile(fileName)) {
        m_errorText = engine.compileError().message;
        if (engine.compileError().pos.valid())
            m_errorPosition = engine.compileError().pos.text();
        return Result::Failed;
    }
    // The main block must succeed before any entry point is called. With ParentProtocolID set,
    // ChildRanking gets that key as text; otherwise BasicRanking gets the Relative flag.
    script::Status status = engine.runMain();
    if (status == script::Status::Ok) {
        if (!inputs.ParentProtocolID.isNull())
            status = engine.call(QStringLiteral("ChildRanking"),
                                 {script::Value(inputs.ParentProtocolID.toString())});
        else
            status = engine.call(QStringLiteral("BasicRanking"), {script::Value(inputs.Relative)});
    }
    switch (status) {
    case script::Status::Ok:
        // Even a script that finished normally fails when it left ProtocolID null or empty.
        m_protocolId = script::toQVariant(engine.getVariable(QStringLiteral("ProtocolID")));
        if (m_protocolId.isNull() || m_protocolId.toString().isEmpty()) {
            m_errorText = LxTr("Сценарий ранжирования не сообщил ключ протокола");
            return Result::Failed;
        }
        return Result::Ok;
    // An abort is reported without any error text.
    case script::Status::Aborted:
        return Result::Aborted;
    // Every other status is treated as a runtime error, with its message and position taken from
    // the engine.
    default:
        m_errorText = engine.runtimeError().message;
        if (engine.runtimeError().pos.valid())
            m_errorPosition = engine.runtimeError().pos.text();
        return Result::Failed;
    }
}
