/*
 * Holds the state of the protocol creation master apart from its widgets. The constructor reads
 * the choice lists, then either a parent protocol (for a dependent protocol) or the arguments and
 * the current student, all in a read-only transaction that it commits at the end. For an
 * independent protocol, settings restore the ranking type and the scope. Next moves from
 * Parameters to Thresholds to Log: it opens the threshold data set and runs the protocol script in
 * m_tran. Finish commits m_tran and journals it, while Back and Close roll it back; Close also
 * deletes a committed preliminary protocol. Every state change emits Changed, and script messages
 * arrive through LogAdded.
 */
#include "protocolmaster.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmlinifile.h>
#include <velmdm/tdm.h>
#include <velmfb/database.h>
#include <velmfb/dataset.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmlib/velmutils.h>
#include <velmscriptdb/scriptconditions.h>
#include <velmtypelib/ivelmapplication.h>
#include <velmtypelib/ivelmdata.h>

#include <QDomDocument>

namespace {

constexpr int clRed = 0x0000FF;
constexpr int clWindow = -0x7FFFFFFB;

// Takes the grades up to 'E' in ECTSID order. Each grade's maximum is 0.01 below the minimum of
// the grade that comes before it in ECTS order (the one with the highest ECTSID), and grade 'A'
// gets 200. For example, with an 'A' minimum of 90, the maximum for 'B' is 89.99.
const QString GuideThresholds = QStringLiteral(
        "SELECT GE.ECTS, GE.CREDITS_MIN, case when ECTS = 'A' then 200 else ( select first 1 "
        "GE1.CREDITS_MIN - 0.01 from GUIDE_ECTS GE1 where GE1.ECTS < GE.ECTS order by ECTSID "
        "desc ) end as CREDITS_MAX FROM GUIDE_ECTS GE where GE.ECTS <= 'E' order by GE.ECTSID");
// The base protocol's thresholds from V_RANKING_INFO, cast to two decimals and ordered by letter,
// limited to grades up to 'E'.
const QString ProtocolThresholds = QStringLiteral(
        "SELECT RI.ECTS, cast(RI.CREDITS_MIN as numeric(5,2)) as CREDITS_MIN, "
        "cast(RI.CREDITS_MAX as numeric(5,2)) as CREDITS_MAX FROM V_RANKING_INFO RI where "
        "RI.PROTOCOLID = ?PROTOCOLID and RI.ECTS <= 'E' order by RI.ECTS");

// A whole number of a parameter, or null when absent; anything else is refused by name.
QVariant wholeNumber(const QVariantHash &params, const char *name)
{
    // Keys are looked up in upper case, which matches FromParams, since that uppercases every key
    // first. A null value or an empty string gives null, " 42 " gives 42 after trimming, and "4.5"
    // or "x" raises an error that names the parameter.
    const QVariant value = params.value(QString::fromLatin1(name).toUpper());
    if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty()))
        return {};
    bool ok = false;
    const qlonglong number = value.toString().trimmed().toLongLong(&ok);
    if (!ok)
        throw LxError(LxTr("Параметр \"%1\" должен быть целым числом: \"%2\"")
                              .arg(QString::fromLatin1(name), value.toString()));
    return number;
}

} // namespace

TProtocolMasterArgs TProtocolMasterArgs::FromParams(const QVariantHash &params)
{
    // Uppercasing makes lookups ignore case. When two keys differ only in case, the one iterated
    // last wins, and QHash gives no order.
    QVariantHash upper;
    for (auto it = params.begin(); it != params.end(); ++it)
        upper.insert(it.key().toUpper(), it.value());
    TProtocolMasterArgs args;
    args.ParentProtocolID = wholeNumber(upper, "ParentProtocolID");
    args.EduYear = wholeNumber(upper, "EDUYEAR");
    args.Semester = wholeNumber(upper, "SEMESTER");
    args.DisciplineID = wholeNumber(upper, "DISCIPLINEID");
    args.BeginStudyPlanID = wholeNumber(upper, "BEGINSTUDYPLANID");
    // The flag is set by the key's presence alone, whatever its value, even "0". SpecialityID and
    // DepartmentID are not read from params, so they keep their defaults and readArgs falls back
    // to the current student.
    args.DisciplineNotFinished = upper.contains(QStringLiteral("DISCIPLINENOTFINISHED"));
    return args;
}

TProtocolMaster::TProtocolMaster(fb::Database &database,
                                 IVelmApplication *application,
                                 const TProtocolMasterArgs &args,
                                 QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_application(application)
    , m_args(args)
    , m_readTran(std::make_unique<fb::Transaction>(database))
    , m_tran(std::make_unique<fb::Transaction>(database))
{
    // The read-only transaction serves the reference reads and, later, the threshold data set.
    fb::TransactionOptions readOnly;
    readOnly.readOnly = true;
    m_readTran->setOptions(readOnly);
    m_thresholds = std::make_unique<fb::DataSet>(*m_readTran);
    m_createDate = QDate::currentDate();
    m_preliminary = m_args.DisciplineNotFinished;

    // A preliminary protocol that its user's crash left behind.
    {
        // Runs in its own transaction, committed before anything is read. It deletes every
        // preliminary protocol created by the current database user, including one that another
        // open master of the same user holds.
        fb::Transaction cleanup(database);
        fb::Query::run(cleanup,
                       QStringLiteral("delete from RANKING_PROTOCOLS where ISPRELIMINARY = 1 and "
                                      "CREATED_USERID = (select UGID from SEC_USERSGROUPS where "
                                      "RTYPE = 'U' and UGNAME = CURRENT_USER)"));
        cleanup.commit();
    }

    fb::Query specialities(*m_readTran,
                           QStringLiteral("select SPECIALITYID, CODE, SPECIALITY from "
                                          "GUIDE_SPECIALITY where USE = 1 order by SPECIALITY"));
    specialities.execute();
    // The caption is "CODE SPECIALITY", or only the name when the code is empty.
    while (specialities.next())
        m_specialities << Choice{specialities.value(0),
                                 specialities.value(1).toString().isEmpty()
                                         ? specialities.value(2).toString()
                                         : specialities.value(1).toString() + QLatin1Char(' ')
                                                   + specialities.value(2).toString()};
    fb::Query departments(*m_readTran,
                          QStringLiteral("select DEPARTMENTID, DEPARTMENT from GUIDE_DEPARTMENT "
                                         "where USE = 1 order by DEPARTMENT"));
    departments.execute();
    while (departments.next())
        m_departments << Choice{departments.value(0), departments.value(1).toString()};

    // A parent id makes readParent fix every input; otherwise readArgs reads the explicit
    // arguments.
    if (!m_args.ParentProtocolID.isNull())
        readParent();
    else
        readArgs();

    // Only independent protocols use settings. rgRankingType 0 means relative ranking, and an
    // out-of-range rgProtocolFor keeps the default scope.
    if (!IsDependent()) {
        const QDomDocument document = AppSettings();
        if (!document.isNull()) {
            TXMLIniFile settings(document);
            m_relative = settings.ReadInteger(SettingsSection(), QStringLiteral("rgRankingType"), 0)
                         == 0;
            const int protocolFor = settings.ReadInteger(
                    SettingsSection(), QStringLiteral("rgProtocolFor"), TProtocolInputs::Faculty);
            if (protocolFor >= TProtocolInputs::Speciality
                && protocolFor <= TProtocolInputs::Selected)
                m_protocolFor = protocolFor;
        }
        // Faculty scope needs a department. Without one it falls back to speciality, even when the
        // settings chose Faculty.
        if (m_protocolFor == TProtocolInputs::Faculty && m_departmentId.isNull())
            m_protocolFor = TProtocolInputs::Speciality;
    }
    readBaseProtocols();
    m_readTran->commit();
}

// Close raises an error while the script runs. A destructor must not throw, so exceptions derived
// from std::exception are only logged here.
TProtocolMaster::~TProtocolMaster()
{
    try {
        Close();
    } catch (const std::exception &e) {
        ::Log(QStringLiteral("TProtocolMaster: %1").arg(QString::fromUtf8(e.what())), elError);
    }
}

void TProtocolMaster::readArgs()
{
    // All three are required, and the semester must be between 1 and 12; for example, 0 or 13 is
    // refused.
    if (m_args.EduYear.isNull() || m_args.Semester.isNull() || m_args.DisciplineID.isNull())
        throw LxError(LxTr("Не заданы учебный год, семестр и дисциплина протокола"));
    m_eduYear = m_args.EduYear.toInt();
    m_semester = m_args.Semester.toInt();
    m_disciplineId = m_args.DisciplineID.toInt();
    if (m_semester < 1 || m_semester > 12)
        throw LxError(LxTr("Неверный семестр: %1").arg(m_semester));
    const QVariant year = fb::Query::scalar(
            *m_readTran,
            QStringLiteral("select EDUYEARSTR from GUIDE_EDUYEAR where EDUYEAR = ?Y"),
            {{QStringLiteral("Y"), m_eduYear}});
    if (year.isNull())
        throw LxError(LxTr("Учебный год %1 не найден").arg(m_eduYear));
    m_eduYearText = year.toString();
    const QVariant discipline = fb::Query::scalar(
            *m_readTran,
            QStringLiteral("select DISCIPLINE from GUIDE_DISCIPLINE where DISCIPLINEID = ?D"),
            {{QStringLiteral("D"), m_disciplineId}});
    if (discipline.isNull())
        throw LxError(LxTr("Дисциплина %1 не найдена").arg(m_disciplineId));
    m_disciplineName = discipline.toString();

    // Without an explicit speciality, speciality and department come from the current student.
    if (m_args.SpecialityID.isNull()) {
        readCurrentStudent();
    } else {
        m_specialityId = m_args.SpecialityID.toInt();
        m_departmentId = m_args.DepartmentID;
    }
    // The speciality is always checked against the guide; the department is checked only when it
    // is not null.
    if (fb::Query::scalar(*m_readTran,
                          QStringLiteral("select 1 from GUIDE_SPECIALITY where SPECIALITYID = ?S"),
                          {{QStringLiteral("S"), m_specialityId}})
                .isNull())
        throw LxError(LxTr("Специальность %1 не найдена").arg(m_specialityId));
    if (!m_departmentId.isNull()
        && fb::Query::scalar(*m_readTran,
                             QStringLiteral("select 1 from GUIDE_DEPARTMENT where "
                                            "DEPARTMENTID = ?D"),
                             {{QStringLiteral("D"), m_departmentId}})
                   .isNull())
        throw LxError(LxTr("Подразделение %1 не найдено").arg(m_departmentId.toString()));
}

void TProtocolMaster::readCurrentStudent()
{
    // A missing application, missing data or empty data all end in "Нет текущего студента".
    IVelmData *data = m_application ? m_application->Data() : nullptr;
    const QVariant studentId
            = data && !data->IsEmpty() ? data->GetData(QStringLiteral("STUDENTID")) : QVariant();
    if (studentId.isNull())
        throw LxError(LxTr("Нет текущего студента"));
    // Narrowed to the current student after the select's own WHERE, before its ORDER BY.
    scriptdb::TScriptConditions narrowed;
    narrowed.AddCondition(
            QStringLiteral("STUDENT"), QStringLiteral("S.STUDENTID = ?STUDENTID"), true);
    narrowed.SetApplied(true);
    // GetSQL is asked for the two key fields, and the applied condition limits the select to the
    // one student. CurDate is bound only when that SQL uses it.
    const QString sql
            = narrowed.AppliedTo(data->GetSQL(QStringLiteral("SPECIALITYID,DEPARTMENTID"), 0, -1));
    fb::Query query(*m_readTran, sql);
    query.setParam("STUDENTID", studentId);
    if (query.hasParam("CurDate"))
        query.setParam("CurDate", m_application->CurrentDate());
    query.execute();
    if (!query.next())
        throw LxError(LxTr("Нет текущего студента"));
    QVariant speciality;
    QVariant department;
    // The select may lack the key columns; then STUDENTS is read directly. A student without a row
    // there leaves the speciality null, which is refused below.
    if (query.fieldIndex(QStringLiteral("SPECIALITYID")) >= 0) {
        speciality = query.value(QStringLiteral("SPECIALITYID"));
        department = query.value(QStringLiteral("DEPARTMENTID"));
    } else {
        // A field repository without the keys: the current values, as history mode 0 reads.
        fb::Query keys(*m_readTran,
                       QStringLiteral("select SPECIALITYID, DEPARTMENTID from STUDENTS where "
                                      "STUDENTID = ?STUDENTID"));
        keys.setParam("STUDENTID", studentId);
        keys.execute();
        if (keys.next()) {
            speciality = keys.value(0);
            department = keys.value(1);
        }
        keys.close();
    }
    if (speciality.isNull())
        throw LxError(LxTr("У текущего студента не указана специальность"));
    m_specialityId = speciality.toInt();
    m_departmentId = department;
    query.close();
}

void TProtocolMaster::readParent()
{
    fb::Query parent(
            *m_readTran,
            QStringLiteral(
                    "SELECT RP.PROTOCOLID, RP.PARENTPROTOCOLID, RP.PROTOCOLDATE, RP.PROTOCOLNUM, "
                    "RP.CREATEDATE, RP.EDUYEAR, RP.SEMESTER, RP.DISCIPLINEID, RP.SPECIALITYID, "
                    "RP.DEPARTMENTID, RP.CREATED_USERID, RP.APPROVED_USERID, GS.SPECIALITY, "
                    "GE.EDUYEARSTR, GD.DISCIPLINE, GDT.DEPARTMENT, RP.ISPRELIMINARY, "
                    "RP.BEGINSTUDYPLANID, (select first 1 1 from RANKING_PROTOCOLS RP2 where "
                    "RP2.PARENTPROTOCOLID = RP.PROTOCOLID) as CHILDSEXISTS FROM RANKING_PROTOCOLS "
                    "RP inner join GUIDE_SPECIALITY GS on(GS.SPECIALITYID = RP.SPECIALITYID) "
                    "inner join GUIDE_EDUYEAR GE on(GE.EDUYEAR = RP.EDUYEAR) inner join "
                    "GUIDE_DISCIPLINE GD on(GD.DISCIPLINEID = RP.DISCIPLINEID) left join "
                    "GUIDE_DEPARTMENT GDT on(GDT.DEPARTMENTID = RP.DEPARTMENTID) left join "
                    "RANKING_PROTOCOLS RP1 on(RP1.PROTOCOLID = RP.PARENTPROTOCOLID) where "
                    "RP.PROTOCOLID = :PROTOCOLID"));
    parent.setParam("PROTOCOLID", m_args.ParentProtocolID);
    parent.execute();
    if (!parent.next())
        throw LxError(LxTr("Протокол %1 не найден").arg(m_args.ParentProtocolID.toString()));
    // The parent must be confirmed (numbered) and not preliminary. A non-null CHILDSEXISTS means
    // it already has a dependent protocol.
    if (parent.value(QStringLiteral("PROTOCOLNUM")).isNull()
        || parent.value(QStringLiteral("ISPRELIMINARY")).toInt() != 0)
        throw LxError(LxTr("Относительный протокол создаётся только по утверждённому протоколу"));
    if (!parent.value(QStringLiteral("CHILDSEXISTS")).isNull())
        throw LxError(LxTr("У протокола %1 уже есть относительный протокол")
                              .arg(parent.value(QStringLiteral("PROTOCOLNUM")).toString()));
    m_parentId = parent.value(QStringLiteral("PROTOCOLID"));
    m_parentCreateDate = parent.value(QStringLiteral("CREATEDATE")).toDate();
    m_eduYear = parent.value(QStringLiteral("EDUYEAR")).toInt();
    m_eduYearText = parent.value(QStringLiteral("EDUYEARSTR")).toString();
    m_semester = parent.value(QStringLiteral("SEMESTER")).toInt();
    m_disciplineId = parent.value(QStringLiteral("DISCIPLINEID")).toInt();
    m_disciplineName = parent.value(QStringLiteral("DISCIPLINE")).toString();
    m_specialityId = parent.value(QStringLiteral("SPECIALITYID")).toInt();
    m_departmentId = parent.value(QStringLiteral("DEPARTMENTID"));
    // A begin study plan given in the arguments wins over the parent's.
    if (m_args.BeginStudyPlanID.isNull())
        m_args.BeginStudyPlanID = parent.value(QStringLiteral("BEGINSTUDYPLANID"));
    parent.close();
    // A dependent protocol takes its scope from whether the parent has a department, ranks
    // absolutely and takes its ECTS thresholds from the parent as base.
    m_protocolFor
            = m_departmentId.isNull() ? TProtocolInputs::Speciality : TProtocolInputs::Faculty;
    m_relative = false;
    m_ectsFromProtocol = true;
    m_baseProtocolId = m_parentId;
    // The creation date must fall after the parent's: for example, a parent created on 10.03 and a
    // today of 10.03 give 11.03.
    if (m_parentCreateDate.isValid() && m_createDate <= m_parentCreateDate)
        m_createDate = m_parentCreateDate.addDays(1);
}

// Lists the confirmed protocols of the same year, semester and discipline as "№ N от dd.MM.yyyy",
// ordered by date and number.
void TProtocolMaster::readBaseProtocols()
{
    m_baseProtocols.clear();
    fb::Query query(*m_readTran,
                    QStringLiteral("select RP.PROTOCOLID, RP.PROTOCOLDATE, RP.PROTOCOLNUM from "
                                   "RANKING_PROTOCOLS RP where RP.EDUYEAR = ?EDUYEAR and "
                                   "RP.SEMESTER = ?SEMESTER and RP.DISCIPLINEID = ?DISCIPLINEID "
                                   "and not RP.PROTOCOLNUM is null order by RP.PROTOCOLDATE, "
                                   "RP.PROTOCOLNUM"));
    query.setParam("EDUYEAR", m_eduYear);
    query.setParam("SEMESTER", m_semester);
    query.setParam("DISCIPLINEID", m_disciplineId);
    query.execute();
    while (query.next())
        m_baseProtocols << Choice{
                query.value(0),
                LxTr("№ %1 от %2")
                        .arg(query.value(2).toString(),
                             query.value(1).toDate().toString(QStringLiteral("dd.MM.yyyy")))};
}

QString TProtocolMaster::TakeFirstWarning()
{
    // The warning is given at most once per master, and only when the discipline is not finished.
    if (!m_args.DisciplineNotFinished || m_warned)
        return {};
    m_warned = true;
    return LxTr("Внимание! Изучение дисциплины не закончено в выбранном семестре.\r\nБудет "
                "доступно только предварительное ранжирование.");
}

void TProtocolMaster::SetProtocolFor(int value)
{
    // Dependent protocols keep the parent's scope. Out-of-range values are ignored, and an
    // accepted scope is saved to the settings.
    if (IsDependent() || value < TProtocolInputs::Speciality || value > TProtocolInputs::Selected)
        return;
    m_protocolFor = value;
    storeChoices();
    emit Changed();
}

void TProtocolMaster::SetSpecialityID(int id)
{
    if (IsDependent())
        return;
    m_specialityId = id;
    emit Changed();
}

void TProtocolMaster::SetDepartmentID(const QVariant &id)
{
    if (IsDependent())
        return;
    m_departmentId = id;
    emit Changed();
}

void TProtocolMaster::SetRankingType(int type)
{
    if (IsDependent())
        return;
    m_relative = type == 0;
    storeChoices();
    emit Changed();
}

// An invalid date is ignored. For a dependent protocol, a date on or before the parent's creation
// date is moved to the day after it, and Inform, when set, tells the user.
void TProtocolMaster::SetCreateDate(const QDate &date)
{
    if (!date.isValid())
        return;
    m_createDate = date;
    if (IsDependent() && m_parentCreateDate.isValid() && date <= m_parentCreateDate) {
        m_createDate = m_parentCreateDate.addDays(1);
        if (Inform)
            Inform(LxTr("Дата создания протокола не может быть меньше даты создания основного "
                        "протокола (%1)")
                           .arg(m_parentCreateDate.toString(QStringLiteral("dd.MM.yyyy"))));
    }
    emit Changed();
}

void TProtocolMaster::SetPreliminary(bool on)
{
    if (PreliminaryFixed())
        return;
    m_preliminary = on;
    emit Changed();
}

void TProtocolMaster::SetModuleNum(int number)
{
    // Clamped to 1..99: for example, 0 becomes 1 and 150 becomes 99.
    m_moduleNum = qBound(1, number, 99);
    emit Changed();
}

void TProtocolMaster::SetEctsFromProtocol(bool on)
{
    if (IsDependent())
        return;
    m_ectsFromProtocol = on;
    emit Changed();
}

void TProtocolMaster::SetBaseProtocolID(const QVariant &id)
{
    if (IsDependent())
        return;
    m_baseProtocolId = id;
    emit Changed();
}

void TProtocolMaster::storeChoices() const
{
    if (IsDependent())
        return;
    // Both choices are written together, so changing either one saves the other's current value as
    // well.
    QDomDocument document = AppSettings();
    if (document.isNull())
        return;
    TXMLIniFile settings(document);
    settings.WriteInteger(SettingsSection(), QStringLiteral("rgRankingType"), m_relative ? 0 : 1);
    settings.WriteInteger(SettingsSection(), QStringLiteral("rgProtocolFor"), m_protocolFor);
}

bool TProtocolMaster::CanNext() const
{
    if (Running())
        return false;
    // On Parameters, Faculty scope needs a department, and absolute ranking with thresholds taken
    // from a protocol needs a base protocol. On Thresholds, Next is always possible, and on every
    // other page it never is. Nothing moves on while the script runs.
    switch (m_page) {
    case Page::Parameters:
        if (m_protocolFor == TProtocolInputs::Faculty && m_departmentId.isNull())
            return false;
        return m_relative || !m_ectsFromProtocol || !m_baseProtocolId.isNull();
    case Page::Thresholds:
        return true;
    default:
        return false;
    }
}

bool TProtocolMaster::CanBack() const
{
    return !Running() && (m_page == Page::Thresholds || m_page == Page::Log);
}

void TProtocolMaster::openThresholds()
{
    // The data set is closed before its SQL changes, and the protocol id is bound only for the
    // base-protocol query. fetchAll loads every row before the script reads them.
    m_thresholds->close();
    if (!m_relative && m_ectsFromProtocol) {
        m_thresholds->setSelectSql(ProtocolThresholds);
        m_thresholds->setParam(QStringLiteral("PROTOCOLID"), m_baseProtocolId);
    } else {
        m_thresholds->setSelectSql(GuideThresholds);
    }
    m_thresholds->open();
    m_thresholds->fetchAll();
}

void TProtocolMaster::Next()
{
    if (!CanNext())
        return;
    // Absolute ranking stops on the Thresholds page for review first. Relative ranking goes
    // straight to the log and to creation, after opening the guide thresholds.
    if (m_page == Page::Parameters && !m_relative) {
        openThresholds();
        m_page = Page::Thresholds;
        m_state = State::Thresholds;
        emit Changed();
        return;
    }
    // Coming from the Thresholds page, the data set is already open and is not reopened.
    if (m_page == Page::Parameters)
        openThresholds();
    m_page = Page::Log;
    emit Changed();
    create();
}

void TProtocolMaster::addLog(const LogLine &line)
{
    m_log << line;
    emit LogAdded(line);
}

void TProtocolMaster::create()
{
    // Work left uncommitted by an earlier run is rolled back, and the protocol id and the log are
    // cleared.
    rollback();
    m_protocolId.clear();
    m_log.clear();
    emit LogCleared();

    TProtocolInputs inputs;
    inputs.EduYear = m_eduYear;
    inputs.Semester = m_semester;
    inputs.StudyPlanID = m_args.BeginStudyPlanID;
    inputs.DisciplineID = m_disciplineId;
    inputs.SpecialityID = m_specialityId;
    // Speciality scope passes no department, even when one is known.
    inputs.DepartmentID
            = m_protocolFor == TProtocolInputs::Speciality ? QVariant() : m_departmentId;
    inputs.ProtocolFor = m_protocolFor;
    inputs.ProtocolCreateDate = m_createDate;
    // The base protocol is passed, as text, only for absolute ranking with thresholds taken from a
    // protocol.
    if (!m_relative && m_ectsFromProtocol && !m_baseProtocolId.isNull())
        inputs.OnBasisProtocolID = m_baseProtocolId.toString();
    inputs.PrevRange = m_preliminary;
    // A preliminary protocol is limited to the chosen module number; otherwise the limit is 99.
    inputs.MaxModuleNum = m_preliminary ? m_moduleNum : 99;
    inputs.Relative = m_relative;
    inputs.ParentProtocolID = m_parentId;

    // Each run builds a new script on m_tran and the threshold data set, and forwards its messages
    // to the log.
    m_script = std::make_unique<TProtocolScript>(*m_tran, *m_thresholds, m_application);
    m_script->OnMessage = [this](const TProtocolScript::Message &m) {
        addLog({m.Text, m.FontColor, m.FontSize, m.BackColor});
    };
    m_script->OnIdle = [this] {
        if (OnIdle)
            OnIdle();
    };
    m_state = State::Creating;
    emit Changed();
    // Starting from Failed sends an exception thrown by Run into the Failed branch, with its
    // what() text as the error.
    TProtocolScript::Result result = TProtocolScript::Result::Failed;
    QString error;
    try {
        result = m_script->Run(ScriptFile(), inputs);
        error = m_script->ErrorText();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    const QString position = m_script->ErrorPosition();
    switch (result) {
    case TProtocolScript::Result::Ok:
        // On success m_tran stays open: nothing is committed until Finish.
        m_protocolId = m_script->ProtocolID();
        m_state = State::Created;
        break;
    // An aborted run is rolled back without adding an error line to the log.
    case TProtocolScript::Result::Aborted:
        rollback();
        m_state = State::Failed;
        break;
    case TProtocolScript::Result::Failed:
        ::Log(QStringLiteral("Protocol creation: %1").arg(error), elAppException);
        // The error line gives the script position when one is known, followed by the error text,
        // in the colors clRed and clWindow at size 8.
        addLog({QStringLiteral("\r\n")
                        + (position.isEmpty()
                                   ? LxTr("Ошибка создания протокола.")
                                   : LxTr("Ошибка создания протокола. Позиция %1").arg(position))
                        + QStringLiteral("\r\n") + error,
                clRed,
                8,
                clWindow});
        rollback();
        m_state = State::Failed;
        break;
    }
    emit Changed();
}

void TProtocolMaster::rollback()
{
    if (m_tran->isActive())
        m_tran->rollback();
}

void TProtocolMaster::Back()
{
    if (!CanBack())
        return;
    // Going back from Thresholds or Log drops the uncommitted protocol and returns to Parameters.
    rollback();
    m_protocolId.clear();
    m_page = Page::Parameters;
    m_state = State::Parameters;
    emit Changed();
}

void TProtocolMaster::Finish()
{
    if (!CanFinish())
        return;
    // Journalled on the process's own connection (not by the tool or the demo); a preliminary
    // protocol only lives to be printed and leaves no row.
    if (DM && DM->DB() == &m_database && !m_preliminary)
        DM->Journal(LxTr("Создан протокол ранжирования: %1, %2, семестр %3")
                            .arg(m_disciplineName, m_eduYearText)
                            .arg(m_semester),
                    LxTr("Мастер создания протоколов"),
                    QStringLiteral("+"),
                    m_tran->handle(),
                    0);
    // The commit happens in every case; m_committedPreliminary lets Close later delete the printed
    // preliminary protocol's row.
    m_tran->commit();
    m_committedPreliminary = m_preliminary;
    m_succeeded = true;
    m_page = Page::Print;
    m_state = State::Ready;
    emit Changed();
}

void TProtocolMaster::deletePreliminary()
{
    // The flag is cleared before the delete, so a second call does nothing, even when the delete
    // throws.
    if (!m_committedPreliminary || m_protocolId.isNull())
        return;
    m_committedPreliminary = false;
    fb::Transaction transaction(m_database);
    fb::Query::run(transaction,
                   QStringLiteral("delete from RANKING_PROTOCOLS where PROTOCOLID = ?ID and "
                                  "ISPRELIMINARY = 1"),
                   {{QStringLiteral("ID"), m_protocolId}});
    transaction.commit();
}

void TProtocolMaster::Close()
{
    // Close can be called more than once. It refuses while the script runs, then rolls back before
    // deleting a committed preliminary protocol.
    if (m_state == State::Closed)
        return;
    if (Running())
        throw LxError(LxTr("Дождитесь окончания создания протокола"));
    rollback();
    m_state = State::Closed;
    deletePreliminary();
}

QString TProtocolMaster::ScriptFile() const
{
    // m_scriptFile, when set, replaces protocol.pass under OptionsPath.
    return m_scriptFile.isEmpty()
                   ? GetFullFileName(QStringLiteral("OptionsPath"), QStringLiteral("protocol.pass"))
                   : m_scriptFile;
}
