-- A 20,000,000-iteration counting loop; prints the seconds of the loop alone.
local start = os.clock()
local i = 0
while i < 20000000 do i = i + 1 end
print(string.format("%.6f %d", os.clock() - start, i))
