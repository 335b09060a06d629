/*
 * Edits the grid colour settings held in m_settings and previews them live. Picking a grid kind
 * rebuilds the sample table and the element list from that kind's pattern; picking an element
 * loads its setting into the controls while m_loading is set; any later control change goes
 * through apply into m_settings, repaints the sample and refreshes the application's windows.
 * Every slot runs inside guarded, so an exception becomes an error box instead of leaving the
 * slot. OK calls m_settings.Accept, and done calls Undo for every other way of closing.
 */
#include "fmcolorsettings.h"

#include "colorbutton.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmlib/colorgridutils.h>
#include <velmlib/fieldutils.h>
#include <velmlib/lxfields.h>
#include <velmlib/velmutils.h>
#include <velmtypelib/ivelmapplication.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfmColorSettings::TfmColorSettings(IVelmApplication *application, QWidget *parent)
    : QDialog(parent)
    , m_application(application)
    , m_grids(new QComboBox(this))
    , m_elements(new QListWidget(this))
    , m_fg(new TColorButton(this))
    , m_bg(new TColorButton(this))
    , m_fontStyle(new QCheckBox(LxTr("Установить атрибуты текста"), this))
    , m_styles(new QGroupBox(this))
    , m_bold(new QCheckBox(LxTr("Утолщённый"), this))
    , m_italic(new QCheckBox(LxTr("Наклонный"), this))
    , m_underline(new QCheckBox(LxTr("Подчёркнутый"), this))
    , m_sample(new QTableWidget(this))
{
    // This is the default error sink. Every use reads the member at call time, so a test can
    // replace ShowError after construction.
    ShowError = [](const QString &message) { MsgError(message); };
    setWindowTitle(LxTr("Настройки цветов"));
    resize(680, 480);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(LxTr("Тип таблицы:"), this));
    left->addWidget(m_grids);
    left->addWidget(new QLabel(LxTr("Элемент:"), this));
    left->addWidget(m_elements);
    top->addLayout(left, 1);
    auto *right = new QFormLayout;
    right->addRow(LxTr("Текст:"), m_fg);
    right->addRow(LxTr("Фон:"), m_bg);
    right->addRow(m_fontStyle);
    auto *styles = new QVBoxLayout(m_styles);
    for (QCheckBox *box : {m_bold, m_italic, m_underline})
        styles->addWidget(box);
    right->addRow(m_styles);
    top->addLayout(right, 1);
    layout->addLayout(top);
    layout->addWidget(m_sample, 1);
    m_sample->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sample->verticalHeader()->hide();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(LxTr("Отмена"));
    QPushButton *defaults = buttons->addButton(LxTr("По умолчанию"), QDialogButtonBox::ResetRole);
    layout->addWidget(buttons);

    // If Accept throws, guarded shows the error and accept() is skipped, so the dialog stays open
    // with the current edits.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        guarded([this] {
            m_settings.Accept(m_application);
            accept();
        });
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Defaults gets the index of the selected grid kind. showElement then reloads the controls
    // from the reset values, and refreshScreen repaints the open windows.
    connect(defaults, &QPushButton::clicked, this, [this] {
        guarded([this] {
            m_settings.Defaults(m_grids->currentIndex());
            showElement();
            refreshScreen();
        });
    });
    connect(m_grids, &QComboBox::currentIndexChanged, this, [this] {
        guarded([this] { gridChanged(); });
    });
    connect(m_elements, &QListWidget::currentRowChanged, this, [this] {
        guarded([this] { showElement(); });
    });
    // SetValue in showElement does not emit ValueChanged, so only a pick made in the button's menu
    // reaches apply.
    connect(m_fg, &TColorButton::ValueChanged, this, [this] { guarded([this] { apply(); }); });
    connect(m_bg, &TColorButton::ValueChanged, this, [this] { guarded([this] { apply(); }); });
    // toggled also fires for the setChecked calls in showElement; apply ignores those through
    // m_loading.
    for (QCheckBox *box : {m_fontStyle, m_bold, m_italic, m_underline})
        connect(box, &QCheckBox::toggled, this, [this] { guarded([this] { apply(); }); });

    m_grids->addItems(m_settings.GridKinds());
    // With no grid kinds nothing is loaded, and gridChanged, showElement and apply all return
    // early on index -1.
    if (m_grids->count() > 0) {
        // setCurrentIndex emits nothing when the index is already 0, so gridChanged is called
        // directly; if the signal already ran it, this second run only rebuilds the same sample.
        m_grids->setCurrentIndex(0);
        guarded([this] { gridChanged(); });
    }
}

template<typename F>
void TfmColorSettings::guarded(F step)
{
    try {
        step();
    } catch (const std::exception &e) {
        // A throw inside showElement would otherwise leave m_loading true, and apply would then
        // ignore every later change.
        m_loading = false;
        ShowError(ErrorMessage(e));
    }
}

void TfmColorSettings::gridChanged()
{
    const int grid = m_grids->currentIndex();
    if (grid < 0)
        return;
    // The sample rows of the grid kind.
    m_sample->clear();
    // The pattern is a data packet. The children of METADATA/FIELDS name the columns through
    // attrname, and each child of ROWDATA is a row whose attribute of that name is the cell text.
    // Example: a field with attrname "NAME" and a row with NAME="x" give a cell showing x.
    const QDomElement packet = m_settings.Pattern(grid);
    QStringList fields;
    for (QDomElement field = packet.firstChildElement(QStringLiteral("METADATA"))
                                     .firstChildElement(QStringLiteral("FIELDS"))
                                     .firstChildElement();
         !field.isNull();
         field = field.nextSiblingElement())
        fields << field.attribute(QStringLiteral("attrname"));
    QList<QDomElement> rows;
    for (QDomElement row = packet.firstChildElement(QStringLiteral("ROWDATA")).firstChildElement();
         !row.isNull();
         row = row.nextSiblingElement())
        rows << row;
    m_sample->setColumnCount(int(fields.size()));
    m_sample->setRowCount(int(rows.size()));
    QStringList captions;
    for (const QString &field : fields) {
        // The caption is the translated grid caption when the field repository is loaded and knows
        // the name; otherwise it is the raw attribute name.
        const TLxField *known = FieldsRepLoaded() ? FieldsRep().FN(field) : nullptr;
        captions << (known ? LxTr(known->GetGridCaption()) : field);
    }
    m_sample->setHorizontalHeaderLabels(captions);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < fields.size(); ++c) {
            auto *item = new QTableWidgetItem(rows[r].attribute(fields[c]));
            // The field name is kept on the item because paintSample looks up each cell's colours
            // by it.
            item->setData(Qt::UserRole, fields[c]);
            m_sample->setItem(r, c, item);
        }
    m_sample->resizeColumnsToContents();
    // Signals are blocked so that clearing and refilling the list does not call showElement
    // against a half-built list.
    m_elements->blockSignals(true);
    m_elements->clear();
    m_elements->addItems(m_settings.Elements(grid));
    m_elements->blockSignals(false);
    // setCurrentRow emits currentRowChanged, which runs showElement; the explicit call below
    // covers the case where no signal was emitted. With an empty list, showElement returns early
    // and the controls keep their previous values.
    if (m_elements->count() > 0)
        m_elements->setCurrentRow(0);
    showElement();
}

void TfmColorSettings::showElement()
{
    const int grid = m_grids->currentIndex();
    const int element = m_elements->currentRow();
    if (grid < 0 || element < 0)
        return;
    // The setChecked calls below emit toggled. m_loading makes apply return, so loading an element
    // never writes back into m_settings or refreshes the screen.
    m_loading = true;
    const TUserColorSettings::Setting setting = m_settings.Shown(grid, element);
    m_fontStyle->setEnabled(setting.fontStyleAllowed);
    m_bg->SetValue(setting.background);
    m_fg->SetValue(setting.foreground);
    m_fontStyle->setChecked(setting.hasFontStyle);
    // fontStyle is a bit set; each box is checked when its flag bit is set.
    m_bold->setChecked(setting.fontStyle & fsBold);
    m_italic->setChecked(setting.fontStyle & fsItalic);
    m_underline->setChecked(setting.fontStyle & fsUnderline);
    // The style boxes can be used only when the element carries its own font style.
    m_styles->setEnabled(setting.hasFontStyle);
    paintSample();
    m_loading = false;
}

void TfmColorSettings::apply()
{
    if (m_loading)
        return;
    const int grid = m_grids->currentIndex();
    const int element = m_elements->currentRow();
    if (grid < 0 || element < 0)
        return;
    TUserColorSettings::Setting setting;
    setting.background = m_bg->Value();
    setting.foreground = m_fg->Value();
    // The style bits below are read from the boxes even when hasFontStyle is off.
    setting.hasFontStyle = m_fontStyle->isChecked();
    // Example: bold and underline checked give fsBold | fsUnderline; with no box checked the value
    // is 0.
    setting.fontStyle = (m_bold->isChecked() ? fsBold : 0) | (m_italic->isChecked() ? fsItalic : 0)
                        | (m_underline->isChecked() ? fsUnderline : 0);
    m_styles->setEnabled(setting.hasFontStyle);
    m_settings.Apply(grid, element, setting);
    paintSample();
    refreshScreen();
}

void TfmColorSettings::paintSample()
{
    // GridKey turns the combo index into the grid-kind key that is passed to GetColorSettings.
    const QString kind = m_settings.GridKey(m_grids->currentIndex());
    for (int r = 0; r < m_sample->rowCount(); ++r)
        for (int c = 0; c < m_sample->columnCount(); ++c) {
            QTableWidgetItem *item = m_sample->item(r, c);
            // Each cell starts from the table's own font and its palette Base and Text colours.
            // These go through GetColorSettings for the grid kind's "Default" element and then
            // through the call for the cell's own field, which receives the values the first call
            // left.
            QFont font = m_sample->font();
            QColor background = m_sample->palette().color(QPalette::Base);
            QColor foreground = m_sample->palette().color(QPalette::Text);
            GetColorSettings(kind, QStringLiteral("Default"), font, background, foreground);
            GetColorSettings(
                    kind, item->data(Qt::UserRole).toString(), font, background, foreground);
            item->setFont(font);
            item->setBackground(background);
            item->setForeground(foreground);
        }
}

void TfmColorSettings::refreshScreen()
{
    // m_application may be null; then only ColorSettingsChanged runs.
    ColorSettingsChanged();
    if (m_application)
        m_application->ScreenRefresh();
}

void TfmColorSettings::done(int result)
{
    // Cancel, Escape and closing the window all reach done with a result other than Accepted. Each
    // of them calls Undo and repaints the windows that already showed the changes.
    if (result != QDialog::Accepted) {
        m_settings.Undo();
        refreshScreen();
    }
    QDialog::done(result);
}
