/*
 * Dialog for editing one variant within the caller's transaction: header fields at the top, one
 * TfrModule frame per module in a scroll area, and module commands on a toolbar, all working on
 * the m_editor member. Open must follow construction; it fills the fields with m_filling set, so
 * their change handlers don't write back, and then builds the frames. Each user edit and command
 * goes through run, which reports errors and then rebuilds the frames and the action states. The
 * focused module is tracked by id rather than by index, so it survives reordering and rebuilding.
 * OK closes only if m_editor.Ok succeeds; Cancel and the close button call m_editor.Cancel and
 * then close.
 */
#include "fmvarianteditor.h"

#include "frmodule.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmlib/velmutils.h>
#include <velmlib/windowactions.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

TfmVariantEditor::TfmVariantEditor(fb::Transaction &transaction,
                                   const TStudyplanParams &params,
                                   QWidget *parent)
    : QDialog(parent)
    , m_editor(transaction, params)
{
    setObjectName(QStringLiteral("fmVariantEditor"));
    // The message and question hooks are public members; by default they show the standard message
    // boxes.
    ShowError = [](const QString &message) { MsgErrorAnywhere(message); };
    ShowInformation = [](const QString &message) { MsgInformationAnywhere(message); };
    Confirm = [](const QString &text) { return MsgConfirmation(text); };

    m_actions = new TWindowActions(this);
    // Actions are checked against the user's rights through DM; with no DM every right is refused.
    m_actions->HasRight = [](const QString &name) { return DM && DM->HasRight(name); };
    m_actions->ShowError = [this](const QString &message) {
        if (ShowError)
            ShowError(message);
    };
    m_actions->Add({
            {"actModuleAdd",
             LxTrNoop("Добавить модуль"),
             QKeySequence(Qt::Key_Insert),
             [this] {
                 // The new module's id becomes the focus, so buildFrames focuses its frame once it
                 // exists.
                 run([this] {
                     const int index = m_editor.AddModule();
                     m_focusedId = m_editor.ModuleId(index);
                     buildFrames();
                 });
             },
             {},
             false,
             false},
            {"actModuleDelete",
             LxTrNoop("Удалить модуль"),
             QKeySequence(Qt::CTRL | Qt::Key_Delete),
             [this] {
                 // The question comes before run, so declining changes nothing and skips the
                 // refresh.
                 if (!Confirm(LxTr("Вы действительно хотите удалить текущий модуль?")))
                     return;
                 run([this] {
                     m_editor.DeleteModule(focusedIndex());
                     // The focus id is cleared because the module is gone, so buildFrames then
                     // focuses no frame.
                     m_focusedId = 0;
                     buildFrames();
                 });
             },
             [this] { return focusedIndex() >= 0; },
             false,
             false},
            {"actModuleUp",
             LxTrNoop("Переместить модуль вверх"),
             QKeySequence(Qt::CTRL | Qt::Key_Up),
             [this] { run([this] { m_editor.MoveModule(focusedIndex(), false); }); },
             [this] {
                 // Moving up needs MODULENUM 2 or more; module 1 is already first.
                 return focusedIndex() >= 0
                        && m_editor.ModuleValue(focusedIndex(), "MODULENUM").toInt() >= 2;
             },
             false,
             false},
            {"actModuleDown",
             LxTrNoop("Переместить модуль вниз"),
             QKeySequence(Qt::CTRL | Qt::Key_Down),
             [this] { run([this] { m_editor.MoveModule(focusedIndex(), true); }); },
             [this] { return focusedIndex() >= 0; },
             false,
             false},
    });

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_speciality = new QComboBox(this);
    m_stream = new QSpinBox(this);
    // 0 is the empty value: the special text shows a blank, and the handler writes null for it.
    m_stream->setRange(0, 32767);
    m_stream->setSpecialValueText(QStringLiteral(" "));
    m_addInfo = new QComboBox(this);
    m_addInfo->setEditable(true);
    // Typed additional info is limited to 150 characters.
    m_addInfo->lineEdit()->setMaxLength(150);
    m_type = new QComboBox(this);
    form->addRow(LxTr("Специальность:"), m_speciality);
    form->addRow(LxTr("Поток:"), m_stream);
    form->addRow(LxTr("Доп. инфо:"), m_addInfo);
    form->addRow(LxTr("Тип дисциплины:"), m_type);
    layout->addLayout(form);
    auto *years = new QGroupBox(LxTr("Доступен в уч. годах:"), this);
    auto *yearsLayout = new QHBoxLayout(years);
    m_years = new QLabel(years);
    yearsLayout->addWidget(m_years, 1);
    auto *info = new QPushButton(LxTr("Инфо."), years);
    yearsLayout->addWidget(info);
    layout->addWidget(years);
    connect(info, &QPushButton::clicked, this, [this] {
        // Errors from building the report are shown like any other, and run refreshes the frames
        // afterwards.
        run([this] { ShowInformation(m_editor.UsageReport()); });
    });

    auto *bar = new QToolBar(this);
    for (const char *name : {"actModuleAdd", "actModuleDelete", "actModuleUp", "actModuleDown"})
        bar->addAction(m_actions->Action(QString::fromLatin1(name)));
    layout->addWidget(bar);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_box = new QWidget(m_scroll);
    m_boxLayout = new QVBoxLayout(m_box);
    m_boxLayout->setSpacing(2);
    m_boxLayout->addStretch(1);
    m_scroll->setWidget(m_box);
    layout->addWidget(m_scroll, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(LxTr("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(LxTr("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfmVariantEditor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfmVariantEditor::reject);
    layout->addWidget(buttons);

    // Both lookup lists are loaded once, in the caller's transaction, which is started first if
    // needed.
    fb::Query specialities(transaction,
                           QStringLiteral("select SPECIALITYID, SPECIALITY from "
                                          "GUIDE_SPECIALITY where USE = 1 order by SPECIALITY"));
    transaction.ensureStarted();
    specialities.execute();
    // The empty first item has null data and means no speciality; Open selects it when
    // SPECIALITYID is null.
    m_speciality->addItem(QString());
    while (specialities.next())
        m_speciality->addItem(specialities.value(1).toString(), specialities.value(0));
    fb::Query types(transaction,
                    QStringLiteral("select DISCIPLINETYPE, DISCIPLINETYPENAME from "
                                   "GUIDE_DISCIPLINETYPE order by DISCIPLINETYPE"));
    types.execute();
    // Items read "code - name" with the code as data, and that code is what gets written to
    // DISCIPLINETYPE. There is no empty item, so some type is always selected.
    while (types.next())
        m_type->addItem(types.value(0).toString() + QStringLiteral(" - ")
                                + types.value(1).toString(),
                        types.value(0));

    // These handlers write every change straight to the editor; during Open, m_filling stops them.
    connect(m_speciality, &QComboBox::currentIndexChanged, this, [this] {
        writeValue(QStringLiteral("SPECIALITYID"), m_speciality->currentData());
    });
    connect(m_stream, &QSpinBox::valueChanged, this, [this](int value) {
        writeValue(QStringLiteral("STREAM"), value == 0 ? QVariant() : QVariant(value));
    });
    // Additional info is written when editing ends or an item is picked, not on each keystroke.
    connect(m_addInfo->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        writeValue(QStringLiteral("ADDINFO"), m_addInfo->currentText());
    });
    connect(m_addInfo, &QComboBox::activated, this, [this] {
        writeValue(QStringLiteral("ADDINFO"), m_addInfo->currentText());
    });
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] {
        writeValue(QStringLiteral("DISCIPLINETYPE"), m_type->currentData());
    });
    resize(860, 640);
}

TfmVariantEditor::~TfmVariantEditor() = default;

// Loads the variant and fills the widgets from it; m_filling is held while filling, since each
// setter may emit its change signal. A speciality or type absent from the lists falls back to the
// first item on screen without changing the stored value. A null STREAM becomes 0, which shows as
// blank. After the frames are built, any usage warning from the editor is shown.
void TfmVariantEditor::Open(qint64 variantId)
{
    m_editor.Open(variantId);
    setWindowTitle(m_editor.Caption());
    m_filling = true;
    const QVariant speciality = m_editor.Value("SPECIALITYID");
    m_speciality->setCurrentIndex(
            speciality.isNull() ? 0 : qMax(0, m_speciality->findData(speciality)));
    m_stream->setValue(m_editor.Value("STREAM").toInt());
    m_addInfo->clear();
    m_addInfo->addItems(m_editor.AddInfoValues());
    m_addInfo->setCurrentText(m_editor.Value("ADDINFO").toString());
    m_type->setCurrentIndex(qMax(0, m_type->findData(m_editor.Value("DISCIPLINETYPE"))));
    m_years->setText(m_editor.YearsText());
    m_filling = false;
    buildFrames();
    const QString warning = m_editor.UsageWarning();
    if (!warning.isEmpty() && ShowInformation)
        ShowInformation(warning);
}

// Skipped while Open fills the widgets. Otherwise the value is set through run, so a refused value
// shows an error and the frames are refreshed.
void TfmVariantEditor::writeValue(const QString &column, const QVariant &value)
{
    if (m_filling)
        return;
    run([&] { m_editor.SetValue(column, value); });
}

// Maps the focused id to its current index on every call, so the index stays right after moves.
// Gives -1 when no module has that id, as after a deletion or with id 0.
int TfmVariantEditor::focusedIndex() const
{
    for (int i = 0; i < m_editor.ModuleCount(); ++i)
        if (m_editor.ModuleId(i) == m_focusedId)
            return i;
    return -1;
}

TfrModule *TfmVariantEditor::FocusedFrame() const
{
    for (TfrModule *frame : m_frames)
        if (frame->ModuleId() == m_focusedId)
            return frame;
    return nullptr;
}

void TfmVariantEditor::buildFrames()
{
    // Frames follow the modules in number order; existing ones are kept and moved.
    QList<TfrModule *> frames;
    for (int i = 0; i < m_editor.ModuleCount(); ++i) {
        const qint64 id = m_editor.ModuleId(i);
        TfrModule *frame = nullptr;
        for (TfrModule *f : std::as_const(m_frames))
            if (f->ModuleId() == id)
                frame = f;
        if (!frame) {
            frame = new TfrModule(m_editor, id, m_box);
            frame->ShowError = [this](const QString &message) {
                if (ShowError)
                    ShowError(message);
            };
            connect(frame, &TfrModule::Entered, this, &TfmVariantEditor::focusFrame);
        }
        // Removing and reinserting at i puts the frame in module order, ahead of the trailing
        // stretch.
        m_boxLayout->removeWidget(frame);
        m_boxLayout->insertWidget(i, frame);
        frame->Show();
        frames << frame;
    }
    // deleteLater defers deletion to the event loop, so a frame whose own handler is still running
    // is not destroyed under it.
    for (TfrModule *f : std::as_const(m_frames))
        if (!frames.contains(f))
            f->deleteLater();
    m_frames = frames;
    // Focus is applied again by id; when no frame has that id, nothing is focused and m_focusedId
    // becomes 0.
    focusFrame(FocusedFrame());
}

// Marks one frame as focused, scrolls it into view and updates the module actions, whose enabled
// state depends on the focused index.
void TfmVariantEditor::focusFrame(TfrModule *frame)
{
    m_focusedId = frame ? frame->ModuleId() : 0;
    for (TfrModule *f : std::as_const(m_frames))
        f->SetFocused(f == frame);
    if (frame)
        m_scroll->ensureWidgetVisible(frame);
    m_actions->Update();
}

void TfmVariantEditor::refresh()
{
    buildFrames();
    m_actions->Update();
}

// Errors are logged at info level here. refresh runs after every call, whether it succeeded or
// not, so the frames and actions always match the editor.
void TfmVariantEditor::run(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &error) {
        const QString message = ErrorMessage(error);
        Log(message, elInfo);
        if (ShowError)
            ShowError(message);
    }
    refresh();
}

void TfmVariantEditor::accept()
{
    // kept is set only after Ok returns, so an error leaves the dialog open with the message
    // shown.
    bool kept = false;
    run([&] {
        m_editor.Ok();
        kept = true;
    });
    if (kept)
        QDialog::accept();
}

void TfmVariantEditor::reject()
{
    // An error from Cancel is shown, but the dialog still closes.
    run([this] { m_editor.Cancel(); });
    QDialog::reject();
}

void TfmVariantEditor::closeEvent(QCloseEvent *event)
{
    // The close button is "Отмена": the edit is undone.
    event->ignore();
    // reject hides the dialog itself, so the ignored event still ends with the window closed.
    reject();
}
