-- An empty room's frame: the room's colour and nothing else, every frame,
-- paced at 60 frames a second as the runner's room speed paces it (a window
-- without vsync would otherwise draw as fast as the loop turns).
local frame = 1 / 60
local nextFrame = love.timer.getTime()

function love.update()
  nextFrame = nextFrame + frame
  local now = love.timer.getTime()
  if nextFrame > now then
    love.timer.sleep(nextFrame - now)
  else
    nextFrame = now
  end
end

function love.draw()
  love.graphics.clear(0.125, 0.25, 0.5)
end
