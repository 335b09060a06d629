#pragma once

#include <QString>

namespace fb {
class Database;
} // namespace fb

// A copy of a local database file in the backup folder of the product key (BackupPath),
// keeping the newest BackupCount copies (5 when not set; none at all when 0 or less).
class TDMBackup
{
public:
    // personal: the database is a local file opened without a server.
    TDMBackup(const fb::Database &db, bool personal);

    // Deletes the oldest copies so that one more fits, then copies the file to
    // Velm_YYMMDD_HHNNSS.gdb, never over an existing file. A failure raises.
    void Make();

private:
    const fb::Database &m_db;
    bool m_personal;
};
