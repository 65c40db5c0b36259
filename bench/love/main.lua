-- The play screen of Howzat during the audience poll, built in LOVE from the game's own pictures and
-- font, for the side-by-side benchmark: background, question box and text, four answer boxes with their
-- labels, the bottom panel with four lifeline icons and the prize box, the ladder with fifteen labels,
-- the countdown, four poll bars pumping and banknotes falling. The static layout (positions in the
-- game's 1024 x 768 design space) is scene.lua, written by howzat-bench-scene --export-lua.
--
--   love bench/love ASSET_DIR [FRAMES [SCREENSHOT.png|- [empty|quad]]]
--
-- Frames advance 1/60 s each. After the first frame is presented it prints "first-frame"; at the end
-- one line of figures over the frames after the first, as howzat-bench-scene prints them. With
-- "empty" nothing is drawn (the frame is only cleared and presented): the window system's and GL's cost.
-- With "quad" no scene is loaded and one small picture (a banknote) is drawn: the floor of a program
-- that draws anything textured, the GL's first textured draw included.

local layout = require("scene")

local W, H = 1136, 640
local DESIGN_W, DESIGN_H = 1024, 768
local PLAY_SCALE_X = 0.8           -- the play screen's layer is narrowed on wide screens
local BAR_PAUSE = {0.3, 0.43, 0.57, 0.7}
local SHOWER_SECONDS = 2.5

local assets, frames, screenshot, empty, oneQuad
local images, fonts, nodes = {}, {}, {}
local bars, timerLabel = {}, nil
local noteImage, showers, showerCount = nil, {}, 0
local time, countdown, nextCount = 0, 45, 2

local function readAsset(name)
  local f = assert(io.open(assets .. "/" .. name, "rb"), "cannot read " .. assets .. "/" .. name)
  local bytes = f:read("*a")
  f:close()
  return love.filesystem.newFileData(bytes, name)
end

local function image(name)
  if not images[name] then images[name] = love.graphics.newImage(readAsset(name)) end
  return images[name]
end

local function font(name, size)
  local key = name .. "@" .. size
  if not fonts[key] then fonts[key] = love.graphics.newFont(readAsset(name), size) end
  return fonts[key]
end

-- One bar's scale at time t: empty in 1 s, full in 1 s, then its pause.
local function pump(k, t)
  local period = 2 + BAR_PAUSE[k]
  local p = t % period
  if p < 1 then return 1 - p end
  if p < 2 then return p - 1 end
  return 1
end

local function newShower()
  local ps = love.graphics.newParticleSystem(noteImage, 90)
  ps:setEmitterLifetime(SHOWER_SECONDS)
  ps:setEmissionRate(30)
  ps:setParticleLifetime(3, 5)
  ps:setEmissionArea("uniform", 540 * PLAY_SCALE_X, 10)
  ps:setDirection(math.pi / 2)          -- straight down, give or take 20 degrees
  ps:setSpread(math.rad(40))
  ps:setSpeed(60, 160)
  ps:setLinearAcceleration(0, 90, 0, 90)
  ps:setSizes(44 / noteImage:getWidth(), 40 / noteImage:getWidth())
  ps:setSizeVariation(0.2)
  ps:setRotation(-math.pi, math.pi)
  ps:setSpin(0, 4 * math.pi / 4)
  ps:setColors(1, 1, 1, 1, 1, 1, 1, 0)
  ps:setPosition(DESIGN_W / 2, 0)
  ps:start()
  showers[#showers + 1] = ps
  showerCount = showerCount + 1
end

local function procCpu(path)
  local f = io.open(path, "r")
  if not f then return -1 end
  local text = f:read("*a")
  f:close()
  local rest = text:match("%) (.*)")
  local fields = {}
  for v in rest:gmatch("%S+") do fields[#fields + 1] = v end
  -- rest starts at field 3 (state); utime and stime are fields 14 and 15.
  return (tonumber(fields[12]) + tonumber(fields[13])) / 100
end

local function peakRssMb()
  local f = io.open("/proc/self/status", "r")
  local text = f:read("*a")
  f:close()
  return tonumber(text:match("VmHWM:%s*(%d+)")) / 1024
end

local function setup(args)
  assets = args[1] or "assets"
  frames = tonumber(args[2] or "600")
  screenshot = args[3] ~= "-" and args[3] or nil
  empty = args[4] == "empty"
  oneQuad = args[4] == "quad"
  if oneQuad then
    noteImage = image("ParticleNote20.png")
    return
  end
  for _, n in ipairs(layout) do
    local node = {desc = n}
    if n.kind == "sprite" then
      node.image = image(n.picture)
    else
      node.font = font(n.font, n.size)
    end
    nodes[#nodes + 1] = node
    local bar = n.name:match("^pollBars%[(%d)%]$")
    if bar then bars[tonumber(bar) + 1] = node end
    if n.name == "timerLabel" then
      timerLabel = node
      countdown = tonumber(n.text)
    end
  end
  noteImage = image("ParticleNote20.png")
  newShower()
end

local function update(dt)
  time = time + dt
  if oneQuad then return end
  for k, node in ipairs(bars) do node.scaleX = PLAY_SCALE_X * pump(k, time) end
  if time >= nextCount then
    nextCount = nextCount + 2
    countdown = countdown - 1
    if countdown <= 0 then countdown = 45 end
    timerLabel.text = tostring(countdown)
  end
  -- A new shower every 2.5 s, as each right-answer popup starts one; spent ones are dropped.
  if time >= showerCount * SHOWER_SECONDS then newShower() end
  local alive = {}
  for _, ps in ipairs(showers) do
    ps:update(dt)
    if ps:isActive() or ps:getCount() > 0 then alive[#alive + 1] = ps end
  end
  showers = alive
end

local function draw()
  love.graphics.scale(W / DESIGN_W, H / DESIGN_H)
  if oneQuad then
    love.graphics.draw(noteImage, 500, 380)
    return
  end
  for _, node in ipairs(nodes) do
    local n = node.desc
    love.graphics.setColor(n.r / 255, n.g / 255, n.b / 255, n.alpha)
    if node.image then
      local sx = node.scaleX or n.sx
      love.graphics.draw(node.image, n.x, DESIGN_H - n.y - n.h * n.sy, 0, sx, n.sy)
    else
      love.graphics.setFont(node.font)
      local text = node.text or n.text
      if n.align == "center" then
        love.graphics.printf(text, n.x, DESIGN_H - n.ty, n.w, "center", 0, n.sx, n.sy)
      elseif n.wrap > 0 then
        love.graphics.printf(text, n.tx, DESIGN_H - n.ty, n.wrap, "left", 0, n.sx, n.sy)
      else
        love.graphics.print(text, n.tx, DESIGN_H - n.ty, 0, n.sx, n.sy)
      end
    end
  end
  love.graphics.setColor(1, 1, 1, 1)
  for _, ps in ipairs(showers) do love.graphics.draw(ps) end
end

function love.run()
  setup(love.arg.parseGameArguments(arg))
  local pid = io.open("/proc/self/stat"):read("*l"):match("^(%d+)")
  local mainThread = "/proc/self/task/" .. pid .. "/stat"
  local frame, main0, total0, wall0 = 0, 0, 0, 0
  local drawCalls, quads = 0, 0
  return function()
    love.event.pump()
    for name in love.event.poll() do
      if name == "quit" then return 0 end
    end
    frame = frame + 1
    update(1 / 60)
    love.graphics.origin()
    love.graphics.clear(0, 0, 0, 1)
    if not empty then draw() end
    if screenshot and frame == frames then
      love.graphics.captureScreenshot(function(data)
        local out = assert(io.open(screenshot, "wb"))
        out:write(data:encode("png"):getString())
        out:close()
      end)
    end
    local stats = love.graphics.getStats()
    love.graphics.present()
    if frame == 1 then
      print("first-frame")
      io.stdout:flush()
      main0, total0, wall0 = procCpu(mainThread), procCpu("/proc/self/stat"), love.timer.getTime()
    else
      drawCalls = drawCalls + stats.drawcalls
      local n = 0
      for _, ps in ipairs(showers) do n = n + ps:getCount() end
      quads = quads + n
    end
    if frame >= frames then
      local n = frames - 1
      print(string.format("scene frames=%d main_cpu_ms=%.4f total_cpu_ms=%.4f wall_ms=%.4f draw_calls=%.2f " ..
                          "particles=%.1f peak_rss_mb=%.1f", n, (procCpu(mainThread) - main0) * 1000 / n,
                          (procCpu("/proc/self/stat") - total0) * 1000 / n, (love.timer.getTime() - wall0) * 1000 / n,
                          drawCalls / n, quads / n, peakRssMb()))
      io.stdout:flush()
      return 0
    end
  end
end
