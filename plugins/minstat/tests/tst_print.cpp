/*
 * Checks that printing the statistics page goes through the report plug-in named "Reports". A
 * package is filled by hand with one row of 12 in CS1. Printing fails with a fixed message until
 * the fake plug-in's library is registered and the plug-in list updated. After that, the fake's
 * log line carries the report file, the data file, the period and each filter's text.
 */
#include "fmpackagestat.h"

#include <pluginfixture.h>

#include <lxlib/lxerror.h>
#include <velmcom/comserver.h>
#include <velmtypelib/ivelmplugins.h>

#include <QComboBox>
#include <QFile>

using namespace Qt::StringLiterals;

class MinStatPrint : public RegisterFixture
{};

// "Печать" hands the summary to the report plug-in "Reports" with the period and the filters.
TEST_F(MinStatPrint, TheSummaryGoesToReports)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TMinStatPackage package
            = TMinStatPackage::NewStat(QDate(2024, 9, 1), QDate(2025, 8, 31), false);
    TStatTable &data = package.Data();
    // The columns are set by hand, so no database is involved.
    data.SetColumns({{u"SPECIALITY"_s, TXMLFieldDef::String, 100},
                     {u"EDUFORMID"_s, TXMLFieldDef::String, 2},
                     {u"SPECIALITYID"_s, TXMLFieldDef::Integer, 0},
                     {u"CS1"_s, TXMLFieldDef::Integer, 0},
                     {u"DBCODE"_s, TXMLFieldDef::String, 2}});
    const int row = data.AppendRow();
    for (const auto &[c, v] : {std::pair(0, QVariant(u"Лечебное дело"_s)),
                               std::pair(1, QVariant(u"ДН"_s)),
                               std::pair(2, QVariant(1)),
                               std::pair(3, QVariant(12)),
                               std::pair(4, QVariant(u"01"_s))})
        data.SetValue(row, c, v);

    // The page is built before the plug-in is registered; the second Print still reaches it.
    TfmPackageStat page(&m_application, package);
    try {
        page.Print();
        ADD_FAILURE() << "printed without Reports";
    } catch (const LxError &error) {
        EXPECT_EQ(error.message(), u"Модуль \"Reports\" не найден"_s);
    }

    RegisterServer(VELMOR_TEST_PLUGIN_DIR "/libvelmtest_fakereports.so");
    m_application.Plugins()->Update();
    // Index 1 of filter 0 is the entry the log expects as "дневная"; the other filters stay at
    // "все".
    page.FilterBox(0)->setCurrentIndex(1); // дневная
    page.Print();
    const QStringList lines = m_log.Lines(u"FakeReports:"_s);
    ASSERT_EQ(lines.size(), 1);
    // The summary is written under a fixed name in the application's temp directory. Reading it
    // back shows CSALL 12, taken from the single CS1 value.
    const QString dataFile = m_application.TempDir() + u"data.xml"_s;
    for (const QString &entry : {u"ReportFile=Движение велмора (МИН).xrp"_s,
                                 u"DataFile="_s + dataFile,
                                 u"FromDate=01.09.2024"_s,
                                 u"ToDate=31.08.2025"_s,
                                 u"EduForm=дневная"_s,
                                 u"EduBasis=все"_s,
                                 u"CountryType=все"_s,
                                 u"Department=все"_s})
        EXPECT_TRUE(lines.first().contains(entry)) << entry.toStdString() << "\n"
                                                   << lines.first().toStdString();
    const TStatTable printed = TStatTable::Load(dataFile);
    ASSERT_EQ(printed.RowCount(), 1);
    EXPECT_EQ(printed.Value(0, u"CSALL"_s).toInt(), 12);
}
