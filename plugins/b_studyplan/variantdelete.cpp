/*
 * Deletes a variant as seen from one year through SP_VARIANTDELETE in the caller's transaction,
 * and turns the number it returns into the user's message.
 */
#include "variantdelete.h"

#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

int DeleteVariantInYear(fb::Transaction &transaction, qint64 variantId, int eduYear)
{
    // The right is checked before the transaction is started, so a refused call leaves an idle
    // transaction idle.
    RequireRight(QStringLiteral("StudyPlanEdit"));
    transaction.ensureStarted();
    return fb::Query::scalar(
                   transaction,
                   QStringLiteral("select RESULT from SP_VARIANTDELETE(?VARIANTID, "
                                  "?EDUYEAR)"),
                   {{QStringLiteral("VARIANTID"), variantId}, {QStringLiteral("EDUYEAR"), eduYear}})
            .toInt();
}

QString VariantDeleteOutcome(int result, bool *error)
{
    // Only 1 and 2 count as done; any other result, 0 included, sets the flag.
    if (error)
        *error = result != 1 && result != 2;
    if (result == 1)
        return LxTr("Вариант удален.");
    if (result == 2)
        return LxTr("Действие варианта остановлено в выбранном году.");
    return LxTr("Вариант не был удален, так как используется. Для получения более подробной "
                "информации воспользуйтесь кнопкой \"Инфо\" в редакторе вариантов");
}
