#pragma once

#include <QDialog>

class IVelmApplication;
class TfrEditor;

// The text of one confirmed order, read-only, captioned "Приказ № ... от ...".
class TfmOrderText : public QDialog
{
    Q_OBJECT

public:
    // LxError when there is no such order.
    TfmOrderText(IVelmApplication *application, qint64 orderId, QWidget *parent = nullptr);

    TfrEditor *Editor = nullptr;
};
