#pragma once

#include "variantentries.h"

// The variant entries through the windows: the selector and the editor as modal dialogs over
// the active window, and deleting with the question and the outcome in message boxes.
class TVariantWindows : public TVariantEntries
{
public:
    bool SelectVariant(TStudyplanParams &params) override;
    bool EditVariant(fb::Transaction &transaction,
                     qint64 &variantId,
                     const TStudyplanParams &params) override;
    bool
    DeleteVariant(fb::Transaction &transaction, const TStudyplanParams &params, bool ask) override;
};
