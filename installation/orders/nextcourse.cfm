{ Перевод на следующий курс: a student studying on the order's date and below the last course
  of his speciality moves one course up. }
uses 'orderlib.pas';

begin
  PrepareDates;
  RequireState(ValueAt('HS_STATUS', 'STATUSID') + ' = 1', 'Не обучаются');
  RequireState(ValueAt('HS_COURSE', 'COURSE') + ' < coalesce((select SP.COURSES ' +
    'from GUIDE_SPECIALITY SP where SP.SPECIALITYID = S.SPECIALITYID), 6)',
    'Уже на последнем курсе');
  WriteHistory('HS_COURSE', 'COURSE', ValueAt('HS_COURSE', 'COURSE') + ' + 1', '');
  WriteMovement(3);
  LogStudents('переведён на следующий курс с ' + DateText);
end.
