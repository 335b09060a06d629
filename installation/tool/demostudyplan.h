#pragma once

#include <QList>
#include <QString>

namespace fb {
class Transaction;
} // namespace fb

// The curricula of the demo: one for every semester of every speciality in the previous, the
// current and the next academic year, with the disciplines a medical university teaches, their
// hours, practice lines with their hours, weeks and post, and electives. Клиническая психология
// is marked on the 12-point scale; Фармация also has its extramural stream 2. Every curriculum
// is confirmed, except the next year's of Медицинская кибернетика and Клиническая психология.
//
// Lines() is the one table of what a speciality's semester teaches: the demo record cards take
// their lines from it too, so that every line of a card is a line of its curriculum.
namespace DemoStudyPlan {

struct Line
{
    QString discipline;
    QString type; // "Н", "Е" elective, "П" practice
    QString form; // "э", "з", "ди", "г"
    int theoretical = 0;
    int practical = 0;
    int laboratorial = 0;
    int seminar = 0;
    int self = 0;
    // Practice lines only.
    int practiceHours = 0;
    int practiceWeeks = 0;
    QString post;

    int allHours() const { return theoretical + practical + laboratorial + seminar + self; }
};

// The lines of a speciality's (GUIDE_SPECIALITY of the reference data) semester of study, 1 to
// 12, in their order; none for a semester the speciality does not have.
QList<Line> Lines(int specialityId, int semester);
// The number of semesters of a speciality (two a course).
int Semesters(int specialityId);
// The speciality's curricula are on the 12-point scale.
bool TwelvePoint(int specialityId);

// Whether the database has the curricula's tables (older scripts made none).
bool available(fb::Transaction &transaction);
// Writes the curricula of the three years around the academic year (by its autumn), adding
// the disciplines the guide lacks.
void make(fb::Transaction &transaction, int year);

} // namespace DemoStudyPlan
