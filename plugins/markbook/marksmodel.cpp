/*
 * Exposes the frame's marks lines to a Qt view as a table whose column order is the Fields list.
 * Every read and write goes to TMarkBookTrad by row and field name, and the model itself holds
 * only the header captions. data turns ids into names for display and returns raw values for
 * editing. Colours come from the stored MarkBook settings with per-field overrides, mark colours
 * and retake highlighting. setData hands typed values to SetLineValue and reports a refusal
 * through the card instead of letting it reach the view. Reset must follow any reread of the
 * frame's lines so views drop their cached rows.
 */
#include "marksmodel.h"

#include "markbook.h"
#include "markbooktrad.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmlib/colorgridutils.h>

#include <QColor>
#include <QDate>
#include <QFont>

// This order is the column order used by every index lookup, by the delegate's field checks and by
// the captions set in the constructor. A field added here needs its caption at the same position.
const QStringList &TMarksModel::Fields()
{
    static const QStringList fields{QStringLiteral("NUMORDER"),
                                    QStringLiteral("DISCIPLINEID"),
                                    QStringLiteral("DISCIPLINETYPE"),
                                    QStringLiteral("FORMREPORT"),
                                    QStringLiteral("ALLHOURS"),
                                    QStringLiteral("AUDITHOURS"),
                                    QStringLiteral("MARKID"),
                                    QStringLiteral("EXAMINATIONDATE"),
                                    QStringLiteral("LISTNUM"),
                                    QStringLiteral("ISRETAKE")};
    return fields;
}

int TMarksModel::ColumnOf(const QString &field)
{
    // The name is upper-cased first, so "listnum" finds column 8. An unknown name gives -1.
    return int(Fields().indexOf(field.toUpper()));
}

TMarksModel::TMarksModel(TMarkBookTrad &frame, QObject *parent)
    : QAbstractTableModel(parent)
    , m_frame(frame)
{
    // Captions match Fields position by position, and setHeaderData can replace them later.
    m_captions = {LxTr("№"),
                  LxTr("Дисциплина"),
                  LxTr("Тип"),
                  LxTr("Форма"),
                  LxTr("Всего часов"),
                  LxTr("Ауд. часов"),
                  LxTr("Оценка"),
                  LxTr("Дата"),
                  LxTr("№ ведомости"),
                  LxTr("Пересдача")};
}

void TMarksModel::Reset()
{
    // Nothing changes between the two calls because the data lives in the frame. The begin/end
    // pair alone makes attached views forget their rows and ask again.
    beginResetModel();
    endResetModel();
}

int TMarksModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_frame.LineCount() + (m_frame.CurrentLine() == m_frame.LineCount() ? 1 : 0);
}

int TMarksModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Fields().size());
}

QVariant TMarksModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QString field = Fields().at(index.column());
    // The frame is asked for the cell before the role is checked, so even roles that return
    // nothing cost a lookup.
    const QVariant value = m_frame.LineValue(index.row(), field);
    switch (role) {
    case Qt::DisplayRole:
        if (field == QLatin1String("DISCIPLINEID"))
            return m_frame.DisciplineName(value);
        if (field == QLatin1String("MARKID"))
            return m_frame.MarkName(value);
        // A word is shown only when the stored value is 1; a value of 0 or null leaves the cell
        // blank.
        if (field == QLatin1String("ISRETAKE"))
            return value.toInt() == 1 ? LxTr("да") : QString();
        if (field == QLatin1String("EXAMINATIONDATE"))
            return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        return value;
    case Qt::EditRole:
        return value;
    case Qt::FontRole:
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        // The grid kind "MarkBook" of the colour settings: every cell, then its column.
        QFont font;
        QColor background;
        QColor foreground;
        GetColorSettings(QStringLiteral("MarkBook"),
                         QStringLiteral("Default"),
                         font,
                         background,
                         foreground);
        GetColorSettings(QStringLiteral("MarkBook"), field, font, background, foreground);
        if (role == Qt::FontRole)
            return font;
        if (role == Qt::BackgroundRole) {
            // A cell the frame won't let be edited gets a fixed colour whatever the settings say,
            // matching the missing ItemIsEditable flag.
            if (!m_frame.CanEditValue(index.row(), field))
                return QColor(245, 245, 245);
            // When no setting gave a colour, an empty QVariant lets the view use its palette.
            return background.isValid() ? QVariant(background) : QVariant();
        }
        // Foreground precedence is the mark's own colour first, then dark red for a retake line,
        // then the settings' colour.
        if (field == QLatin1String("MARKID")) {
            const QVariant color = m_frame.MarkColor(value);
            if (!color.isNull())
                return TColorToColor(color.toLongLong());
        }
        if (m_frame.LineValue(index.row(), QStringLiteral("ISRETAKE")).toInt() == 1)
            return QColor(Qt::darkRed);
        return foreground.isValid() ? QVariant(foreground) : QVariant();
    }
    default:
        return {};
    }
}

bool TMarksModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    try {
        // Any std::exception from the frame, including a refused value, is caught here so it never
        // propagates out through Qt's view code.
        m_frame.SetLineValue(index.row(), Fields().at(index.column()), value);
    } catch (const std::exception &error) {
        m_frame.Card().ShowError(ErrorMessage(error));
        return false;
    }
    // The whole row, columns 0 to 9, is reported changed rather than one cell, so any cell the
    // frame altered along with the typed one is repainted.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

Qt::ItemFlags TMarksModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // The frame decides editability per cell, so a column can be editable on one line and
    // read-only on another.
    if (index.isValid() && m_frame.CanEditValue(index.row(), Fields().at(index.column())))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TMarksModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections outside the columns fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_captions.value(section);
    // This gives keys such as "MarkBook_MARKID".
    if (role == Qt::UserRole)
        return QStringLiteral("MarkBook_") + Fields().at(section);
    return {};
}

bool TMarksModel::setHeaderData(int section,
                                Qt::Orientation orientation,
                                const QVariant &value,
                                int role)
{
    // Only in-range horizontal DisplayRole captions are stored. Anything else returns false
    // without emitting a signal.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= columnCount())
        return false;
    m_captions[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}
