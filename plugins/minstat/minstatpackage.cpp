/*
 * Reads, builds and writes ministry statistics and distribution packages, which are ZIP archives
 * of XML files. Opening validates the archive, parses info.xml into a TPackageInfo, extracts the
 * members into a temporary folder and loads the tables for the package's kind. Data is added per
 * workplace code: takeArm decides whether a workplace is new, replaced or skipped. AddFromDatabase
 * or Merge then appends rows into a copy of the content, which setContent stores back at the end.
 * Save writes info.xml and the tables into a temporary folder and compresses them into a side
 * file, which is then renamed to the target.
 */
#include "minstatpackage.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <lxlib/registry.h>
#include <lxlib/windows1251xml.h>
#include <lxlib/zipextract.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <ibase.h>

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// These values are written to PackageType and Version in info.xml, and parseInfo refuses any other
// type or version.
const char kStatType[] = "MinStat";
const char kRaspType[] = "MinRasp";
const char kVersion[] = "2";
// Shared by reading and writing info.xml, so D1, D2 and CreateDate read back in the form they were
// written.
const char kDateFormat[] = "dd.MM.yyyy";
const char kDateTimeFormat[] = "dd.MM.yyyy HH:mm:ss";

// Member names inside the archive. extractPackage lowercases the extracted files, so loadMembers
// finds these names whatever case the producer used.
const char kInfo[] = "info.xml";
const char kData[] = "data.xml";
const char kStudents[] = "data_students.xml";
const char kPlacePlan[] = "data_placeplan.xml";
const char kAppointments[] = "guide_appointment.xml";

// A package holds nothing but XML files at its top level.
bool isPackageMember(const QString &name)
{
    // Accepts a name ending in .xml, in any case, with no slash or backslash and not starting with
    // a dot. "info.xml" and "DATA.XML" pass, while "sub/data.xml" and ".hidden.xml" fail.
    static const QRegularExpression member(QStringLiteral("^[^/\\\\]+\\.xml$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return member.match(name).hasMatch() && name != QLatin1String(".xml") && !name.startsWith(u'.');
}

// Opens the archive for reading and refuses the whole package if any member fails isPackageMember.
// It returns every member name and leaves the archive open for the caller.
QStringList checkedMembers(QuaZip &zip, const QString &fileName)
{
    if (!zip.open(QuaZip::mdUnzip))
        throw LxError(LxTr("Файл \"%1\" не является пакетом: архив не читается (%2)")
                              .arg(fileName)
                              .arg(zip.getZipError()));
    const QStringList names = zip.getFileNameList();
    for (const QString &name : names) {
        if (!isPackageMember(name))
            throw LxError(LxTr("Пакет \"%1\": недопустимый файл \"%2\" (в пакете допустимы "
                               "только файлы XML без папок)")
                                  .arg(fileName, name));
    }
    return names;
}

// info.xml of the package, straight from the archive.
QByteArray readInfoBytes(const QString &fileName)
{
    QuaZip zip(fileName);
    const QStringList names = checkedMembers(zip, fileName);
    QString info;
    // When several names match info.xml case-insensitively, the last one wins.
    for (const QString &name : names) {
        if (name.compare(QLatin1String(kInfo), Qt::CaseInsensitive) == 0)
            info = name;
    }
    if (info.isEmpty())
        throw LxError(LxTr("Пакет \"%1\": нет файла \"info.xml\"").arg(fileName));
    zip.setCurrentFile(info);
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        throw LxError(LxTr("Пакет \"%1\": файл \"info.xml\" не читается").arg(fileName));
    // Reads at most 1 << 20 = 1048576 bytes plus one. Getting the extra byte means the member is
    // too large, and a zip error after the read means it is damaged.
    constexpr qint64 kMaxInfo = 1 << 20;
    const QByteArray bytes = file.read(kMaxInfo + 1);
    if (bytes.size() > kMaxInfo || file.getZipError() != UNZ_OK)
        throw LxError(
                LxTr("Пакет \"%1\": файл \"info.xml\" повреждён или слишком велик").arg(fileName));
    return bytes;
}

class InfoReader
{
public:
    InfoReader(const QString &fileName, const QDomElement &info)
        : m_fileName(fileName)
        , m_info(info)
    {}

    // Prefixes every message with the package file name. [[noreturn]] lets callers such as date
    // continue without a return value after it.
    [[noreturn]] void fail(const QString &message) const
    {
        throw LxError(QStringLiteral("%1: %2").arg(m_fileName, message));
    }

    // A missing element is an error; an element that is present but empty gives an empty string.
    QString text(const char *name) const
    {
        const QDomElement e = m_info.firstChildElement(QLatin1String(name));
        if (e.isNull())
            fail(LxTr("В файле \"info.xml\" не найден элемент \"%1\"").arg(QLatin1String(name)));
        return e.text().trimmed();
    }

    QDate date(const char *name) const
    {
        const QString value = text(name);
        // A value that does not parse in kDateFormat is refused, naming both the element and its
        // raw text.
        const QDate date = QDate::fromString(value, QLatin1String(kDateFormat));
        if (!date.isValid())
            fail(LxTr("В файле \"info.xml\" элемент \"%1\" содержит неверную дату \"%2\"")
                         .arg(QLatin1String(name), value));
        return date;
    }

private:
    QString m_fileName;
    QDomElement m_info;
};

TPackageInfo parseInfo(const QString &fileName, const QByteArray &bytes)
{
    QDomDocument document;
    // Parsing goes through Windows1251Xml, matching the windows-1251 encoding that writeInfo
    // declares.
    Windows1251Xml::parse(document, bytes, fileName + QStringLiteral(": info.xml"));
    const QDomElement info
            = document.documentElement().firstChildElement(QStringLiteral("PackageInfo"));
    if (info.isNull())
        throw LxError(
                QStringLiteral("%1: %2").arg(fileName, LxTr("Не найден раздел: \"PackageInfo\"")));
    const InfoReader reader(fileName, info);
    TPackageInfo result;
    // Only the two known type strings pass, and Version must equal kVersion exactly after
    // trimming.
    const QString type = reader.text("PackageType");
    if (type == QLatin1String(kStatType))
        result.kind = TPackageInfo::Stat;
    else if (type == QLatin1String(kRaspType))
        result.kind = TPackageInfo::Rasp;
    else
        reader.fail(LxTr("Неизвестный тип пакета"));
    if (reader.text("Version") != QLatin1String(kVersion))
        reader.fail(LxTr("Неверная версия пакета."));
    result.orgName = reader.text("OrgName");
    result.dbCode = reader.text("DBCode");
    result.armName = reader.text("ARMName");
    // OrgCode and CreateDate are read directly, so if they are missing the result is an empty code
    // and an invalid date time rather than an error.
    const QDomElement orgCode = info.firstChildElement(QStringLiteral("OrgCode"));
    result.orgCode = orgCode.text().trimmed();
    result.createDate = QDateTime::fromString(
            info.firstChildElement(QStringLiteral("CreateDate")).text().trimmed(),
            QLatin1String(kDateTimeFormat));
    if (result.kind == TPackageInfo::Stat) {
        result.d1 = reader.date("D1");
        result.d2 = reader.date("D2");
        // A single day is a period too.
        if (result.d1 > result.d2)
            reader.fail(LxTr("Дата начала %1 больше даты конца периода %2")
                                .arg(result.d1.toString(QLatin1String(kDateFormat)),
                                     result.d2.toString(QLatin1String(kDateFormat))));
    } else {
        // Distribution packages carry a year instead of dates; a non-number such as "20x4", or a
        // year outside 1900 to 9999 such as "0", is refused.
        bool ok = false;
        const QString year = reader.text("IssueYear");
        result.issueYear = year.toInt(&ok);
        if (!ok || result.issueYear < 1900 || result.issueYear > 9999)
            reader.fail(
                    LxTr("В файле \"info.xml\" элемент \"IssueYear\" содержит неверный год \"%1\"")
                            .arg(year));
    }
    // The ARMs section is optional: without it no workplaces are listed, and Open and Merge then
    // fall back to the info's own DBCode and ARMName. Each ARM needs a non-empty DBCode, while its
    // Name may be empty.
    const QDomElement arms = document.documentElement().firstChildElement(QStringLiteral("ARMs"));
    for (QDomElement arm = arms.firstChildElement(QStringLiteral("ARM")); !arm.isNull();
         arm = arm.nextSiblingElement(QStringLiteral("ARM"))) {
        const TPackageArm item{arm.attribute(QStringLiteral("DBCode")).trimmed(),
                               arm.attribute(QStringLiteral("Name"))};
        if (item.dbCode.isEmpty())
            reader.fail(LxTr("В файле \"info.xml\" у элемента \"ARM\" нет атрибута \"DBCode\""));
        result.arms.append(item);
    }
    return result;
}

// Maps an ibase.h SQL type to the XML field kind. Integer types with a non-zero scale are
// fixed-point and become Float. Text blobs become String, other blobs Blob, and any unlisted type
// String.
TXMLFieldDef::Kind kindOf(const fb::FieldInfo &field)
{
    switch (field.type) {
    case SQL_TEXT:
    case SQL_VARYING:
        return TXMLFieldDef::String;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return field.scale == 0 ? TXMLFieldDef::Integer : TXMLFieldDef::Float;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return TXMLFieldDef::Float;
    case SQL_TYPE_DATE:
        return TXMLFieldDef::Date;
    case SQL_TYPE_TIME:
        return TXMLFieldDef::Time;
    case SQL_TIMESTAMP:
        return TXMLFieldDef::DateTime;
    case SQL_BOOLEAN:
        return TXMLFieldDef::Boolean;
    case SQL_BLOB:
        return field.isTextBlob() ? TXMLFieldDef::String : TXMLFieldDef::Blob;
    default:
        return TXMLFieldDef::String;
    }
}

// Every row of a statement, typed as its columns are.
TStatTable fetch(fb::Transaction &tr, const QString &sql, const QVariantHash &params)
{
    fb::Query query(tr, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.setParam(it.key(), it.value());
    query.execute();
    TStatTable table;
    QList<TStatColumn> columns;
    for (int i = 0; i < query.fieldCount(); ++i) {
        const fb::FieldInfo &field = query.field(i);
        // Only String columns get a size: the declared field length, or 4096 for text blobs.
        TStatColumn column{field.name, kindOf(field), 0};
        if (column.kind == TXMLFieldDef::String)
            column.size = field.isTextBlob() ? 4096 : int(field.length);
        columns.append(column);
    }
    table.SetColumns(columns);
    while (query.next()) {
        const int row = table.AppendRow();
        for (int i = 0; i < query.fieldCount(); ++i) {
            // NULL fields are skipped, so the new row keeps whatever AppendRow put in that column.
            if (!query.isNull(i))
                table.SetValue(row, i, query.value(i));
        }
    }
    return table;
}

// Lists each distinct trimmed DBCODE in first-seen order, with an empty code listed like any
// other. A table without that column gives an empty list.
QStringList codesOf(const TStatTable &table)
{
    QStringList codes;
    const int c = table.ColumnIndex(QStringLiteral("DBCODE"));
    if (c < 0)
        return codes;
    for (int r = 0; r < table.RowCount(); ++r) {
        const QString code = table.Value(r, c).toString().trimmed();
        if (!codes.contains(code))
            codes << code;
    }
    return codes;
}

// A target without columns takes every source row, duplicates included. Otherwise a source row is
// appended only when its APPOINTMENTID is not yet in the target or earlier in the same source. For
// example, with target ids {3, 5} and source ids {5, 7, 7}, only the first row with 7 is appended.
void appendUniqueAppointments(TStatTable &target, const TStatTable &source)
{
    if (target.ColumnCount() == 0) {
        target.AppendRowsFrom(source);
        return;
    }
    const int targetKey = target.ColumnIndex(QStringLiteral("APPOINTMENTID"));
    const int sourceKey = source.ColumnIndex(QStringLiteral("APPOINTMENTID"));
    QSet<qint64> have;
    for (int r = 0; r < target.RowCount(); ++r)
        have.insert(target.Value(r, targetKey).toLongLong());
    QList<int> rows;
    for (int r = 0; r < source.RowCount(); ++r) {
        const qint64 id = source.Value(r, sourceKey).toLongLong();
        if (!have.contains(id)) {
            have.insert(id);
            rows << r;
        }
    }
    if (!rows.isEmpty())
        target.AppendRowsFrom(source, rows);
}

// Writes info.xml in the layout parseInfo reads back: PackageInfo with type, version, codes and
// names, creation time, and either D1 and D2 or IssueYear, then an ARMs list of every workplace in
// the package. The codes and names under PackageInfo come from self, the database being saved
// from, not from any merged workplace.
void writeInfo(const QString &path, const TMinStatPackage &package, const TWorkplace &self)
{
    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"windows-1251\"")));
    QDomElement root = document.createElement(QStringLiteral("Info"));
    document.appendChild(root);
    QDomElement info = document.createElement(QStringLiteral("PackageInfo"));
    root.appendChild(info);
    const auto add = [&](const char *name, const QString &value) {
        QDomElement e = document.createElement(QLatin1String(name));
        e.appendChild(document.createTextNode(value));
        info.appendChild(e);
    };
    const bool stat = package.Kind() == TPackageInfo::Stat;
    add("PackageType", QLatin1String(stat ? kStatType : kRaspType));
    add("Version", QLatin1String(kVersion));
    add("OrgCode", self.orgCode);
    add("DBCode", self.dbCode);
    add("CreateDate", QDateTime::currentDateTime().toString(QLatin1String(kDateTimeFormat)));
    add("OrgName", self.orgName);
    add("ARMName", self.armName);
    if (stat) {
        add("D1", package.D1().toString(QLatin1String(kDateFormat)));
        add("D2", package.D2().toString(QLatin1String(kDateFormat)));
    } else {
        add("IssueYear", QString::number(package.IssueYear()));
    }
    QDomElement arms = document.createElement(QStringLiteral("ARMs"));
    root.appendChild(arms);
    for (const TPackageArm &arm : package.Arms()) {
        QDomElement e = document.createElement(QStringLiteral("ARM"));
        e.setAttribute(QStringLiteral("DBCode"), arm.dbCode);
        e.setAttribute(QStringLiteral("Name"), arm.name);
        arms.appendChild(e);
    }
    Windows1251Xml::save(document, path);
}

// Zips every .xml file of the folder, in name order, into a hidden side file next to the target,
// for example "dir/.a.pkg.part" for "dir/a.pkg". The side file is renamed to the target only after
// every write and the close succeeded, so a failure before that leaves an existing target
// untouched.
void compress(const QString &folder, const QString &fileName)
{
    const QFileInfo target(fileName);
    const QString temporary = target.absolutePath() + QStringLiteral("/.") + target.fileName()
                              + QStringLiteral(".part");
    // A side file left by an earlier failed save is removed first.
    QFile::remove(temporary);
    {
        QuaZip zip(temporary);
        if (!zip.open(QuaZip::mdCreate))
            throw LxError(LxTr("Не удалось создать файл \"%1\"").arg(temporary));
        const QFileInfoList files
                = QDir(folder).entryInfoList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
        for (const QFileInfo &info : files) {
            QFile in(info.absoluteFilePath());
            QuaZipFile out(&zip);
            if (!in.open(QIODevice::ReadOnly)
                || !out.open(QIODevice::WriteOnly, QuaZipNewInfo(info.fileName(), in.fileName()))
                || out.write(in.readAll()) != in.size()) {
                zip.close();
                QFile::remove(temporary);
                throw LxError(LxTr("Не удалось записать файл \"%1\"").arg(fileName));
            }
            out.close();
        }
        zip.close();
        // Errors raised while closing are checked only after close.
        if (zip.getZipError() != ZIP_OK) {
            QFile::remove(temporary);
            throw LxError(LxTr("Не удалось записать файл \"%1\"").arg(fileName));
        }
    }
    // The errno text from the failed rename goes into the message.
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData())
        != 0) {
        const QString reason = QString::fromLocal8Bit(strerror(errno));
        QFile::remove(temporary);
        throw LxError(LxTr("Не удалось записать файл \"%1\": %2").arg(fileName, reason));
    }
}

QString workFolderError()
{
    return LxTr("Не удалось создать временную папку");
}

} // namespace

// Reads the organisation code, organisation name and workplace code from PARAMETERS in a read-only
// transaction. Any name other than OrgCode or OrgName is taken as DBCode; the query's filter
// admits only three names, and if one appears twice the last row wins. DBCode and OrgCode must be
// set, while OrgName may be empty. The workplace name comes from the registry, falling back to a
// name built from the code.
TWorkplace TWorkplace::FromDatabase(fb::Database &db)
{
    fb::TransactionOptions options;
    options.readOnly = true;
    fb::Transaction tr(db, options);
    tr.start();
    TWorkplace w;
    fb::Query query(tr,
                    QStringLiteral("select PARAMETERNAME, PARAMETERVALUE from PARAMETERS "
                                   "where PARAMETERNAME in ('OrgCode', 'OrgName', 'DBCode')"));
    query.execute();
    while (query.next()) {
        const QString name = query.value(0).toString();
        const QString value = query.value(1).toString().trimmed();
        if (name == QLatin1String("OrgCode"))
            w.orgCode = value;
        else if (name == QLatin1String("OrgName"))
            w.orgName = value;
        else
            w.dbCode = value;
    }
    // The transaction is rolled back before the checks below can throw.
    tr.rollback();
    if (w.dbCode.isEmpty())
        throw LxError(LxTr("Не задан параметр базы данных \"DBCode\" (код рабочего места)"));
    if (w.orgCode.isEmpty())
        throw LxError(LxTr("Не задан параметр базы данных \"OrgCode\" (код организации)"));
    w.armName = Registry().Value(rgVelmKey(), QStringLiteral("ARMName"));
    if (w.armName.isEmpty())
        w.armName = LxTr("Рабочее место %1").arg(w.dbCode);
    return w;
}

QString TPackageInfo::Description() const
{
    if (kind == Stat)
        return LxTr("Стат. данные c %1 по %2")
                .arg(d1.toString(QLatin1String(kDateFormat)),
                     d2.toString(QLatin1String(kDateFormat)));
    return LxTr("Распределение за %1 год.").arg(issueYear);
}

// Refuses invalid dates as well as a start after the end, with the same message either way. A new
// package starts marked changed, so CanClose asks about saving it.
TMinStatPackage TMinStatPackage::NewStat(const QDate &d1, const QDate &d2, bool onlyNew)
{
    if (!d1.isValid() || !d2.isValid() || d1 > d2)
        throw LxError(LxTr("Дата начала %1 больше даты конца периода %2")
                              .arg(d1.toString(QLatin1String(kDateFormat)),
                                   d2.toString(QLatin1String(kDateFormat))));
    TMinStatPackage package;
    package.m_kind = TPackageInfo::Stat;
    package.m_d1 = d1;
    package.m_d2 = d2;
    package.m_onlyNew = onlyNew;
    package.m_changed = true;
    return package;
}

TMinStatPackage TMinStatPackage::NewRasp(int issueYear)
{
    TMinStatPackage package;
    package.m_kind = TPackageInfo::Rasp;
    package.m_issueYear = issueYear;
    package.m_changed = true;
    return package;
}

QString TMinStatPackage::Caption() const
{
    if (m_kind == TPackageInfo::Stat)
        return LxTr("Статистика за период с %1 по %2")
                .arg(m_d1.toString(QLatin1String(kDateFormat)),
                     m_d2.toString(QLatin1String(kDateFormat)));
    return LxTr("Информация по распределению за %1 год").arg(m_issueYear);
}

// An opened or saved package proposes its own path. Otherwise the name is bare, and SaveAs places
// it in the last browse folder, for example "Распределение_<year>.pkg".
QString TMinStatPackage::ProposedFileName() const
{
    if (!m_fileName.isEmpty())
        return m_fileName;
    return m_kind == TPackageInfo::Stat ? QStringLiteral("MinStat.pkg")
                                        : LxTr("Распределение_%1.pkg").arg(m_issueYear);
}

// Rows from SP_EXP_MIN_COMMON for the period and the only-new flag, ordered by speciality. Each
// row is tagged with this database's DBCode, which takeArm and Merge use to tell workplaces apart.
QString TMinStatPackage::StatSql()
{
    return QStringLiteral(
            "SELECT GSP.SPECIALITY, SP.*, (select cast(PARAMETERVALUE as varchar(2)) from "
            "PARAMETERS where PARAMETERNAME = 'DBCode') as DBCODE FROM SP_EXP_MIN_COMMON(?D1, "
            "?D2, ?IsOnlyNew) SP inner join GUIDE_SPECIALITY GSP on (GSP.SPECIALITYID = "
            "SP.SPECIALITYID) order by 1");
}

// Students of the plan year, each with its appointment text and the DBCode tag used to replace or
// split rows by workplace.
QString TMinStatPackage::StudentsSql()
{
    return QStringLiteral(
            "SELECT S.STUDENTID, S.FIO, S.SEX, S.BIRTHDATE, S.COUNTRYID, S.IDCODE, "
            "S.SPECIALITYID, S.EDUFORMID, S.DEPARTMENTID, PR.PLANYEAR as ISSUEYEAR, S.FAMILY, "
            "S.FAMILYSTATUS, S.REGIONID, S.BIRTHADDRESS, S.ADDRESSBEFORE, S.ADDRESSNOW, "
            "S.ADDRESSOFPARENTS, S.DIRECTIONPLACEID, S.DIRECTIONPLACETYPE, S.PASSPORTNUM, "
            "S.PASSPORTGIVEDATE, S.PASSPORTGIVEPLACE, S.PLACEPLANID, S.POSTID, S.HOSPITALTYPEID, "
            "S.MINISTRYID, S.HOSPITAL, S.HABITATION, S.CONSENT, S.HOSPITALSTATUSID, "
            "GA.APPOINTMENT, (select cast(PARAMETERVALUE as varchar(2)) from PARAMETERS where "
            "PARAMETERNAME = 'DBCode') as DBCODE from students S inner join PLACEPLAN PR on "
            "(PR.PLACEPLANID = S.PLACEPLANID) inner join GUIDE_APPOINTMENT GA on "
            "(GA.APPOINTMENTID = PR.APPOINTMENTID) where PR.PLANYEAR = :ISSYEAR");
}

QString TMinStatPackage::PlacePlanSql()
{
    // The parameter is named DBCode; PARAMETERNAME is compared exactly.
    return QStringLiteral(
            "select PLACEPLANID, PLANYEAR, PLACEPLANNUM, APPOINTMENTID, MEDICALCRAFT, "
            "PEDIATRICS, PROFILACTICCRAFT, STOMATOLOGY, PHARMACY, (select cast(PARAMETERVALUE "
            "as varchar(2)) from PARAMETERS where PARAMETERNAME = 'DBCode') as DBCODE from "
            "PLACEPLAN where PLANYEAR = :PLANYEAR");
}

// Only the appointments referenced by that year's place plan, each listed once.
QString TMinStatPackage::AppointmentsSql()
{
    return QStringLiteral(
            "select distinct AP.APPOINTMENTID, AP.APPOINTMENT from GUIDE_APPOINTMENT AP inner "
            "join PLACEPLAN PR on (PR.APPOINTMENTID = AP.APPOINTMENTID) where PR.PLANYEAR = "
            ":PLANYEAR");
}

// content and setContent copy the five parts out and back, so AddFromDatabase and Merge work on a
// copy and store it only at the end. An exception midway leaves the package as it was.
TMinStatPackage::Content TMinStatPackage::content() const
{
    return {m_arms, m_data, m_students, m_placePlan, m_appointments};
}

void TMinStatPackage::setContent(const Content &c)
{
    m_arms = c.arms;
    m_data = c.data;
    m_students = c.students;
    m_placePlan = c.placePlan;
    m_appointments = c.appointments;
}

// Decides the fate of a workplace about to enter c. A code not yet listed is appended and taken. A
// listed code is taken only when replace exists and agrees; its rows are then dropped from data
// for statistics or from students for distribution. For a distribution replacement, takePlan
// follows replacePlan, and it stays true in every other taken case.
bool TMinStatPackage::takeArm(Content &c,
                              TPackageInfo::Kind kind,
                              const TPackageArm &arm,
                              const ReplaceQuestion &replace,
                              const PlanQuestion &replacePlan,
                              bool *takePlan)
{
    *takePlan = true;
    const auto existing = std::find_if(c.arms.cbegin(), c.arms.cend(), [&](const TPackageArm &a) {
        return a.dbCode == arm.dbCode;
    });
    if (existing == c.arms.cend()) {
        c.arms.append(arm);
        return true;
    }
    if (!replace || !replace(arm))
        return false;
    TStatTable &rows = kind == TPackageInfo::Stat ? c.data : c.students;
    // A table without a DBCODE column is left as it is.
    if (rows.ColumnIndex(QStringLiteral("DBCODE")) >= 0)
        rows.DeleteRows(QStringLiteral("DBCODE"), arm.dbCode);
    if (kind == TPackageInfo::Rasp)
        *takePlan = replacePlan && replacePlan();
    return true;
}

void TMinStatPackage::AddFromDatabase(fb::Database &db,
                                      const ReplaceQuestion &replace,
                                      const PlanQuestion &replacePlan)
{
    // Throws before the transaction starts when DBCode or OrgCode is unset.
    const TWorkplace self = TWorkplace::FromDatabase(db);
    fb::TransactionOptions options;
    options.readOnly = true;
    fb::Transaction tr(db, options);
    tr.start();
    Content c = content();
    bool takePlan = false;
    // A declined replacement ends here, with the content and the changed flag untouched.
    if (!takeArm(c, m_kind, {self.dbCode, self.armName}, replace, replacePlan, &takePlan)) {
        tr.rollback();
        return;
    }
    if (m_kind == TPackageInfo::Stat) {
        // Rows are appended; any earlier rows for this workplace were already dropped by takeArm.
        c.data.AppendRowsFrom(fetch(tr,
                                    StatSql(),
                                    {{QStringLiteral("D1"), m_d1},
                                     {QStringLiteral("D2"), m_d2},
                                     {QStringLiteral("IsOnlyNew"), m_onlyNew ? 1 : 0}}));
    } else {
        // Appointments are merged by id, the place plan is replaced whole only when takePlan is
        // set, and students are appended. The plan queries take PLANYEAR and the students query
        // takes ISSYEAR, both set to the issue year.
        const QVariantHash year{{QStringLiteral("PLANYEAR"), m_issueYear}};
        appendUniqueAppointments(c.appointments, fetch(tr, AppointmentsSql(), year));
        if (takePlan) {
            c.placePlan = fetch(tr, PlacePlanSql(), year);
        }
        c.students.AppendRowsFrom(
                fetch(tr, StudentsSql(), {{QStringLiteral("ISSYEAR"), m_issueYear}}));
    }
    tr.rollback();
    setContent(c);
    m_changed = true;
}

TPackageInfo TMinStatPackage::ReadInfo(const QString &fileName)
{
    return parseInfo(fileName, readInfoBytes(fileName));
}

void TMinStatPackage::loadMembers(const QString &package,
                                  const QString &folder,
                                  TPackageInfo::Kind kind,
                                  Content &c)
{
    // A member missing from the folder leaves its table as it was; Load gets the label
    // "<package>:<member>".
    const auto load = [&](const char *name, TStatTable &table) {
        const QString path = QDir(folder).filePath(QLatin1String(name));
        if (QFile::exists(path))
            table = TStatTable::Load(path, package + u':' + QLatin1String(name));
    };
    if (kind == TPackageInfo::Stat) {
        load(kData, c.data);
    } else {
        load(kStudents, c.students);
        load(kPlacePlan, c.placePlan);
        load(kAppointments, c.appointments);
    }
}

namespace {

// Member names are checked before extraction, so a package with folders or non-XML members is
// refused before anything is written to the work folder. The inner block ends the archive object
// before TZipExtractor reads the file.
QString extractPackage(const QString &fileName, QTemporaryDir &work)
{
    if (!work.isValid())
        throw LxError(workFolderError());
    {
        QuaZip zip(fileName);
        checkedMembers(zip, fileName);
    }
    TZipExtractor().ExtractFile(fileName, work.path());
    // Member names differ in case between producers.
    const QStringList files = QDir(work.path()).entryList(QDir::Files);
    for (const QString &file : files) {
        if (file != file.toLower())
            QFile::rename(QDir(work.path()).filePath(file),
                          QDir(work.path()).filePath(file.toLower()));
    }
    return work.path();
}

} // namespace

TMinStatPackage TMinStatPackage::Open(const QString &fileName)
{
    // info.xml is read first, so type, version and dates are checked before anything is extracted.
    const TPackageInfo info = ReadInfo(fileName);
    QTemporaryDir work;
    const QString folder = extractPackage(fileName, work);
    TMinStatPackage package;
    package.m_kind = info.kind;
    package.m_d1 = info.d1;
    package.m_d2 = info.d2;
    package.m_issueYear = info.issueYear;
    package.m_fileName = fileName;
    Content c;
    c.arms = info.arms;
    // A package without an ARMs list gets one workplace from the info's DBCode and ARMName.
    if (c.arms.isEmpty())
        c.arms.append({info.dbCode, info.armName});
    loadMembers(fileName, folder, info.kind, c);
    package.setContent(c);
    package.m_changed = false;
    // The temporary folder is removed when this call returns, after the tables have been loaded.
    return package;
}

void TMinStatPackage::Merge(const QStringList &files,
                            const ReplaceQuestion &replace,
                            const PlanQuestion &replacePlan)
{
    Content c = content();
    bool changed = false;
    for (const QString &fileName : files) {
        const TPackageInfo info = ReadInfo(fileName);
        // A file of the other kind throws. Because changes collect in the copy c, nothing from
        // earlier files in the list is kept either.
        if (info.kind != m_kind)
            throw LxError(QStringLiteral("%1: %2").arg(
                    fileName,
                    LxTr("Пакет другого типа: данные статистики и распределения не "
                         "объединяются")));
        QTemporaryDir work;
        const QString folder = extractPackage(fileName, work);
        Content source;
        loadMembers(fileName, folder, info.kind, source);

        // Every workplace the package holds, with the names its info.xml gives.
        const TStatTable &sourceRows = m_kind == TPackageInfo::Stat ? source.data : source.students;
        // Workplaces come from the file's ARMs, or its own code when that list is empty, plus any
        // DBCODE found in the rows but not listed. Such an extra code takes ARMName when it equals
        // the file's DBCode, and otherwise the code itself as its name. For example, ARMs {01}
        // with row codes 01 and 02 give workplaces 01 and 02, the second named "02".
        QList<TPackageArm> arms = info.arms;
        if (arms.isEmpty())
            arms.append({info.dbCode, info.armName});
        for (const QString &code : codesOf(sourceRows)) {
            if (std::none_of(arms.cbegin(), arms.cend(), [&](const TPackageArm &a) {
                    return a.dbCode == code;
                }))
                arms.append({code, code == info.dbCode ? info.armName : code});
        }
        const int codeColumn = sourceRows.ColumnIndex(QStringLiteral("DBCODE"));
        bool planTaken = false;
        for (const TPackageArm &arm : arms) {
            bool takePlan = false;
            if (!takeArm(c, m_kind, arm, replace, replacePlan, &takePlan))
                continue;
            QList<int> rows;
            for (int r = 0; r < sourceRows.RowCount(); ++r) {
                // Rows are picked by trimmed DBCODE; without that column no rows are taken, though
                // takeArm has still recorded the workplace.
                if (codeColumn >= 0
                    && sourceRows.Value(r, codeColumn).toString().trimmed() == arm.dbCode)
                    rows << r;
            }
            TStatTable &target = m_kind == TPackageInfo::Stat ? c.data : c.students;
            if (!rows.isEmpty())
                target.AppendRowsFrom(sourceRows, rows);
            if (m_kind == TPackageInfo::Rasp) {
                appendUniqueAppointments(c.appointments, source.appointments);
                // Within one file only the first accepted plan is taken, and never a plan table
                // without columns. A later file can replace it again, since planTaken starts false
                // for each file.
                if (takePlan && !planTaken && source.placePlan.ColumnCount() > 0) {
                    c.placePlan = source.placePlan;
                    planTaken = true;
                }
            }
            // Set for every accepted workplace, even one that contributed no rows.
            changed = true;
        }
    }
    setContent(c);
    if (changed)
        m_changed = true;
}

// Writes info.xml and only the tables of the package's kind into a temporary folder, and compress
// then builds the archive. The file name and the cleared changed flag are set only after compress
// returns, so a failed save keeps the old name and the changed state.
void TMinStatPackage::Save(const QString &fileName, const TWorkplace &self)
{
    QTemporaryDir work;
    if (!work.isValid())
        throw LxError(workFolderError());
    const QDir folder(work.path());
    writeInfo(folder.filePath(QLatin1String(kInfo)), *this, self);
    if (m_kind == TPackageInfo::Stat) {
        m_data.Save(folder.filePath(QLatin1String(kData)));
    } else {
        m_students.Save(folder.filePath(QLatin1String(kStudents)));
        m_placePlan.Save(folder.filePath(QLatin1String(kPlacePlan)));
        m_appointments.Save(folder.filePath(QLatin1String(kAppointments)));
    }
    compress(work.path(), fileName);
    m_fileName = fileName;
    m_changed = false;
}
