#pragma once

#include <QDomDocument>
#include <QSet>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>

// The rights tree of one user or group: the Tree of rights.cml with a check box per right,
// filled from the stored rights text, and the collector that makes the text again.
//
// A user's right is not set (partially checked), granted or denied and cycles in that order; a
// group's is granted or not. The collector writes one line per right of the tree whose ID the
// Actions of rights.cml define, in tree order; IDs of the stored text that Actions does not
// define (UnknownIds) are not written again, since one such line stops the evaluation of
// every member's rights.
class TRightsModel : public QStandardItemModel
{
    Q_OBJECT

public:
    explicit TRightsModel(QObject *parent = nullptr);

    // Loads the installation's rights.cml (OptionsPath); raises LxError naming the file (and
    // the line and column of broken XML).
    void LoadDefinition();
    // Uses a document already loaded (tests).
    void SetDefinition(const QDomDocument &document);

    // Fills the tree from the stored text.
    void Load(const QString &rightsText, bool user);
    // The text of the tree's states.
    QString Collect() const;

    bool User() const { return m_user; }
    // IDs of the loaded text that rights.cml does not define, in the text's order.
    const QStringList &UnknownIds() const { return m_unknownIds; }
    // The check state of the right with this ID (Qt::Unchecked when the tree lacks it).
    Qt::CheckState State(const QString &id) const;
    QStandardItem *ItemOf(const QString &id) const;

private:
    // A folder shows its rights' state (mixed when they differ); checking or clearing a
    // folder sets every right in it.
    void itemChanged(QStandardItem *item);
    void updateFolders(QStandardItem *parent);

    QDomDocument m_definition;
    bool m_updating = false;
    QSet<QString> m_knownIds;
    QStringList m_unknownIds;
    bool m_user = false;
};
