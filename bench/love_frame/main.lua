-- The scene bench_game_frame measures beside the runner's stage 1: a 640x360
-- canvas scaled 2x into the window, holding a scrolling full-view background,
-- a full-view frame over it, 60 sprites of 32x32, 60 shots of 8x16 and a line
-- of text. Arguments: the warm-up frames, the frames measured and how frames
-- are paced: "free" (LÖVE's own loop, 1 ms of sleep a frame), "unpaced" (no
-- sleep at all) or "paced" (60 frames a second, sleeping to each deadline),
-- and optionally "fullscreen": the window then covers a 1920x1080 desktop and
-- the canvas is scaled to its width (3x).
-- After them one line goes to stdout with the process and main-thread CPU
-- (ms a frame, from /proc), the resident set (peak and median of a sample
-- every 30 frames while measuring, kB), the frames a second and the 90th
-- percentile of the frame times (ms, from frame start to frame start, and
-- from present to present) with the intervals between presents counted in
-- the bins up to 17.5, 20, 25, 33.4 ms and above.
local W, H = 640, 360
local warm, frames, pacing = 120, 600, "free"
local scale = 2
local kFrameSeconds = 1 / 60
local canvas, background, border, atlas, font
local spriteQuads, shotQuad = {}, nil
local sprites, shots = {}, {}
local frame, scroll = 0, 0
local start, rss = nil, {}
local frameStarts, presents = {}, {}
local kBins = {17.5, 20, 25, 33.4}
local pid

local function readFile(path)
  local f = io.open(path, "r")
  if not f then return "" end
  local text = f:read("*a")
  f:close()
  return text
end

-- utime + stime of a /proc stat file, in clock ticks.
local function cpuTicks(path)
  local text = readFile(path)
  local rest = text:match("%)%s+(.*)$") or ""
  local fields = {}
  for w in rest:gmatch("%S+") do fields[#fields + 1] = w end
  -- fields[1] is the state (field 3); utime and stime are fields 14 and 15.
  return (tonumber(fields[12]) or 0) + (tonumber(fields[13]) or 0)
end

local function rssKb()
  return tonumber(readFile("/proc/self/status"):match("VmRSS:%s+(%d+)")) or 0
end

local function sample()
  return {process = cpuTicks("/proc/self/stat"), main = cpuTicks("/proc/self/task/" .. pid .. "/stat")}
end

local function image(w, h, paint)
  local data = love.image.newImageData(w, h)
  data:mapPixel(paint)
  local img = love.graphics.newImage(data)
  img:setFilter("nearest", "nearest")
  return img
end

function love.load(args)
  warm = tonumber(args[1]) or warm
  frames = tonumber(args[2]) or frames
  pacing = args[3] or pacing
  if args[4] == "fullscreen" then
    love.window.setMode(1920, 1080, {fullscreen = true, fullscreentype = "desktop", vsync = 0})
  end
  scale = love.graphics.getWidth() / W
  pid = readFile("/proc/self/stat"):match("^(%d+)")
  love.graphics.setDefaultFilter("nearest", "nearest")
  canvas = love.graphics.newCanvas(W, H)
  background = image(W, H, function(x, y)
    local v = ((x * 7 + y * 13) % 64) / 255
    return 0.05 + v, 0.1 + v, 0.25 + v, 1
  end)
  border = image(W, H, function(x, y)
    if x < 96 or x >= W - 96 or y < 12 then return 0.2, 0.2, 0.3, 1 end
    return 0, 0, 0, 0
  end)
  -- Eight 32x32 sprites and a shot on one 256x64 atlas.
  atlas = image(256, 64, function(x, y)
    if y < 32 then
      local dx, dy = x % 32 - 16, y - 16
      if dx * dx + dy * dy > 220 then return 0, 0, 0, 0 end
      return (x % 32) / 32, y / 32, math.floor(x / 32) / 8, 1
    end
    if x < 8 and y < 48 then return 1, 0.9, 0.3, 1 end
    return 0, 0, 0, 0
  end)
  for i = 0, 7 do spriteQuads[i + 1] = love.graphics.newQuad(i * 32, 0, 32, 32, 256, 64) end
  shotQuad = love.graphics.newQuad(0, 32, 8, 16, 256, 64)
  for i = 1, 60 do
    sprites[i] = {x = (i * 97) % (W - 32), y = (i * 53) % (H - 32), dx = (i % 5) - 2, dy = (i % 3) + 0.5, q = spriteQuads[i % 8 + 1]}
    shots[i] = {x = (i * 41) % (W - 8), y = (i * 29) % H}
  end
  font = love.graphics.newFont(12)
end

function love.update()
  frame = frame + 1
  scroll = (scroll + 1) % H
  for _, s in ipairs(sprites) do
    s.x = (s.x + s.dx) % (W - 32)
    s.y = (s.y + s.dy) % (H - 32)
  end
  for _, s in ipairs(shots) do s.y = (s.y - 6) % H end
  if frame == warm then start = sample() end
  if start then frameStarts[#frameStarts + 1] = love.timer.getTime() end
  if start and (frame - warm) % 30 == 0 then rss[#rss + 1] = rssKb() end
  if frame == warm + frames then
    local stop = sample()
    table.sort(rss)
    local ms = 1000 / 100 / frames  -- clock ticks of 10 ms
    local function intervals(stamps)
      local times = {}
      for i = 2, #stamps do times[#times + 1] = (stamps[i] - stamps[i - 1]) * 1000 end
      table.sort(times)
      return times
    end
    local times, shown = intervals(frameStarts), intervals(presents)
    local bins = {0, 0, 0, 0, 0}
    for _, t in ipairs(shown) do
      local bin = 1
      while kBins[bin] and t > kBins[bin] do bin = bin + 1 end
      bins[bin] = bins[bin] + 1
    end
    local seconds = frameStarts[#frameStarts] - frameStarts[1]
    io.write(string.format("love process_ms=%.3f main_ms=%.3f rss_peak_kb=%d rss_median_kb=%d frames=%d fps=%.2f p90_ms=%.3f " ..
      "present_p90_ms=%.3f presents=%s\n",
      (stop.process - start.process) * ms, (stop.main - start.main) * ms, rss[#rss], rss[math.floor((#rss + 1) / 2)], frames,
      seconds > 0 and (#frameStarts - 1) / seconds or 0, times[math.max(1, math.ceil(#times * 0.9))] or 0,
      shown[math.max(1, math.ceil(#shown * 0.9))] or 0, table.concat(bins, ",")))
    io.flush()
    love.event.quit()
  end
end

function love.draw()
  love.graphics.setCanvas(canvas)
  love.graphics.clear(0, 0, 0, 1)
  love.graphics.draw(background, 0, scroll - H)
  love.graphics.draw(background, 0, scroll)
  for _, s in ipairs(sprites) do love.graphics.draw(atlas, s.q, s.x, s.y) end
  for _, s in ipairs(shots) do love.graphics.draw(atlas, shotQuad, s.x, s.y) end
  love.graphics.draw(border, 0, 0)
  love.graphics.setFont(font)
  love.graphics.print("SCORE 0040610   LIVES 4   FRAME " .. frame, 104, 2)
  love.graphics.setCanvas()
  love.graphics.draw(canvas, 0, 0, 0, scale, scale)
end

-- LÖVE 11's own loop with the wait at the end of a frame chosen by the pacing.
function love.run()
  if love.load then love.load(love.arg.parseGameArguments(arg), arg) end
  love.timer.step()
  local deadline = love.timer.getTime()
  return function()
    love.event.pump()
    for name, a, b, c, d, e, f in love.event.poll() do
      if name == "quit" then
        if not love.quit or not love.quit() then return a or 0 end
      end
      love.handlers[name](a, b, c, d, e, f)
    end
    local dt = love.timer.step()
    if love.update then love.update(dt) end
    if love.graphics and love.graphics.isActive() then
      love.graphics.origin()
      love.graphics.clear(love.graphics.getBackgroundColor())
      if love.draw then love.draw() end
      love.graphics.present()
      -- The presents of the frames measured and of the one before them.
      if frame >= warm - 1 then presents[#presents + 1] = love.timer.getTime() end
    end
    if pacing == "free" then
      love.timer.sleep(0.001)
    elseif pacing == "paced" then
      deadline = deadline + kFrameSeconds
      local now = love.timer.getTime()
      if deadline > now then love.timer.sleep(deadline - now) else deadline = now end
    end
  end
end
