/*
 * Loads, saves and validates the wizard parameters. The three numbers are read from and written to
 * one section of the application's XML settings, and each unreadable value falls back to its
 * default. CheckParams is what both wizards call before preparing.
 */
#include "testlistparams.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmlinifile.h>

namespace {

const QString KeyMaxStudents = QStringLiteral("seMaxStudents");
const QString KeyAutoNumNum = QStringLiteral("seAutoNumNum");
const QString KeyAutoNumDNum = QStringLiteral("seAutoNumDNum");

} // namespace

QString TTestListParams::SettingsSection()
{
    return QStringLiteral("TTestListSettings");
}

void TTestListParams::LoadSettings()
{
    QDomDocument document = AppSettings();
    // Without a settings document, the current values are kept.
    if (document.isNull())
        return;
    TXMLIniFile ini(document);
    // Values are read through TAutoNum::StartValue with the same default given both as the stored
    // text and as the fallback, for example 16 for MaxStudents.
    MaxStudents = TAutoNum::StartValue(
            ini.ReadString(SettingsSection(), KeyMaxStudents, QStringLiteral("16")), 16);
    AutoNum.N = TAutoNum::StartValue(
            ini.ReadString(SettingsSection(), KeyAutoNumNum, QStringLiteral("1")), 1);
    AutoNum.D = TAutoNum::StartValue(
            ini.ReadString(SettingsSection(), KeyAutoNumDNum, QStringLiteral("1")), 1);
}

void TTestListParams::SaveSettings() const
{
    QDomDocument document = AppSettings();
    if (document.isNull())
        return;
    TXMLIniFile ini(document);
    ini.WriteString(SettingsSection(), KeyMaxStudents, QString::number(MaxStudents));
    ini.WriteString(SettingsSection(), KeyAutoNumNum, QString::number(AutoNum.N));
    ini.WriteString(SettingsSection(), KeyAutoNumDNum, QString::number(AutoNum.D));
}

void TTestListParams::CheckParams() const
{
    // Any value outside ForGroup..ForSelectedByGroups (0..4) is rejected, including one cast in
    // from an int.
    if (Choice < TTestListSet::ForGroup || Choice > TTestListSet::ForSelectedByGroups)
        throw LxError(LxTr("Неверный выбор \"Ведомость для\""));
    // A limit below 1 matters only when the limit is on.
    if (LimitOn && MaxStudents < 1)
        throw LxError(LxTr("Макс. студентов в ведомости должно быть не меньше 1"));
    if (AutoNum.N < 1 || AutoNum.D < 1)
        throw LxError(LxTr("Начальные номера должны быть не меньше 1"));
}
