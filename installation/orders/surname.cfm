{ Смена фамилии: the student's name takes the new surname. }
uses 'orderlib.pas';

begin
  PrepareDates;
  if Trim(VarToStr(Params['NEWLASTNAME'])) = '' then
    raise Exception.Create('Не указана новая фамилия');
  RequireState(ValueAt('HS_STATUS', 'STATUSID') + ' in (1, 2, 3)', 'Не обучаются');
  WriteHistory('HS_FIO', 'LASTNAME, FIRSTNAME, MIDDLENAME, FIO',
    'cast(:NEWLASTNAME as varchar(30)), S.FIRSTNAME, S.MIDDLENAME, null', '');
  WriteMovement(12);
  LogStudents('новая фамилия ' + VarToStr(Params['NEWLASTNAME']) + ' с ' + DateText);
end.
