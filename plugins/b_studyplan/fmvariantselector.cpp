/*
 * Shows the variant selector's discipline and year, its variant tree and its commands, and sends
 * every command through run so that an exception becomes a logged message and the window's state
 * is refreshed afterwards. The constructor opens the selector before filling the boxes, because
 * the lists, keys and year lock come from it. Each action's enable test reads the selector's
 * current state, and refresh re-evaluates these tests after each command and each change of
 * current variant or of the changed flag. Accepting needs Choose to succeed. Cancelling and the
 * close button both need CloseQuestion to agree, and both save the settings.
 */
#include "fmvariantselector.h"

#include "frvariant.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmfb/dataset.h>
#include <velmfb/datasettreemodel.h>
#include <velmlib/windowactions.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

TfmVariantSelector::TfmVariantSelector(const TStudyplanParams &params,
                                       TVariantEntries *entries,
                                       QWidget *parent)
    : QDialog(parent)
    , m_selector(params, entries)
{
    setObjectName(QStringLiteral("fmVariantSelector"));
    setWindowTitle(LxTr("Выбор/редактор варианта"));
    // Default message hooks; a caller can replace ShowError before the dialog is used, and the
    // actions reach it only through this object.
    ShowError = [](const QString &message) { MsgErrorAnywhere(message); };
    m_selector.Ask = [](const QString &text) { return MsgConfirmation(text, true); };
    m_selector.Confirm = [](const QString &text) { return MsgConfirmation(text); };
    m_selector.Inform = [](const QString &text, bool error) {
        error ? MsgErrorAnywhere(text) : MsgInformationAnywhere(text);
    };

    m_actions = new TWindowActions(this);
    m_actions->HasRight = [](const QString &name) { return DM && DM->HasRight(name); };
    m_actions->ShowError = [this](const QString &message) {
        if (ShowError)
            ShowError(message);
    };
    // The enable tests capture the selector by reference and are evaluated again on every Update,
    // so they always see its current state.
    TVariantSelector &s = m_selector;
    const auto current = [&s] { return s.CurrentVariant() != 0; };
    m_actions->Add({
            {"actVariantAdd",
             LxTrNoop("Добавить вариант"),
             QKeySequence(Qt::Key_Insert),
             [this] { run([this] { m_selector.Add(); }); },
             [&s] { return s.CanEdit() && s.DisciplineId() > 0 && s.EduYear() > 0; },
             false,
             false},
            {"actVariantEdit",
             LxTrNoop("Редактировать"),
             QKeySequence(Qt::Key_F2),
             [this] { run([this] { m_selector.Edit(); }); },
             [&s, current] { return s.CanEdit() && current(); },
             false,
             false},
            {"actVariantModify",
             LxTrNoop("Модифицировать начиная с выбранного года."),
             {},
             [this] { run([this] { m_selector.ModifyFromYear(); }); },
             [&s] { return s.CanModify(); },
             false,
             false},
            {"actVariantCopy",
             LxTrNoop("Создать вариант на основании текущего"),
             {},
             [this] { run([this] { m_selector.CopyCurrent(); }); },
             [&s, current] { return s.CanEdit() && current(); },
             false,
             false},
            {"actVariantDel",
             LxTrNoop("Удалить вариант"),
             QKeySequence(Qt::CTRL | Qt::Key_Delete),
             [this] { run([this] { m_selector.Delete(); }); },
             [&s, current] { return s.CanEdit() && current(); },
             false,
             false},
            {"actCommit",
             LxTrNoop("Подтвердить изменения"),
             QKeySequence(Qt::CTRL | Qt::Key_S),
             [this] { run([this] { m_selector.Commit(); }); },
             [&s] { return s.Changed(); },
             false,
             false},
            {"actRolback",
             LxTrNoop("Отменить изменения"),
             {},
             [this] { run([this] { m_selector.Rollback(); }); },
             [&s] { return s.Changed(); },
             false,
             false},
            {"actOK", LxTrNoop("Выбрать"), {}, [this] { accept(); }, current, false, false},
    });

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    // The tool bar has every command except actOK, which is reached through "Выбрать", Enter or a
    // double click.
    for (const char *name : {"actVariantAdd",
                             "actVariantEdit",
                             "actVariantModify",
                             "actVariantCopy",
                             "actVariantDel",
                             "actCommit",
                             "actRolback"})
        bar->addAction(m_actions->Action(QString::fromLatin1(name)));
    layout->addWidget(bar);
    auto *form = new QFormLayout;
    m_discipline = new QComboBox(this);
    m_discipline->setObjectName(QStringLiteral("cbDiscipline"));
    m_year = new QComboBox(this);
    m_year->setObjectName(QStringLiteral("cbEduYear"));
    form->addRow(LxTr("Дисциплина:"), m_discipline);
    form->addRow(LxTr("Учебный год:"), m_year);
    layout->addLayout(form);
    m_frame = new TfrVariant(this);
    // The tree's pop-up menu has only the commands on single variants; commit and rollback stay on
    // the tool bar.
    for (const char *name :
         {"actVariantAdd", "actVariantEdit", "actVariantModify", "actVariantCopy", "actVariantDel"})
        m_frame->Tree()->addAction(m_actions->Action(QString::fromLatin1(name)));
    layout->addWidget(m_frame, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_choose = new QPushButton(LxTr("Выбрать"), this);
    auto *cancel = new QPushButton(LxTr("Отмена"), this);
    buttons->addWidget(m_choose);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(m_choose, &QPushButton::clicked, this, &TfmVariantSelector::accept);
    connect(cancel, &QPushButton::clicked, this, &TfmVariantSelector::reject);
    // When only maintaining variants there is nothing to choose, so neither button is shown, and
    // accept below also does nothing.
    if (params.EditOnly) {
        m_choose->hide();
        cancel->hide();
    }

    // The selector must be open before the frame is attached to its variants and before its
    // discipline and year lists are read.
    m_selector.Open();
    m_frame->Attach(&m_selector.Variants());
    // The boxes are filled before their handlers are connected, so setting the current items here
    // does not call SetDisciplineId or SetEduYear.
    m_filling = true;
    for (const TVariantSelector::GuideItem &item : m_selector.Disciplines())
        m_discipline->addItem(item.name, item.key);
    for (const TVariantSelector::GuideItem &item : m_selector.Years())
        m_year->addItem(item.name, item.key);
    // If the selector's key is not in the list, findData returns -1 and the box shows no item.
    m_discipline->setCurrentIndex(m_discipline->findData(m_selector.DisciplineId()));
    m_year->setCurrentIndex(m_year->findData(m_selector.EduYear()));
    m_year->setEnabled(!m_selector.YearLocked());
    m_filling = false;
    m_frame->Model()->rebuild();
    // A change by the user reloads the selector for the new discipline or year; a failure is shown
    // by run and the box keeps the chosen item.
    connect(m_discipline, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            run([this] { m_selector.SetDisciplineId(m_discipline->currentData().toInt()); });
    });
    connect(m_year, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            run([this] { m_selector.SetEduYear(m_year->currentData().toInt()); });
    });
    connect(m_frame, &TfrVariant::CurrentChanged, this, &TfmVariantSelector::refresh);
    connect(&m_selector, &TVariantSelector::ChangedChanged, this, &TfmVariantSelector::refresh);
    // A double click or Enter on a variant opens it for editing when only maintaining, and
    // otherwise chooses it, but only if actOK's test (a current variant) allows it.
    connect(m_frame, &TfrVariant::Activated, this, [this] {
        if (m_selector.Params().EditOnly)
            m_actions->Action("actVariantEdit")->trigger();
        else if (m_actions->Action("actOK")->isEnabled())
            accept();
    });
    resize(900, 600);
    refresh();
}

TfmVariantSelector::~TfmVariantSelector() = default;

void TfmVariantSelector::refresh()
{
    m_actions->Update();
    // "Выбрать" is a plain button, so its state is set here by the same rule as actOK.
    m_choose->setEnabled(m_selector.CurrentVariant() != 0);
}

// refresh runs even after a failed command, because the work may have changed the selector's state
// before it threw.
void TfmVariantSelector::run(const std::function<void()> &work)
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

void TfmVariantSelector::accept()
{
    // Maintaining variants chooses none: Enter does not close the window.
    if (m_selector.Params().EditOnly)
        return;
    bool chosen = false;
    // Choose may refuse or throw; in both cases the dialog stays open with the tree as it is.
    run([&] { chosen = m_selector.Choose(); });
    if (!chosen)
        return;
    m_selector.SaveSettings();
    QDialog::accept();
}

void TfmVariantSelector::reject()
{
    bool closing = false;
    // CloseQuestion decides whether pending changes allow closing, for example by asking to keep
    // or drop them; if it says no or throws, the dialog stays open.
    run([&] { closing = m_selector.CloseQuestion(); });
    if (!closing)
        return;
    m_selector.SaveSettings();
    QDialog::reject();
}

void TfmVariantSelector::closeEvent(QCloseEvent *event)
{
    // The close button is "Отмена": reject asks about the changes.
    event->ignore();
    reject();
}
