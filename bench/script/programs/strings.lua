-- Builds a string of at least 20000 characters, 200 times, as strings.pas does: one piece (the
-- number and a comma) per step, appended to the buffer, whose length is tested every step.
-- A Lua string cannot grow, so its buffer is a table joined at the end (s = s .. piece would
-- copy the whole string at every step).
local total = 0
for i = 1, 200 do
  local buf, n, len = {}, 0, 0
  while len < 20000 do
    local piece = tostring(i) .. ","
    n = n + 1
    buf[n] = piece
    len = len + #piece
  end
  total = total + #table.concat(buf)
end
print(total)
