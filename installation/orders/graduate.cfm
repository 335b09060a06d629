{ Окончание обучения: a student studying on the last course of his speciality on the order's
  date graduates. }
uses 'orderlib.pas';

begin
  PrepareDates;
  RequireState(ValueAt('HS_STATUS', 'STATUSID') + ' = 1', 'Не обучаются');
  RequireState(ValueAt('HS_COURSE', 'COURSE') + ' >= coalesce((select SP.COURSES ' +
    'from GUIDE_SPECIALITY SP where SP.SPECIALITYID = S.SPECIALITYID), 6)',
    'Не на последнем курсе');
  WriteHistory('HS_STATUS', 'STATUSID', '5', '');
  Utils.ExecSQL('update STUDENTS S set GRADUATIONDATE = cast(:BEGINDATE as date) ' +
    'where S.STUDENTID in (select P.STUDENTID from PARTITIONSTOSTUDENTS P ' +
    'where P.PARTITIONID = :PARTITIONID)');
  WriteMovement(11);
  LogStudents('окончил обучение ' + DateText);
end.
