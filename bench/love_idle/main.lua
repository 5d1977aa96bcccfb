-- An empty room's frame: the room's colour and nothing else, every frame.
function love.draw()
  love.graphics.clear(0.125, 0.25, 0.5)
end
