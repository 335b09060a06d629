/*
 * Builds the editable heading of a sheet and converts its date between QDate and the masked edit's
 * text. Row 0 holds the title, the number, the date caption and the date. Row 1 holds the wrapped
 * description across all four columns.
 */
#include "frtestlistheading.h"

#include "autonum.h"

#include <lxlib/lxnls.h>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// ShowDate and TypedDate use the same format, so a date shown by ShowDate reads back as the same
// day.
const QString DateFormat = QStringLiteral("dd.MM.yyyy");

} // namespace

TfrTestListHeading::TfrTestListHeading(const QString &title,
                                       const QString &dateCaption,
                                       QWidget *parent)
    : QWidget(parent)
{
    auto *heading = new QGridLayout(this);
    heading->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(title, this);
    heading->addWidget(m_title, 0, 0);
    m_number = new QLineEdit(this);
    m_number->setMaxLength(TAutoNum::MaxLength);
    heading->addWidget(m_number, 0, 1);
    heading->addWidget(new QLabel(dateCaption, this), 0, 2);
    m_date = new QLineEdit(this);
    m_date->setPlaceholderText(LxTr("дд.мм.гггг"));
    // The mask accepts digits only and shows blanks as underscores. The two dots are fixed parts
    // of the text.
    m_date->setInputMask(QStringLiteral("99.99.9999;_"));
    heading->addWidget(m_date, 0, 3);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    heading->addWidget(m_text, 1, 0, 1, 4);
    heading->setColumnStretch(1, 1);
}

void TfrTestListHeading::ShowDate(const QVariant &date)
{
    const QDate day = date.toDate();
    m_date->setText(day.isValid() ? day.toString(DateFormat) : QString());
}

QDate TfrTestListHeading::TypedDate(bool *empty) const
{
    const QString text = m_date->text();
    // text() leaves out the mask's blank characters, so an untouched field reads back as the two
    // dots alone. A partly typed date is not empty, but it fails to parse and comes back as an
    // invalid date.
    if (empty)
        *empty = text == QLatin1String("..");
    return QDate::fromString(text, DateFormat);
}
