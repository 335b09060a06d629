#pragma once

#include "markbook.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QTableView;
class TfrMarkBook_Trad;
class TfrMarkBook_B;
class TVelmorIVelmDataEvents;
class TWindowActions;

// The record card window ("Учебная карточка"): the student's name over four pages (the
// traditional marks, the credit marks, the orders, the note). It follows the register while
// it is visible and asks about unsaved changes when it is closed, when another window of the
// program takes the focus, and before the register moves.
class TfmMarkBook : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfmMarkBook(IVelmApplication *application, QWidget *parent = nullptr);
    ~TfmMarkBook() override;

    TMarkBook &Card() { return *m_card; }
    TWindowActions &Actions() const { return *m_actions; }
    QAction *Action(const QString &name) const;
    TfrMarkBook_Trad *TradPage() const { return m_trad; }
    TfrMarkBook_B *CreditPage() const { return m_credit; }
    QTabWidget *Pages() const { return m_pages; }
    QTableView *OrdersGrid() const { return m_orders; }
    QPlainTextEdit *NoteEdit() const { return m_note; }
    QLabel *TitleLabel() const { return m_title; }

    // Loads the card and shows it in front, restored when minimised.
    void ShowCard();
    void SetOwnerWindow(QWidget *owner) { m_owner = owner; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildActions();
    void refresh();
    void refreshOrders();
    void bringToFront();
    void askOnDeactivation();

    std::unique_ptr<TMarkBook> m_card;
    std::unique_ptr<TVelmorIVelmDataEvents> m_sink;
    TWindowActions *m_actions = nullptr;
    QLabel *m_title = nullptr;
    QTabWidget *m_pages = nullptr;
    TfrMarkBook_Trad *m_trad = nullptr;
    TfrMarkBook_B *m_credit = nullptr;
    QTableView *m_orders = nullptr;
    QPlainTextEdit *m_note = nullptr;
    QPointer<QWidget> m_owner;
    bool m_switching = false;
};
