-- SpriteScene.lua: the benchmarks' sprite scene, for the game's launch scene
-- (Main.lua) and the frame benchmark (bench/render). A function of N, batched, W,
-- H and the texture: a layer with N sprites of the texture placed by a fixed walk
-- over W x H, in a sprite batch between them when batched, and the step that moves
-- every sprite by its own fixed step with reflection at the edges.
return function(N, batched, W, H, texture)
  local layer = CCLayer:create()
  local parent = layer
  if batched then
    parent = CCSpriteBatchNode:createWithTexture(texture, N)
    layer:addChild(parent)
  end

  local sprites, px, py, vx, vy = {}, {}, {}, {}, {}
  local seed = 12345
  local function rnd(limit)
    seed = (seed * 1103515245 + 12345) % 2147483648
    return seed / 2147483648 * limit
  end
  for i = 1, N do
    local s = CCSprite:createWithTexture(texture)
    px[i], py[i] = rnd(W), rnd(H)
    vx[i], vy[i] = rnd(6) - 3, rnd(6) - 3
    s:setPosition(px[i], py[i])
    parent:addChild(s)
    sprites[i] = s
  end

  local function step()
    for i = 1, N do
      local x, y = px[i] + vx[i], py[i] + vy[i]
      if x < 0 or x > W then vx[i] = -vx[i]; x = px[i] + vx[i] end
      if y < 0 or y > H then vy[i] = -vy[i]; y = py[i] + vy[i] end
      px[i], py[i] = x, y
      sprites[i]:setPosition(x, y)
    end
  end
  return layer, step
end
