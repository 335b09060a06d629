{ Выход из академического отпуска: a student on leave on the order's date studies again. }
uses 'orderlib.pas';

begin
  PrepareDates;
  RequireState(ValueAt('HS_STATUS', 'STATUSID') + ' in (2, 3)', 'Не находятся в отпуске');
  WriteHistory('HS_STATUS', 'STATUSID', '1', '');
  WriteMovement(8);
  LogStudents('вышел из академического отпуска с ' + DateText);
end.
