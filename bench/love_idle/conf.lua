-- The idle window of bench_idle_room: 320x240, vsync as LÖVE sets it.
function love.conf(t)
  t.window.width = 320
  t.window.height = 240
  t.modules.joystick = false
  t.modules.physics = false
  t.modules.audio = false
  t.modules.sound = false
end
