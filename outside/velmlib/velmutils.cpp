/*
 * Implements the file-name helpers and the message boxes declared in velmutils.h. Every box goes
 * through showBox. It builds a modal QMessageBox over the active window with a translated caption
 * and text, sets its escape and default buttons, relabels its standard buttons with translated
 * texts, and returns the standard button that closed it. MsgConfirmation maps that result to
 * MsgButton. The Anywhere variants print to stderr instead when TLxErrorHandle says no box can be
 * shown.
 */
#include "velmutils.h"

#include <lxlib/registry.h>

#include <lxlib/lxerrorhandle.h>
#include <lxlib/lxnls.h>
#include <lxlib/lxutils.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <utility>

namespace {

int showBox(QMessageBox::Icon icon,
            const char *caption,
            const QString &text,
            QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton escape)
{
    QMessageBox box(icon, LxTr(caption), LxTr(text), buttons, QApplication::activeWindow());
    box.setEscapeButton(escape);
    // Enter must never answer yes to a question that deletes or moves something: a yes/no
    // question defaults to no. With Cancel (save the changes?) yes keeps the work and stays
    // the default.
    if (buttons & QMessageBox::Yes)
        box.setDefaultButton(escape == QMessageBox::No ? QMessageBox::No : QMessageBox::Yes);
    // Standard buttons take their labels from this table; a button the box does not have gives
    // null from button() and is skipped.
    const std::pair<QMessageBox::StandardButton, const char *> captions[] = {
            {QMessageBox::Yes, LxTrNoop("Да")},
            {QMessageBox::No, LxTrNoop("Нет")},
            {QMessageBox::Cancel, LxTrNoop("Отмена")},
            {QMessageBox::Ok, "OK"},
    };
    for (const auto &[which, caption] : captions)
        if (QAbstractButton *button = box.button(which))
            button->setText(LxTr(caption));
    box.exec();
    return box.standardButton(box.clickedButton());
}

void showMessage(QMessageBox::Icon icon, const char *caption, const QString &text)
{
    showBox(icon, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

} // namespace

QString GetFullFileName(const QString &valueName, const QString &fileName)
{
    // For example, OptionsPath set to /srv/velmor/options gives
    // /srv/velmor/options/userinterface.cml, while /srv/orders/ already ends in '/' and gets none
    // added.
    QString directory = GetRegValue(rgVelmKey(), valueName);
    if (directory.isEmpty())
        return fileName;
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    return directory + fileName;
}

QString GetBinFileName(const QString &fileName)
{
    const QString beside = GetFullFileName(QStringLiteral("BinPath"), fileName);
    // Without an application object the application's folder is not looked up, so the BinPath
    // result is returned even when that file does not exist.
    if (QFileInfo::exists(beside) || !QCoreApplication::instance())
        return beside;
    const QString installed
            = QDir::cleanPath(QCoreApplication::applicationDirPath()
                              + QStringLiteral("/" VELMOR_DATA_DIR_FROM_BIN "/") + fileName);
    return QFileInfo::exists(installed) ? installed : beside;
}

bool MsgConfirmation(const QString &text)
{
    return MsgConfirmation(text, false) == MsgButton::Yes;
}

MsgButton MsgConfirmation(const QString &text, bool withCancel)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel)
        buttons |= QMessageBox::Cancel;
    const int pressed = showBox(QMessageBox::Question,
                                LxTrNoop("Подтверждение"),
                                text,
                                buttons,
                                withCancel ? QMessageBox::Cancel : QMessageBox::No);
    switch (pressed) {
    case QMessageBox::Yes:
        return MsgButton::Yes;
    case QMessageBox::No:
        return MsgButton::No;
    // Any other result, such as a box closed without a standard button, counts as Cancel, or as No
    // when there is no cancel.
    default:
        return withCancel ? MsgButton::Cancel : MsgButton::No;
    }
}

void MsgInformation(const QString &text)
{
    showMessage(QMessageBox::Information, LxTrNoop("Информация"), text);
}

void MsgWarning(const QString &text)
{
    showMessage(QMessageBox::Warning, LxTrNoop("Предупреждение"), text);
}

void MsgError(const QString &text)
{
    showMessage(QMessageBox::Critical, LxTrNoop("Ошибка"), text);
}

namespace {

bool printedInstead(const QString &text)
{
    if (TLxErrorHandle::CanShowMessageBoxes())
        return false;
    // MessageText formats the text for stderr; returning true tells the caller that no box is
    // needed.
    std::fprintf(stderr, "%s\n", TLxErrorHandle::MessageText(text).toLocal8Bit().constData());
    return true;
}

} // namespace

void MsgErrorAnywhere(const QString &text)
{
    if (!printedInstead(text))
        MsgError(text);
}

void MsgInformationAnywhere(const QString &text)
{
    if (!printedInstead(text))
        MsgInformation(text);
}
