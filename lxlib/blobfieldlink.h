#pragma once

#include "lxlib_global.h"

#include <QString>
#include <QVariant>

// What a data-aware control needs of the blob field it shows: its value, writing it, whether it
// may be changed and its label. The owner of the data set implements it and tells the control
// when the record changes.
class LXLIB_EXPORT TBlobFieldLink
{
public:
    virtual ~TBlobFieldLink() = default;
    // Null when the field is null or there is no record.
    virtual QVariant Value() const = 0;
    // Writes the value (null clears the field), putting the record into edit state; raises
    // LxError when the field cannot be changed.
    virtual void SetValue(const QVariant &value) = 0;
    // The record may be put into edit state.
    virtual bool CanModify() const = 0;
    virtual QString DisplayLabel() const = 0;
};
