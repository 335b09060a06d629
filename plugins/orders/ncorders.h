#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class CoRoZivoza;
class ILxParams;
class IVelmApplication;

namespace fb {
class Transaction;
}

// A row of NCORDERS: an order (ParentId 0) or one of its sections.
struct NCOrderRow
{
    int id = 0;
    int parentId = 0;
    int sortOrder = 0;
    QString name;
    QString fileName;
    QByteArray text;  // RTF
    QByteArray props; // a saved parameter set
    int imageIndex = -1;
    QString userName;

    bool IsOrder() const { return parentId == 0; }
};

// An "Order" element of the template list: a group (no template) or an order type.
struct OrderTemplateNode
{
    QString caption;
    int imageIndex = -1; // -1: no icon
    QString templateFile;
    QList<OrderTemplateNode> children;
};

// The text of an order: its sections' texts (RTF, in their order; empty ones left out) joined
// into one document.
QByteArray JoinOrderText(const QList<QByteArray> &sectionTexts);

enum class SectionPlace { Before, After, Child };

// The unconfirmed orders of the user (all of them for SYSDBA) and the commands on them, in the
// window's own transaction: every command is made final at once (commit retaining); one that
// fails half-way leaves the database and the rows as they were. Commands check the user's
// right "NCOrdersEdit" where they run.
class TNCOrders
{
public:
    explicit TNCOrders(IVelmApplication *application);
    ~TNCOrders();
    TNCOrders(const TNCOrders &) = delete;
    TNCOrders &operator=(const TNCOrders &) = delete;

    // Templates.xml: "Order" elements to any depth. A broken or missing file raises LxError
    // with its name and line.
    void LoadTemplates(const QString &fileName);
    const QList<OrderTemplateNode> &Templates() const { return m_templates; }
    // The sections a new order starts with: the list's first node, the one before its last and
    // its last (the head, then the closing ones).
    QList<const OrderTemplateNode *> StandardSections() const;

    void Open();
    fb::Transaction &Transaction() const { return *m_tran; }
    const QList<NCOrderRow> &Rows() const { return m_rows; }
    QList<NCOrderRow> Orders() const;
    QList<NCOrderRow> Sections(int orderId) const;
    const NCOrderRow *Row(int id) const;
    bool CanEdit() const;

    QString NextOrderName() const;
    // A new order with the standard sections; stops adding them at the first not completed.
    // Returns the order's key.
    int NewOrder();
    // A section from a template, placed as the order's last (Child, target the order) or next
    // to the target section. False when the template run is not completed.
    bool AddSection(const OrderTemplateNode &tmpl,
                    int targetId,
                    SectionPlace place,
                    int *newId = nullptr);
    // Whether a dragged section may go next to the target: another section of its order.
    bool CanMoveTo(int sectionId, int targetId) const;
    void MoveSectionTo(int sectionId, int targetId, bool after);
    void MoveSection(int sectionId, bool up);
    // An order (after Confirm says yes) with its sections and students, or one section.
    // False when the user declines.
    bool Delete(int id);
    void Rename(int orderId, const QString &name);
    // A section's text, or the texts of an order's sections joined in their order.
    QByteArray Text(int id) const;
    void SaveText(int sectionId, const QByteArray &rtf);

    // Where the commands ask and report; tests and the bench replace them.
    std::function<bool(const QString &question)> Confirm;
    // A template's progress; true stops it.
    std::function<bool(int position, int max)> Progress;
    std::function<void()> ProgressDone;
    // Whether a template asks its questions; with false the values set by PrepareEngine (or
    // the defaults) are taken.
    bool WithDialog = true;
    std::function<void(CoRoZivoza &engine)> PrepareEngine;
    // The directory of the templates; empty: the installation's OrdersPath.
    QString OrdersPath;

private:
    const NCOrderRow &row(int id, bool order) const;
    NCOrderRow *find(int id);
    bool runTemplate(int orderId,
                     const QString &caption,
                     const QString &file,
                     ILxParams &sectionParams,
                     QByteArray &rtf);
    void renumber(int orderId, QList<int> sectionIds);
    void sortRows();
    int newKey();
    void commit();

    IVelmApplication *m_application;
    std::unique_ptr<fb::Transaction> m_tran;
    QList<NCOrderRow> m_rows;
    QList<OrderTemplateNode> m_templates;
};
