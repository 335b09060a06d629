#pragma once

#include "lxlib_global.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QXmlStreamAttributes>

#include <functional>

// One field of an XML data packet, as its FIELD element declares it.
struct LXLIB_EXPORT TXMLFieldDef
{
    enum Kind { String, Integer, Boolean, Float, Date, Time, DateTime, Blob, Unknown };

    QString name;
    Kind kind = Unknown;
    int size = 0;
    bool binary = false; // a blob whose SUBTYPE is exactly "Binary"

    // The typed value of an attribute text of this field: "yyyymmdd" dates, "TRUE" booleans,
    // numbers (either decimal separator), Base64 blobs; other kinds stay text. An empty
    // QVariant for text that does not fit the kind.
    QVariant Value(const QString &text) const;
};

// Streaming reader of XML data packets (DATAPACKET with METADATA/FIELDS and ROWDATA/ROW): the
// file is never held whole, at most one row at a time. Element names are compared without
// regard to case, attribute names exactly. The encoding is the one the declaration names
// (windows-1251 as written by the exchange, UTF-8 as well).
class LXLIB_EXPORT TXMLDataSource
{
public:
    explicit TXMLDataSource(const QString &fileName);

    QString FileName() const { return m_fileName; }

    int FieldCount() const { return int(m_fields.size()); }
    const TXMLFieldDef &Field(int index) const { return m_fields.at(index); }
    // nullptr when there is no such field (names compared without regard to case).
    const TXMLFieldDef *FindField(const QString &name) const;
    // LxError "Field \"NAME\" not found." when there is none.
    const TXMLFieldDef &FieldByName(const QString &name) const;

    using MetadataHandler = std::function<void()>;
    using RowHandler = std::function<void(const QXmlStreamAttributes &row)>;
    // Parses the file: onMetadata at the end of FIELDS, onRow at every ROW. True when the whole
    // file was read; false with ErrorString() (file, line and column) otherwise. What a
    // handler throws leaves Parse unchanged.
    bool Parse(const MetadataHandler &onMetadata, const RowHandler &onRow);
    QString ErrorString() const { return m_error; }
    // Milliseconds the last Parse took.
    qint64 ParseTime() const { return m_parseTime; }

private:
    QString m_fileName;
    QList<TXMLFieldDef> m_fields;
    QString m_error;
    qint64 m_parseTime = 0;
};
