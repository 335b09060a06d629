#pragma once

#include "multilinebasefield.h"

#include <memory>

namespace fb {
class DataSet;
}

// A choice from a reference table: the definition's lookup query, run in a data set of the
// editor's own on the shared connection and the data module's transaction, gives the key
// (first column) and the shown text (second column) of each item; the card stores the key
// in the field's column (its key column when it has no column of its own). A query with parameters
// takes them from the card's record each time the record is loaded. A query that fails is reported
// once, naming the field, and leaves the row unbound.
class TInplLookupComboField : public TMultiLineBaseField
{
    Q_OBJECT

public:
    TInplLookupComboField(TDossier &card, const TLxField &field, QWidget *tree);
    ~TInplLookupComboField() override;

    QString Column() const override;
    bool Bound() const override;
    void LoadValue() override;

    fb::DataSet *LookupDataSet() const { return m_lookup.get(); }
    // The error of the lookup query; empty while it works.
    QString LookupError() const { return m_error; }

private:
    void fill();

    std::unique_ptr<fb::DataSet> m_lookup;
    QStringList m_params;
    QVariantList m_paramValues;
    bool m_filled = false;
    QString m_error;
};
