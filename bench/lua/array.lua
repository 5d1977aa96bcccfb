-- 10,000,000 reads of a 1,024-element array; prints the seconds of the loop alone.
local t = {}
for k = 1, 1024 do t[k] = k - 1 end
local start = os.clock()
local s, i = 0, 0
while i < 10000000 do
  s = s + t[(i & 1023) + 1]
  i = i + 1
end
print(string.format("%.6f %d", os.clock() - start, s))
