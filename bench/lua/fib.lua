-- fib(30) by recursive calls; prints the seconds of the call alone.
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
local start = os.clock()
local r = fib(30)
print(string.format("%.6f %d", os.clock() - start, r))
