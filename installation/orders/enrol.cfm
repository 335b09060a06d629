{ Зачисление: an applicant becomes a student of the course the order gives. }
uses 'orderlib.pas';

begin
  PrepareDates;
  RequireState(ValueAt('HS_STATUS', 'STATUSID') + ' = 6', 'Не являются абитуриентами');
  WriteHistory('HS_STATUS', 'STATUSID', '1', '');
  WriteHistory('HS_COURSE', 'COURSE', 'cast(:COURSE as smallint)',
    'cast(:COURSE as smallint) is distinct from ' + ValueAt('HS_COURSE', 'COURSE'));
  Utils.ExecSQL('update STUDENTS S set ADMISSIONDATE = cast(:BEGINDATE as date), ' +
    'ADMISSIONORDER = cast(:ORDERNUM as varchar(20)) where S.STUDENTID in ' +
    '(select P.STUDENTID from PARTITIONSTOSTUDENTS P where P.PARTITIONID = :PARTITIONID)');
  if VarToStr(Params['COURSE']) = '1' then
    WriteMovement(1)
  else
    WriteMovement(2);
  LogStudents('зачислен на ' + VarToStr(Params['COURSE']) + ' курс с ' + DateText);
end.
