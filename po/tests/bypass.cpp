// A text shown to the user that bypasses the translation layer, and one that is data: the
// literal check must name the first and leave the second alone.
#include <QMessageBox>

void bypass(QWidget *parent, const QString &value)
{
    QMessageBox::information(parent, QString(), QString::fromUtf8("Текст мимо перевода"));
    // NOTR: a value stored in the database
    if (value == QString::fromUtf8("Значение из базы"))
        return;
}
