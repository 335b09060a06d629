#pragma once

#include "velmpacket_global.h"

#include <QChar>
#include <QString>

#include <functional>

class QIODevice;
class TPacketSource;

// The writer of XML data packets: the rows of a source, from its first, as one DATAPACKET in
// windows-1251 without line breaks. A null value is an attribute left out; strings escape
// & < > " and write CR, LF and TAB as character references (raw, every XML reader would turn
// them into blanks); "r8" numbers use decimalSeparator (PacketDecimalSeparator() when null)
// and no thousands separator. The progress receiver gets the running row number from 1.
//
// A column of a type the format has no text for raises LxError naming it before anything is
// written.
using TPacketProgress = std::function<void(int row)>;

VELMPACKET_EXPORT int DS2XML(TPacketSource &source,
                             QIODevice &stream,
                             const TPacketProgress &progress = {},
                             QChar decimalSeparator = QChar());
// Creates or overwrites the file; it appears only when complete (a failure leaves what was
// there before). LxError naming the file when it cannot be written.
VELMPACKET_EXPORT int DS2XML(TPacketSource &source,
                             const QString &fileName,
                             const TPacketProgress &progress = {},
                             QChar decimalSeparator = QChar());
