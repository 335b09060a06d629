#pragma once

#include "studyplanparams.h"

namespace fb {
class Transaction;
} // namespace fb

// The ways into the variants that the curricula window and the delivery master use: choosing a
// variant, editing one inside the caller's transaction, and deleting one as seen in a year. The
// plug-in gives the windows' implementation; tests give their own.
class TVariantEntries
{
public:
    virtual ~TVariantEntries() = default;

    // The selector, modal. True when a variant was chosen; params then hold its VariantID and
    // DisciplineID, the rest as passed.
    virtual bool SelectVariant(TStudyplanParams &params) = 0;
    // The editor inside the transaction; variantId 0 makes a new variant. True on OK, with
    // variantId the edited or new variant.
    virtual bool
    EditVariant(fb::Transaction &transaction, qint64 &variantId, const TStudyplanParams &params)
            = 0;
    // Deletes params.VariantID as seen in params.EduYear, asking first when ask is set and then
    // telling the outcome. True when it was deleted or ended.
    virtual bool
    DeleteVariant(fb::Transaction &transaction, const TStudyplanParams &params, bool ask)
            = 0;
};
