-- The comparison scene of bench_game_frame: a 1280x720 window, no vsync.
function love.conf(t)
  t.window.width = 1280
  t.window.height = 720
  t.window.vsync = 0
  t.modules.joystick = false
  t.modules.physics = false
end
