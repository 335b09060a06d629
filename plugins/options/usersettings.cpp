/*
 * Wraps one ILxParams set holding the OPTIONS blob. Load replaces the whole set, the getters read
 * six entries, and Store writes those six back into the same set before serialising it. Any other
 * entries that Load brought in are therefore carried over. Departments and EduForms read the
 * picker lists, each with an added first row that stands for no choice.
 */
#include "usersettings.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmtypelib/ilxparams.h>

using namespace Qt::StringLiterals;

TUserSettings::TUserSettings()
    : m_params(CoLxParams::Create())
{}

TUserSettings::~TUserSettings() = default;

bool TUserSettings::Load(const QByteArray &options)
{
    // Cleared first so nothing from a previous blob survives; an empty blob is valid and means no
    // entries.
    m_error.clear();
    m_params->Clear();
    if (options.isEmpty())
        return true;
    try {
        m_params->LoadFromBytes(options);
        return true;
    } catch (const std::exception &e) {
        // The caller gets false and this message; the set stays as far as LoadFromBytes got.
        m_error = LxTr("Настройки пользователя не читаются и не будут изменены: %1")
                          .arg(ErrorMessage(e));
        return false;
    }
}

int TUserSettings::Department() const
{
    // Read as text and then converted, so a missing or non-numeric value gives 0.
    return m_params->Value(u"Department_ID"_s).toString().toInt();
}

QString TUserSettings::EduForm() const
{
    const QString value = m_params->Value(u"EduForm_ID"_s).toString().trimmed();
    // Missing or blank gives "0", the key of the no-choice row in EduForms.
    return value.isEmpty() ? u"0"_s : value;
}

bool TUserSettings::ShowEduForm() const
{
    return m_params->Value(u"ShowEduForm"_s).toBool();
}

bool TUserSettings::ShowEduTerm() const
{
    return m_params->Value(u"ShowEduTerm"_s).toBool();
}

int TUserSettings::ShowCountryType() const
{
    return m_params->Value(u"ShowCountryType"_s).toString().toInt();
}

bool TUserSettings::DeclentionFIO() const
{
    // A missing entry counts as true; only a stored false turns declension off.
    return !m_params->Exists(u"DeclentionFIO"_s) || m_params->Value(u"DeclentionFIO"_s).toBool();
}

QByteArray TUserSettings::Store(int department,
                                const QString &eduForm,
                                bool showEduForm,
                                bool showEduTerm,
                                int showCountryType,
                                bool declentionFio)
{
    m_params->SetValue(u"Department_ID"_s, department);
    m_params->SetValue(u"EduForm_ID"_s, eduForm);
    m_params->SetValue(u"ShowEduForm"_s, showEduForm);
    m_params->SetValue(u"ShowEduTerm"_s, showEduTerm);
    // Stored as text, the form ShowCountryType() reads back.
    m_params->SetValue(u"ShowCountryType"_s, QString::number(showCountryType));
    m_params->SetValue(u"DeclentionFIO"_s, declentionFio);
    return m_params->SaveToBytes();
}

namespace {

// The first entry of a list, which chooses nothing; the queries sort it first by the "!".
const char kNoChoice[] = LxTrNoop("!вибір");

TUserSettings::Choices choices(fb::Transaction &transaction, const QString &sql)
{
    TUserSettings::Choices list;
    transaction.ensureStarted();
    fb::Query query(transaction, sql);
    query.execute();
    while (query.next()) {
        // The SQL literal and kNoChoice are the same untranslated text, so the added row is
        // recognised and its caption translated; other captions are shown trimmed, as stored.
        const QString caption = query.value(1).toString().trimmed();
        list << qMakePair(query.value(0),
                          caption == QString::fromUtf8(kNoChoice) ? LxTr(kNoChoice) : caption);
    }
    return list;
}

} // namespace

TUserSettings::Choices TUserSettings::Departments(fb::Transaction &transaction)
{
    // Keys are SMALLINT; besides the no-choice row with key 0, the value Department() gives when
    // unset, only departments with USE = 1 are listed.
    return choices(transaction,
                   // NOTR: SQL; its first row is shown as LxTr(kNoChoice)
                   u"select cast(0 as smallint) as DEPARTMENTID, cast('!вибір' as varchar(100)) as "
                   "DEPARTMENT from RDB$DATABASE union SELECT DEPARTMENTID, DEPARTMENT FROM "
                   "GUIDE_DEPARTMENT WHERE USE = 1 order by 2"_s);
}

TUserSettings::Choices TUserSettings::EduForms(fb::Transaction &transaction)
{
    // Keys here are CHAR(2) text, so the no-choice key is '0', matching what EduForm() returns
    // when unset.
    return choices(transaction,
                   // NOTR: SQL; its first row is shown as LxTr(kNoChoice)
                   u"select cast('0' as char(2)) as EDUFORMID, cast('!вибір' as varchar(20)) as "
                   "EDUFORM from RDB$DATABASE union SELECT EDUFORMID, EDUFORM FROM GUIDE_EDUFORM "
                   "WHERE USE = 1 order by 2"_s);
}
