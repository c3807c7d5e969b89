-- sample_files.lua: files the scripts over the sample game's resources write
-- into their scratch folder `dir` (set by the test), and the sample's images
-- they use. Scripts load it by its path from their own folder.
local sample = {}

-- Writes text to dir/name and gives the path.
function sample.write(name, text)
  local f = assert(io.open(dir .. "/" .. name, "wb"))
  f:write(text)
  f:close()
  return dir .. "/" .. name
end

-- The sample's sheet and ball images, by their full paths.
function sample.images()
  local files = CCFileUtils:sharedFileUtils()
  return files:fullPathForFilename("images/sheet.png"), files:fullPathForFilename("images/ui-ball.png")
end

-- A bitmap font of "a" and "b", the top two 32x32 cells of the sheet, written
-- to dir/name; gives the path.
function sample.font(name, sheet)
  return sample.write(name, table.concat({
    'info face="T" size=32 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 padding=0,0,0,0 spacing=1,1',
    'common lineHeight=32 base=32 scaleW=64 scaleH=64 pages=1 packed=0', 'page id=0 file="' .. sheet .. '"', 'chars count=2',
    'char id=97 x=0 y=0 width=32 height=32 xoffset=0 yoffset=0 xadvance=32 page=0 chnl=15',
    'char id=98 x=32 y=0 width=32 height=32 xoffset=0 yoffset=0 xadvance=32 page=0 chnl=15', '' }, "\n"))
end

return sample
