#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QTableView;
class QToolButton;
class TDossier;
class TDossierHistory;
class THistoryDelegate;
class THistoryModel;
class TLxField;

// The history pop-up of a card field with a dated history.
class TfmHistory : public QDialog
{
    Q_OBJECT

public:
    // Shows the field's history for the card's student (or the rows the selected students
    // share, in multiple mode) modally, placed at the control; what it saves goes into the
    // card's transaction. True when it was closed by Save.
    static bool Open(TDossier &card, const TLxField &field, bool historyReadOnly, QWidget *control);

    // The window over a prepared history; Open makes both.
    explicit TfmHistory(TDossierHistory &history, QWidget *parent = nullptr);
    ~TfmHistory() override;

    TDossierHistory &History() const { return m_history; }
    QTableView *Grid() const { return m_grid; }
    QAction *DeleteAction() const { return m_delete; }
    QAction *SaveAction() const { return m_save; }
    QAction *CancelAction() const { return m_cancel; }
    // Moves the window to the control (below it, right-aligned, as the placement rules say).
    void PlaceAt(QWidget *control);

    // Writes the history into the card's transaction and closes the window; on a failure the
    // window stays open with its rows and the error is shown.
    void SaveChanges();
    // Starts a new row at the end of the grid and edits its date.
    void AppendRow();
    void DeleteRow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void updateActions();
    void showError(const QString &message);
    void loadSettings();
    void saveSettings();

    TDossierHistory &m_history;
    THistoryModel *m_model;
    THistoryDelegate *m_delegate;
    QLabel *m_caption;
    QTableView *m_grid;
    QAction *m_delete;
    QAction *m_save;
    QAction *m_cancel;
};
