/*
 * Loads one confirmed order through TConfirmedOrders and shows its rich text in a read-only
 * TfrEditor, captioned by the order.
 */
#include "fmordertext.h"

#include "confirmedorders.h"
#include "freditor.h"

#include <QVBoxLayout>

TfmOrderText::TfmOrderText(IVelmApplication *application, qint64 orderId, QWidget *parent)
    : QDialog(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fmOrderText"));
    TConfirmedOrders orders(application);
    const TConfirmedOrder order = orders.Order(orderId);
    setWindowTitle(order.Caption());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Editor = new TfrEditor(this);
    Editor->Initialise();
    Editor->SetReadOnly(true);
    Editor->AllowProtectedChange = true;
    layout->addWidget(Editor);
    // An order without text gets a minimal empty RTF document. The modified flag is cleared after
    // loading.
    Editor->SetRichText(order.text.isEmpty() ? QByteArrayLiteral("{\\rtf1\\ansi }") : order.text);
    Editor->SetModified(false);
    resize(760, 640);
}
