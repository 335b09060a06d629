/*
 * A tool button for picking a colour held as a qint64 code. Its popup menu offers the default
 * value, a named standard palette and a system palette, each entry with a swatch, and a colour
 * dialog for any other colour. Picking from the menu goes through choose, which stores the value,
 * repaints the icon and text, and emits ValueChanged. SetValue does the same without the signal,
 * for a value set from outside.
 */
#include "colorbutton.h"

#include "usercolorsettings.h"

#include <lxlib/lxnls.h>
#include <velmlib/colorgridutils.h>

#include <QColorDialog>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace {

struct NamedColor
{
    const char *caption;
    qint64 value; // 0x00BBGGRR, system colours 0xFF0000nn
};

// Captions are only marked for translation here; LxTr translates them when the menu is built.
const NamedColor standardColors[] = {
        {LxTrNoop("Чёрный"), 0x000000},         {LxTrNoop("Бордовый"), 0x000080},
        {LxTrNoop("Зелёный"), 0x008000},        {LxTrNoop("Оливковый"), 0x008080},
        {LxTrNoop("Тёмно-синий"), 0x800000},    {LxTrNoop("Фиолетовый"), 0x800080},
        {LxTrNoop("Сине-зелёный"), 0x808000},   {LxTrNoop("Серый"), 0x808080},
        {LxTrNoop("Серебристый"), 0xC0C0C0},    {LxTrNoop("Красный"), 0x0000FF},
        {LxTrNoop("Салатовый"), 0x00FF00},      {LxTrNoop("Жёлтый"), 0x00FFFF},
        {LxTrNoop("Синий"), 0xFF0000},          {LxTrNoop("Розовый"), 0xFF00FF},
        {LxTrNoop("Голубой"), 0xFFFF00},        {LxTrNoop("Белый"), 0xFFFFFF},
        {LxTrNoop("Кремовый"), 0xF0FBFF},       {LxTrNoop("Светло-зелёный"), 0xC0DCC0},
        {LxTrNoop("Светло-голубой"), 0xF0CAA6},
};

const NamedColor systemColors[] = {
        {LxTrNoop("Окно"), qint64(0xFF000005)},
        {LxTrNoop("Текст окна"), qint64(0xFF000008)},
        {LxTrNoop("Кнопка"), qint64(0xFF00000F)},
        {LxTrNoop("Текст кнопки"), qint64(0xFF000012)},
        {LxTrNoop("Выделение"), qint64(0xFF00000D)},
        {LxTrNoop("Текст выделения"), qint64(0xFF00000E)},
        {LxTrNoop("Недоступный текст"), qint64(0xFF000011)},
        {LxTrNoop("Подсказка"), qint64(0xFF000018)},
};

} // namespace

TColorButton::TColorButton(QWidget *parent)
    : QToolButton(parent)
    , m_value(TUserColorSettings::DefaultColor)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setMinimumWidth(170);
    auto *menu = new QMenu(this);
    menu->addAction(
            LxTr("по умолчанию"), this, [this] { choose(TUserColorSettings::DefaultColor); });
    menu->addSeparator();
    QMenu *standard = menu->addMenu(LxTr("Стандартные"));
    for (const NamedColor &c : standardColors) {
        QPixmap swatch(16, 16);
        swatch.fill(TColorToColor(c.value));
        standard->addAction(
                QIcon(swatch), LxTr(c.caption), this, [this, v = c.value] { choose(v); });
    }
    QMenu *system = menu->addMenu(LxTr("Системные"));
    for (const NamedColor &c : systemColors) {
        QPixmap swatch(16, 16);
        swatch.fill(TColorToColor(c.value));
        system->addAction(QIcon(swatch), LxTr(c.caption), this, [this, v = c.value] { choose(v); });
    }
    menu->addSeparator();
    menu->addAction(LxTr("Другой..."), this, [this] {
        const QColor initial = TColorToColor(m_value);
        // The dialog starts from the current colour, or from white when the current value maps to
        // no valid QColor. Cancelling returns an invalid colour and changes nothing.
        const QColor color = QColorDialog::getColor(initial.isValid() ? initial : Qt::white, this);
        if (color.isValid())
            choose(ColorToTColor(color));
    });
    setMenu(menu);
    // Makes the icon and text show the initial default value before any choice is made.
    paintSwatch();
}

void TColorButton::SetValue(qint64 value)
{
    m_value = value;
    paintSwatch();
}

void TColorButton::choose(qint64 value)
{
    SetValue(value);
    // SetValue runs first, so listeners already see the button showing the new value.
    emit ValueChanged(value);
}

void TColorButton::paintSwatch()
{
    QPixmap swatch(24, 16);
    const QColor color = TColorToColor(m_value);
    // A value without a valid QColor gets a transparent swatch with a frame and a diagonal line.
    swatch.fill(color.isValid() ? color : Qt::transparent);
    if (!color.isValid()) {
        QPainter painter(&swatch);
        painter.drawRect(0, 0, 23, 15);
        painter.drawLine(0, 15, 23, 0);
    }
    setIcon(QIcon(swatch));
    // The text is the default caption for the default value, the colour's #rrggbb name for a valid
    // colour, and "системный" otherwise.
    setText(m_value == TUserColorSettings::DefaultColor ? LxTr("по умолчанию")
            : color.isValid()                           ? color.name()
                                                        : LxTr("системный"));
}
