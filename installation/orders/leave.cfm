{ Академический отпуск: a student studying on the order's date goes on leave. }
uses 'orderlib.pas';

begin
  PrepareDates;
  RequireState(ValueAt('HS_STATUS', 'STATUSID') + ' = 1', 'Не обучаются');
  WriteHistory('HS_STATUS', 'STATUSID', '2', '');
  WriteMovement(7);
  LogStudents('академический отпуск с ' + DateText);
end.
