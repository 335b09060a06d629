#pragma once

#include <QString>

namespace fb {
class Database;
} // namespace fb

// The ranking protocols of the demo, made by the installation's protocol.pass on the module
// sheets already in the database (the credit cohort): for the discipline with the most scored
// students, a relative protocol of its largest speciality, confirmed, with a dependent one dated
// after the last retake; for the next discipline an unconfirmed absolute protocol of a faculty.
// Nothing is made when the database has no scores.
namespace DemoProtocols {

bool available(fb::Database &database);
void make(fb::Database &database, const QString &scriptFile);
// protocol.pass of the installation's options.
QString defaultScript();

} // namespace DemoProtocols
