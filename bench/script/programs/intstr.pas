{ Converts numbers to text and back: every conversion is a call of a host function. }
var i, total: Integer;
begin
  total := 0;
  for i := 1 to 1000000 do
    total := total + Length(IntToStr(i)) + StrToInt(IntToStr(i mod 1000));
  WriteLn(total);
end.
