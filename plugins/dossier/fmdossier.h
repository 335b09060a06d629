#pragma once

#include "dossier.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QLabel;
class QMenu;
class TBaseField;
class TDossierLayout;
class TFProps;
class TLxFields;
class TVelmorIVelmDataEvents;
class TWindowActions;

// The personal card window: the property tree of the layout file pers.xml over the card
// (TDossier), its tool bar, pop-up menu and status bar. It follows the register while it is
// visible and asks about unsaved changes when it is closed, loses the focus to another window
// of the program, or the register moves.
class TfmDossier : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfmDossier(IVelmApplication *application, QWidget *parent = nullptr);
    ~TfmDossier() override;

    TDossier &Card() { return *m_card; }
    TFProps *Props() const { return m_props; }
    TWindowActions &Actions() const { return *m_actions; }
    QAction *Action(const QString &name) const;

    // Shows the card for the register's current student or selection; activate brings the
    // window to the front (restored when minimised).
    void ShowCard(bool activate);
    // Starts a new student (saving a pending new one first, asking about other changes).
    void NewStudent();
    // The save question on the card's behalf, after ending an active in-place edit.
    bool SaveQuestion(const TDossier::SaveQuestionOptions &options);

    // The window the card stays above (the register that opened it); it does not own the card.
    void SetOwnerWindow(QWidget *owner) { m_owner = owner; }

    // Faults found in the layout file and the field definitions when the window was made.
    QStringList LayoutProblems() const { return m_layoutProblems; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildActions();
    void buildUserInterface();
    void loadLayout();
    void buildTree();
    void fitCaptionColumn();
    void refresh();
    void bringToFront();
    void post();
    void cancel();
    void toggleAlwaysOnTop();
    void openHistory(TBaseField *editor);
    void askOnDeactivation();
    void loadSettings();
    void saveSettings();

    std::unique_ptr<TDossier> m_card;
    std::unique_ptr<TLxFields> m_fields;
    std::unique_ptr<TDossierLayout> m_layout;
    std::unique_ptr<TVelmorIVelmDataEvents> m_sink;
    TWindowActions *m_actions = nullptr;
    TFProps *m_props = nullptr;
    QMenu *m_popup = nullptr;
    QLabel *m_status = nullptr;
    QStringList m_layoutProblems;
    QPointer<QWidget> m_owner;
    bool m_settingsLoaded = false;
    bool m_asking = false;
};
