{ Отчисление: a student studying or on leave on the order's date is expelled. }
uses 'orderlib.pas';

begin
  PrepareDates;
  RequireState(ValueAt('HS_STATUS', 'STATUSID') + ' in (1, 2, 3)', 'Не обучаются');
  WriteHistory('HS_STATUS', 'STATUSID', '4', '');
  WriteMovement(10);
  LogStudents('отчислен с ' + DateText);
end.
