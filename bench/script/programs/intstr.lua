-- Converts numbers to text and back, as intstr.pas does: a host call per conversion there.
local total = 0
for i = 1, 1000000 do
  total = total + #tostring(i) + tonumber(tostring(i % 1000))
end
print(total)
