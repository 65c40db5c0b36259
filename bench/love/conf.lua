-- The benchmark scene's window: the desktop game's size, no vsync (frames run as fast as they can be
-- drawn), and only the modules the scene uses.
function love.conf(t)
  t.identity = nil
  t.appendidentity = false
  t.window.title = "Howzat scene (LOVE)"
  t.window.width = 1136
  t.window.height = 640
  t.window.vsync = 0
  t.window.msaa = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
  t.modules.video = false
  t.modules.touch = false
end
