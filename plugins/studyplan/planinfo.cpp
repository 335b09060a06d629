#include "planinfo.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmdm/windowtransaction.h>
#include <velmfb/query.h>
#include <velmfb/savepoint.h>
#include <velmfb/transaction.h>

namespace {

const QStringList Columns{QStringLiteral("EDUYEAR"),
                          QStringLiteral("SEMESTER"),
                          QStringLiteral("MARKSYSTEM"),
                          QStringLiteral("SPECIALITYID"),
                          QStringLiteral("STREAM"),
                          QStringLiteral("ABOUT")};

QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

TPlanInfo::TPlanInfo()
    : m_tran(WindowTransaction())
{}

TPlanInfo::~TPlanInfo() = default;

void TPlanInfo::OpenNew(const TStudyPlans::Filter &filter)
{
    RequireRight(QStringLiteral("actStudyPlansNewPlan"));
    m_new = true;
    m_values.clear();
    m_values.insert(QStringLiteral("EPTITLEID"), QVariant());
    m_values.insert(QStringLiteral("EDUYEAR"), filter.eduYear);
    m_values.insert(QStringLiteral("SEMESTER"), filter.semester);
    m_values.insert(QStringLiteral("SPECIALITYID"), filter.specialityId);
    m_values.insert(QStringLiteral("STREAM"), filter.stream);
    m_values.insert(QStringLiteral("MARKSYSTEM"), 5);
}

bool TPlanInfo::read(qint64 epTitleId)
{
    fb::Query query(*m_tran,
                    QStringLiteral("SELECT EPT.EPTITLEID, EPT.EDUYEAR, EPT.SEMESTER, "
                                   "EPT.MARKSYSTEM, EPT.SPECIALITYID, EPT.STREAM, EPT.ABOUT, "
                                   "GSP.SPECIALITY FROM EPTITLE EPT left join GUIDE_SPECIALITY "
                                   "GSP on (GSP.SPECIALITYID = EPT.SPECIALITYID) where "
                                   "EPT.EPTITLEID = ?EPTITLEID"));
    query.setParam("EPTITLEID", epTitleId);
    query.execute();
    if (!query.next())
        return false;
    m_values.clear();
    for (int i = 0; i < query.fieldCount(); ++i)
        m_values.insert(query.fieldName(i).toUpper(), query.value(i));
    m_new = false;
    return true;
}

void TPlanInfo::journal(const QString &message, const QString &action)
{
    m_tran->ensureStarted();
    DM->Journal(message + QLatin1Char(' ') + Description(),
                TStudyPlans::ModuleName(),
                action,
                m_tran->handle());
}

void TPlanInfo::OpenEdit(qint64 epTitleId)
{
    RequireRight(QStringLiteral("actStudyPlansEditPlan"));
    if (!read(epTitleId))
        throw LxError(LxTr("Учебный план не найден: возможно, его удалил другой пользователь"));
    journal(LxTr("Редактирование учебного плана."), QStringLiteral("*"));
}

void TPlanInfo::SetValue(const QString &column, const QVariant &value)
{
    const QString upper = column.toUpper();
    if (!Columns.contains(upper))
        throw LxError(LxTr("Поле %1 нельзя изменить").arg(column));
    const bool isText = value.typeId() == QMetaType::QString;
    if (value.isNull() || (isText && value.toString().trimmed().isEmpty())) {
        m_values.insert(upper, QVariant());
        return;
    }
    if (upper == QLatin1String("ABOUT")) {
        m_values.insert(upper, value.toString().trimmed().left(150));
        return;
    }
    bool ok = false;
    const int number = isText ? value.toString().trimmed().toInt(&ok) : value.toInt(&ok);
    if (!ok)
        throw LxError(FormatText(LxTr("Нужно целое число, а не \"%s\""), {value.toString()}));
    if (upper == QLatin1String("SPECIALITYID")) {
        // The speciality's name goes into the journal text.
        m_values.insert(
                QStringLiteral("SPECIALITY"),
                fb::Query::scalar(*m_tran,
                                  QStringLiteral("select SPECIALITY from "
                                                 "GUIDE_SPECIALITY where SPECIALITYID = ?ID"),
                                  {{QStringLiteral("ID"), number}}));
    }
    m_values.insert(upper, number);
}

QString TPlanInfo::Description() const
{
    return FormatText(LxTr("Уч. год: %s; Семестр: %s; Специальность: %s; Поток: %s Доп. инфо: %s"),
                      {text(Value(QStringLiteral("EDUYEAR"))),
                       text(Value(QStringLiteral("SEMESTER"))),
                       text(Value(QStringLiteral("SPECIALITY"))),
                       text(Value(QStringLiteral("STREAM"))),
                       text(Value(QStringLiteral("ABOUT")))});
}

qint64 TPlanInfo::Ok()
{
    RequireRight(m_new ? QStringLiteral("actStudyPlansNewPlan")
                       : QStringLiteral("actStudyPlansEditPlan"));
    if (Value(QStringLiteral("EDUYEAR")).isNull())
        throw LxError(LxTr("Не указан учебный год"));
    const QVariant semester = Value(QStringLiteral("SEMESTER"));
    if (semester.isNull() || semester.toInt() < 1 || semester.toInt() > 12)
        throw LxError(LxTr("Семестр должен быть числом от 1 до 12"));
    const int marks = Value(QStringLiteral("MARKSYSTEM")).toInt();
    if (marks != 5 && marks != 12)
        throw LxError(LxTr("Система оценивания: 5 или 12 баллов"));
    fb::Savepoint savepoint(*m_tran, QStringLiteral("PLANINFO_OK"));
    QVariantHash params;
    for (const QString &column : Columns)
        params.insert(column, Value(column));
    qint64 id = Value(QStringLiteral("EPTITLEID")).toLongLong();
    if (m_new) {
        journal(LxTr("Создание учебного плана."), QStringLiteral("+"));
        id = fb::Query::scalar(*m_tran, QStringLiteral("select ID from SP_GEN_UID")).toLongLong();
        params.insert(QStringLiteral("EPTITLEID"), id);
        fb::Query::run(*m_tran,
                       QStringLiteral("insert into EPTITLE (EPTITLEID, EDUYEAR, SEMESTER, "
                                      "MARKSYSTEM, SPECIALITYID, STREAM, ABOUT) values "
                                      "(?EPTITLEID, ?EDUYEAR, ?SEMESTER, ?MARKSYSTEM, "
                                      "?SPECIALITYID, ?STREAM, ?ABOUT)"),
                       params);
    } else {
        params.insert(QStringLiteral("EPTITLEID"), id);
        if (fb::Query::run(*m_tran,
                           QStringLiteral("update EPTITLE set EDUYEAR = ?EDUYEAR, SEMESTER = "
                                          "?SEMESTER, MARKSYSTEM = ?MARKSYSTEM, SPECIALITYID = "
                                          "?SPECIALITYID, STREAM = ?STREAM, ABOUT = ?ABOUT "
                                          "where EPTITLEID = ?EPTITLEID"),
                           params)
            == 0)
            throw LxError(LxTr("Учебный план не найден: возможно, его удалил другой пользователь"));
    }
    m_tran->commit();
    savepoint.committed();
    m_values.insert(QStringLiteral("EPTITLEID"), id);
    m_new = false;
    return id;
}

void TPlanInfo::Cancel()
{
    if (m_tran->isActive())
        m_tran->rollback();
}

bool TPlanInfo::DeletePlan(qint64 epTitleId)
{
    RequireRight(QStringLiteral("actStudyPlansDeletePlan"));
    TPlanInfo info;
    if (!info.read(epTitleId))
        return false;
    info.journal(LxTr("Удаление учебного плана."), QStringLiteral("-"));
    const qint64 deleted = fb::Query::run(*info.m_tran,
                                          QStringLiteral("delete from EPTITLE where EPTITLEID = "
                                                         "?EPTITLEID"),
                                          {{QStringLiteral("EPTITLEID"), epTitleId}});
    // Another user removed it meanwhile: the journal row goes as well.
    if (deleted == 0) {
        info.m_tran->rollback();
        return false;
    }
    info.m_tran->commit();
    return true;
}
