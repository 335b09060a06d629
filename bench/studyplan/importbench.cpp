// Measures the import of curricula from a file of 300 plans with 10 lines each (3,000 lines),
// written in windows-1251 from the names of the database's guides:
//   - the importer without its window (every element checked, every name looked up, one key
//     per row, answered Yes and committed);
//   - the import window's run, with its log of every plan and line;
// against the baseline of parsing the same file and making the same inserts directly (guides
// read once into memory, statements prepared once, one transaction, committed). The imported
// curricula are removed, untimed, before each run; the sides take turns and every figure is
// the best of the runs.
//
//     importbench <database> [runs]

#include <benchhost.h>
#include <fmplanimport.h>
#include <lxlib/lxerror.h>
#include <lxlib/lxxml.h>
#include <lxlib/windows1251xml.h>
#include <planimporter.h>
#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>

namespace {

// Plans × LinesPerPlan = 3,000 lines, the exact count check demands after every side. Year is
// written into every plan, and the removal and the count select by it, so they act on every
// curriculum of that year, not only this benchmark's.
constexpr int Plans = 300;
constexpr int LinesPerPlan = 10;
constexpr int Year = 2031;
// The order matters: importDirectly binds element h to parameter H(h+1), which fill
// HOURSTHEORETICAL, HOURSPRACTICAL, HOURSLABORATORIAL, HOURSSEMINAR and HOURSSELF in that order.
const char *const HourElements[]
        = {"hours_aud_lect", "hours_aud_pract", "hours_aud_lab", "hours_aud_seminar", "hours_self"};

// Returns the first column of every row as text. An empty result throws, because makeFile picks
// entries by index % size(), which needs at least one row.
QStringList names(fb::Transaction &tran, const QString &sql)
{
    QStringList result;
    fb::Query query(tran, sql);
    query.execute();
    while (query.next())
        result << query.value(0).toString();
    if (result.isEmpty())
        throw LxError(
                QStringLiteral("no rows for \"%1\": make the database with demo data").arg(sql));
    return result;
}

// Appends a child element holding one text node.
void addText(QDomDocument &document, QDomElement &parent, const QString &name, const QString &text)
{
    QDomElement element = document.createElement(name);
    element.appendChild(document.createTextNode(text));
    parent.appendChild(element);
}

// The file: every speciality and semester in turn, lines of ordinary types from the guide
// and a practice line at the end of every plan.
void makeFile(fb::Database &db, const QString &fileName)
{
    // All guides are read in one transaction, committed before the file is built.
    fb::Transaction tran(db);
    const QStringList specialities
            = names(tran, QStringLiteral("select SPECIALITY from GUIDE_SPECIALITY"));
    const QStringList disciplines
            = names(tran, QStringLiteral("select DISCIPLINE from GUIDE_DISCIPLINE"));
    // Ordinary types exclude the one with code 'П'. That one is read separately below for the
    // practice line.
    const QStringList types
            = names(tran,
                    QStringLiteral("select DISCIPLINETYPENAME from GUIDE_DISCIPLINETYPE where "
                                   "DISCIPLINETYPE <> 'П'"));
    // When this name comes back empty, isPractice is false, and the last line of each plan becomes
    // an ordinary line.
    const QString practice = fb::Query::scalar(tran,
                                               QStringLiteral("select DISCIPLINETYPENAME from "
                                                              "GUIDE_DISCIPLINETYPE where "
                                                              "DISCIPLINETYPE = 'П'"))
                                     .toString();
    const QStringList forms
            = names(tran, QStringLiteral("select FORMREPORTNAME from GUIDE_FORMREPORT"));
    tran.commit();

    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("plans"));
    document.appendChild(root);
    addText(document, root, QStringLiteral("version"), QStringLiteral("1.0"));
    // Plan i takes semester i % 12 + 1 and stream i / 12 + 1. Plans 0..11 are stream 1, plan 12
    // starts stream 2, and plan 299 is stream 25.
    for (int i = 0; i < Plans; ++i) {
        QDomElement plan = document.createElement(QStringLiteral("plan"));
        root.appendChild(plan);
        addText(document,
                plan,
                QStringLiteral("speciality"),
                specialities[i % specialities.size()]);
        addText(document, plan, QStringLiteral("eduyear"), QString::number(Year));
        addText(document, plan, QStringLiteral("semester"), QString::number(i % 12 + 1));
        addText(document, plan, QStringLiteral("stream"), QString::number(i / 12 + 1));
        addText(document, plan, QStringLiteral("addinfo"), QStringLiteral("вечерняя форма"));
        QDomElement lines = document.createElement(QStringLiteral("disciplines"));
        plan.appendChild(lines);
        for (int n = 0; n < LinesPerPlan; ++n) {
            // Only the tenth line (n = 9) of a plan can be the practice line.
            const bool isPractice = n == LinesPerPlan - 1 && !practice.isEmpty();
            QDomElement line = document.createElement(QStringLiteral("discipline"));
            lines.appendChild(line);
            // Discipline (i + n) % size, so each plan's lines start one guide entry later than the
            // previous plan's.
            addText(document,
                    line,
                    QStringLiteral("name"),
                    disciplines[(i + n) % disciplines.size()]);
            addText(document,
                    line,
                    QStringLiteral("type"),
                    isPractice ? practice : types[n % types.size()]);
            addText(document, line, QStringLiteral("formreport"), forms[n % forms.size()]);
            // All five hour elements of a line get the same value, 18 * (n % 4), which cycles
            // through 0, 18, 36 and 54.
            for (const char *hours : HourElements)
                addText(document, line, QString::fromLatin1(hours), QString::number(18 * (n % 4)));
            // Only the practice line carries ppost, phours and pweeks. importDirectly reads them
            // only for lines whose type maps to 'П'.
            if (isPractice) {
                addText(document, line, QStringLiteral("ppost"), QStringLiteral("Медсестра"));
                addText(document, line, QStringLiteral("phours"), QStringLiteral("108"));
                addText(document, line, QStringLiteral("pweeks"), QStringLiteral("2"));
            }
        }
    }
    QFile file(fileName);
    // QFile::write returns -1 on failure. Both a failed open and a failed write throw.
    if (!file.open(QIODevice::WriteOnly) || file.write(Windows1251Xml::toBytes(document)) < 0)
        throw LxError(QStringLiteral("cannot write %1").arg(fileName));
}

// Runs untimed before each import so that every side starts without the year's curricula.
void removeImported(fb::Database &db)
{
    fb::Transaction tran(db);
    fb::Query::run(tran, QStringLiteral("delete from EPTITLE where EDUYEAR = %1").arg(Year));
    tran.commit();
}

// Counts lines by joining them to titles of Year, so only lines whose title belongs to that year
// are counted.
int importedLines(fb::Database &db)
{
    fb::Transaction tran(db);
    return fb::Query::scalar(tran,
                             QStringLiteral("select count(*) from EPDISCIPLINE D join EPTITLE T "
                                            "on T.EPTITLEID = D.EPTITLEID where T.EDUYEAR = %1")
                                     .arg(Year))
            .toInt();
}

// Maps the first column to the second. A duplicated name keeps the last row's value. Looking up a
// name that is not there returns an invalid QVariant, which is bound as the parameter.
QHash<QString, QVariant> guide(fb::Transaction &tran, const QString &sql)
{
    QHash<QString, QVariant> result;
    fb::Query query(tran, sql);
    query.execute();
    while (query.next())
        result.insert(query.value(0).toString(), query.value(1));
    return result;
}

// A missing child gives an empty string.
QString childText(const QDomElement &parent, const char *name)
{
    return parent.firstChildElement(QString::fromLatin1(name)).text();
}

// A missing element gives a null QVariant, so the column is bound empty. Text that is not a number
// gives 0.
QVariant number(const QDomElement &parent, const char *name)
{
    const QDomElement element = parent.firstChildElement(QString::fromLatin1(name));
    return element.isNull() ? QVariant() : QVariant(element.text().toInt());
}

// The baseline: the file parsed and its rows inserted with no checks beyond the look-ups.
void importDirectly(fb::Database &db, const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw LxError(QStringLiteral("cannot read %1").arg(fileName));
    QDomDocument document;
    if (!LxXml::setContent(document, file.readAll()))
        throw LxError(QStringLiteral("cannot parse %1").arg(fileName));
    fb::Transaction tran(db);
    const auto specialities
            = guide(tran, QStringLiteral("select SPECIALITY, SPECIALITYID from GUIDE_SPECIALITY"));
    const auto disciplines
            = guide(tran, QStringLiteral("select DISCIPLINE, DISCIPLINEID from GUIDE_DISCIPLINE"));
    const auto types = guide(tran,
                             QStringLiteral("select DISCIPLINETYPENAME, DISCIPLINETYPE from "
                                            "GUIDE_DISCIPLINETYPE"));
    const auto forms = guide(
            tran, QStringLiteral("select FORMREPORTNAME, FORMREPORT from GUIDE_FORMREPORT"));
    // The header key comes from SP_GEN_UID inside the statement, and RETURNING hands it back so
    // the lines can refer to it.
    fb::Query title(tran,
                    QStringLiteral("INSERT INTO EPTITLE(EPTITLEID, EDUYEAR, SEMESTER, ABOUT, "
                                   "ORDERNUM, ORDERDATE, USERID, MARKSYSTEM, SPECIALITYID, "
                                   "STREAM) VALUES ((select ID from SP_GEN_UID), :EDUYEAR, "
                                   ":SEMESTER, :ABOUT, null, null, null, :MARKSYSTEM, "
                                   ":SPECIALITYID, :STREAM) returning EPTITLEID"));
    fb::Query line(tran,
                   QStringLiteral("INSERT INTO EPDISCIPLINE(EPDISCIPLINEID, EPTITLEID, SORTORDER, "
                                  "DISCIPLINEID, DISCIPLINETYPE, FORMREPORT, HOURSTHEORETICAL, "
                                  "HOURSPRACTICAL, HOURSLABORATORIAL, HOURSSEMINAR, HOURSSELF, "
                                  "PPOST, PHOURS, PWEEKS) VALUES ((select ID from SP_GEN_UID), "
                                  ":EPTITLEID, :SORTORDER, :DISCIPLINEID, :DISCIPLINETYPE, "
                                  ":FORMREPORT, :H1, :H2, :H3, :H4, :H5, :PPOST, :PHOURS, "
                                  ":PWEEKS)"));
    const QDomElement root = document.documentElement();
    for (QDomElement plan = root.firstChildElement(QStringLiteral("plan")); !plan.isNull();
         plan = plan.nextSiblingElement(QStringLiteral("plan"))) {
        title.setParam("EDUYEAR", number(plan, "eduyear"));
        title.setParam("SEMESTER", number(plan, "semester"));
        title.setParam("ABOUT", childText(plan, "addinfo"));
        const QVariant scale = number(plan, "marksystem");
        // The file never writes marksystem, so every plan gets the fallback value 5 here.
        title.setParam("MARKSYSTEM", scale.isNull() ? QVariant(5) : scale);
        title.setParam("SPECIALITYID", specialities.value(childText(plan, "speciality")));
        title.setParam("STREAM", number(plan, "stream"));
        title.execute();
        // The key returned by the title insert just executed is bound once for all lines of this
        // plan.
        line.setParam("EPTITLEID", title.value(0));
        // Numbering restarts for each plan. The pre-increment gives sort orders 1..10.
        int order = 0;
        const QDomElement lines = plan.firstChildElement(QStringLiteral("disciplines"));
        for (QDomElement item = lines.firstChildElement(QStringLiteral("discipline"));
             !item.isNull();
             item = item.nextSiblingElement(QStringLiteral("discipline"))) {
            const QVariant type = types.value(childText(item, "type"));
            line.setParam("SORTORDER", ++order);
            line.setParam("DISCIPLINEID", disciplines.value(childText(item, "name")));
            line.setParam("DISCIPLINETYPE", type);
            line.setParam("FORMREPORT", forms.value(childText(item, "formreport")));
            for (int h = 0; h < 5; ++h)
                line.setParam(QStringLiteral("H%1").arg(h + 1), number(item, HourElements[h]));
            // Practice is decided by the guide's type code, not by the text in the file. Other
            // lines bind the three practice columns empty.
            const bool isPractice = type.toString() == QStringLiteral("П");
            line.setParam("PPOST", isPractice ? QVariant(childText(item, "ppost")) : QVariant());
            line.setParam("PHOURS", isPractice ? number(item, "phours") : QVariant());
            line.setParam("PWEEKS", isPractice ? number(item, "pweeks") : QVariant());
            line.execute();
        }
    }
    tran.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    // Five is passed as the default run count. A nonzero result from Start is returned as the exit
    // code.
    TBenchHost host(argc, argv, "importbench", 5);
    if (const int failed = host.Start())
        return failed;
    const int runs = host.Runs();
    try {
        fb::Database &db = *DM->DB();
        const QString fileName = host.FilePath(QStringLiteral("curricula-300.xml"));
        // The file is written once, and all three sides import the same file in every run.
        makeFile(db, fileName);
        // After each side there must be exactly 3,000 stored lines; otherwise the whole benchmark
        // stops with exit code 1.
        const auto check = [&](const char *side) {
            if (importedLines(db) != Plans * LinesPerPlan)
                throw LxError(QStringLiteral("%1 stored %2 lines")
                                      .arg(QString::fromLatin1(side))
                                      .arg(importedLines(db)));
        };
        int logLines = 0;
        // Starting values of 1e18 make the first result always replace them through std::min.
        double direct = 1e18, importer = 1e18, window = 1e18;
        for (int run = 0; run < runs; ++run) {
            // Each Best call gets a count of 1, with the removal passed as a step separate from
            // the import. The outer loop keeps each side's minimum and alternates the sides.
            direct = std::min(
                    direct,
                    Best(
                            1, [&] { removeImported(db); }, [&] { importDirectly(db, fileName); }));
            check("the baseline");
            // A fresh importer each run. Confirm answers every question with true, so no question
            // stops the run.
            TPlanImporter plain;
            plain.Confirm = [](const QString &) { return true; };
            importer = std::min(importer,
                                Best(
                                        1,
                                        [&] { removeImported(db); },
                                        [&] {
                                            // A false result from Run throws, ending the benchmark
                                            // with exit code 1.
                                            if (!plain.Run(fileName))
                                                throw LxError(QStringLiteral("the import failed"));
                                        }));
            check("the importer");
            // The window is built, given the same auto-confirming answer and file, and shown
            // before Start is timed, so its log is filled as in real use.
            TfmPlanImport dialog;
            dialog.Importer().Confirm = [](const QString &) { return true; };
            dialog.SetFileName(fileName);
            dialog.show();
            window = std::min(window,
                              Best(
                                      1, [&] { removeImported(db); }, [&] { dialog.Start(); }));
            check("the window");
            // The block count of the last run's log is printed with the results.
            logLines = dialog.LogView()->document()->blockCount();
        }
        // Removed once more so the database is left without curricula of this year.
        removeImported(db);
        std::printf("file: %d plans, %d lines; the window's log: %d lines\n",
                    Plans,
                    Plans * LinesPerPlan,
                    logLines);
        // Later rows pass the baseline as a second argument for comparison.
        PrintRow("parse and direct inserts of 300 plans, committed", direct);
        PrintRow("importer, 300 plans (checked, committed)", importer, direct);
        PrintRow("import window, 300 plans (with its log)", window, direct);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "importbench: %s\n", qPrintable(ErrorMessage(error)));
        return 1;
    }
    return 0;
}
