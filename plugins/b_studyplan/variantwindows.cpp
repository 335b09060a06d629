/*
 * Shows the variant entries as modal windows over the active window. The selector hands back only
 * the chosen variant and discipline. The editor is opened on a variant and returns the id it ends
 * on. Deleting asks first and reports the outcome only when ask is set.
 */
#include "variantwindows.h"

#include "fmvarianteditor.h"
#include "fmvariantselector.h"
#include "variantdelete.h"

#include <lxlib/lxnls.h>
#include <velmlib/velmutils.h>

#include <QApplication>

bool TVariantWindows::SelectVariant(TStudyplanParams &params)
{
    TfmVariantSelector selector(params, this, QApplication::activeWindow());
    if (selector.exec() != QDialog::Accepted)
        return false;
    // Only the variant and the discipline are copied back; every other member of params stays as
    // the caller passed it, whatever the selector did with its own copy.
    params.VariantID = selector.Selector().Params().VariantID;
    params.DisciplineID = selector.Selector().Params().DisciplineID;
    return true;
}

bool TVariantWindows::EditVariant(fb::Transaction &transaction,
                                  qint64 &variantId,
                                  const TStudyplanParams &params)
{
    TfmVariantEditor editor(transaction, params, QApplication::activeWindow());
    editor.Open(variantId);
    if (editor.exec() != QDialog::Accepted)
        return false;
    variantId = editor.Editor().VariantId();
    return true;
}

bool TVariantWindows::DeleteVariant(fb::Transaction &transaction,
                                    const TStudyplanParams &params,
                                    bool ask)
{
    if (ask && !MsgConfirmation(LxTr("Вы действительно хотите удалить текущий вариант?")))
        return false;
    const int result = DeleteVariantInYear(transaction, params.VariantID, params.EduYear);
    bool error = false;
    const QString outcome = VariantDeleteOutcome(result, &error);
    // Without ask the outcome is shown to nobody, and the caller learns success only from the
    // return value.
    if (ask)
        error ? MsgErrorAnywhere(outcome) : MsgInformationAnywhere(outcome);
    return !error;
}
