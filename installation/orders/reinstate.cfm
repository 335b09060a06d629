{ Восстановление: an expelled student studies again, on the course the order gives. }
uses 'orderlib.pas';

begin
  PrepareDates;
  RequireState(ValueAt('HS_STATUS', 'STATUSID') + ' = 4', 'Не отчислены');
  RequireState('cast(:COURSE as smallint) between 1 and coalesce((select SP.COURSES ' +
    'from GUIDE_SPECIALITY SP where SP.SPECIALITYID = S.SPECIALITYID), 6)',
    'Нет курса ' + VarToStr(Params['COURSE']) + ' по специальности');
  WriteHistory('HS_STATUS', 'STATUSID', '1', '');
  WriteHistory('HS_COURSE', 'COURSE', 'cast(:COURSE as smallint)',
    'cast(:COURSE as smallint) is distinct from ' + ValueAt('HS_COURSE', 'COURSE'));
  WriteMovement(9);
  LogStudents('восстановлен на ' + VarToStr(Params['COURSE']) + ' курс с ' + DateText);
end.
