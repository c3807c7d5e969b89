-- containers.lua: arrays, dictionaries, strings, sets and boxed integers given
-- hostile indices, sizes, values and files.
local function refused(f, ...)
  local ok = pcall(f, ...)
  return not ok
end
local cases = {}
local huge, nan = 2^53, 0/0

cases.arrayIndices = function()
  local a = CCArray:create()
  local s = CCString:create("x")
  for _, i in ipairs({ -1, huge, nan, 1/0, -1/0, 4294967295, 4294967296 }) do
    a:objectAtIndex(i); a:removeObjectAtIndex(i); a:fastRemoveObjectAtIndex(i)
    a:insertObject(s, i); a:replaceObjectAtIndex(i, s); a:exchangeObjectAtIndex(i, 0)
    a:exchangeObjectAtIndex(0, i)
  end
  a:addObject(s)
  for _, i in ipairs({ -1, huge, nan, 1, 2 }) do
    a:exchangeObjectAtIndex(i, 0); a:exchangeObjectAtIndex(0, i); a:replaceObjectAtIndex(i, s)
    a:replaceObjectAtIndex(0, nil)
  end
  a:removeLastObject(); a:removeLastObject(); a:reverseObjects(); a:reduceMemoryFootprint()
end

cases.arrayObjects = function()
  local a = CCArray:create()
  local s, t = CCString:create("s"), CCString:create("t")
  a:addObject(nil); a:insertObject(nil, 0); a:removeObject(nil); a:fastRemoveObject(nil)
  a:exchangeObject(s, t); a:exchangeObject(nil, nil); a:addObject(s); a:exchangeObject(s, t)
  a:exchangeObject(t, s); a:exchangeObject(s, nil); a:fastRemoveObject(t); a:removeObject(t)
  a:addObjectsFromArray(a); a:addObjectsFromArray(nil); a:removeObjectsInArray(nil)
  a:isEqualToArray(nil); a:isEqualToArray(a); a:indexOfObject(nil); a:containsObject(nil)
  a:removeObjectsInArray(a)
  assert(CCArray:createWithArray(nil) == nil)
  CCArray:createWithObject(nil)
  a:addObject(a)  -- a cycle: the array holds itself
  a:removeAllObjects()
  assert(refused(a.addObject, a, CCPoint(1, 2)), "a value is no object")
  assert(refused(a.addObject, CCPoint(1, 2), s), "self of the wrong class")
end

-- A capacity is a reservation: -1 is 2^32 - 1 pointers, which no allocator gives.
cases.arrayCapacity = function()
  for _, n in ipairs({ 0, -1, nan, 1e12, 4294967295 }) do
    local a = CCArray:createWithCapacity(n)
    a:addObject(CCString:create("x"))
    assert(a:count() == 1 and a:capacity() <= 1048576)
    a:reduceMemoryFootprint()
  end
  assert(CCArray:createWithCapacity(7):capacity() == 7)
end

cases.arrayFiles = function(tmp)
  for _, name in ipairs({ "", "..", "../../../../etc/passwd", "absent.plist", tmp .. "/folder.png",
                          tmp .. "/corrupt.plist", tmp .. "/corrupt.png", tmp .. "/empty.png",
                          string.rep("a", 100000), tmp .. "/text.txt" }) do
    CCArray:createWithContentsOfFile(name)
    CCDictionary:createWithContentsOfFile(name)
    CCString:createWithContentsOfFile(name)
  end
  CCArray:createWithContentsOfFile(nil)
  CCDictionary:createWithContentsOfFile(nil)
  CCString:createWithContentsOfFile(nil)
end

cases.dictionaryKeys = function()
  local d = CCDictionary:create()
  local s = CCString:create("v")
  d:setObject(s, "a"); d:setObject(s, 1); d:setObject(nil, "b"); d:setObject(nil, 2)
  d:setObject(s, ""); d:setObject(s, string.rep("k", 100000)); d:setObject(s, nan); d:setObject(s, huge)
  d:objectForKey(""); d:objectForKey(nan); d:objectForKey(-1); d:valueForKey(nan)
  d:removeObjectForKey("zz"); d:removeObjectForKey(nan); d:removeObjectsForKeys(nil)
  d:allKeysForObject(nil); d:allKeysForObject(s); d:allKeys()
  local keys = CCArray:create(); keys:addObject(CCInteger:create(3)); keys:addObject(s)
  d:removeObjectsForKeys(keys)
  d:setObject(d, "self")
  d:removeAllObjects()
  CCDictionary:createWithDictionary(nil)
  local d2 = CCDictionary:create(); d2:setObject(s, 5); d2:setObject(s, "five")
  d2:objectForKey("5"); d2:allKeys(); d2:allKeysForObject(s); d2:valueForKey(5)
  CCDictionary:createWithDictionary(d2)
end

cases.strings = function()
  local s = CCString:create(string.rep("9", 1000))
  s:intValue(); s:uintValue(); s:floatValue(); s:doubleValue(); s:boolValue(); s:length()
  local t = CCString:create("-99999999999999999999")
  t:intValue(); t:uintValue()
  s:compare(nil); s:isEqual(nil); s:isEqual(CCArray:create())
  CCString:createWithData(nil, 5); CCString:createWithData("abc", -1); CCString:createWithData("abc", nan)
  CCString:createWithData("", 0); CCString:createWithData("a\0b", 3)
  CCString:create("")
end

cases.integers = function()
  for _, v in ipairs({ nan, huge, -huge, 1/0 }) do CCInteger:create(v):getValue() end
  local i = CCInteger:new(5); i:getValue(); i:release()
end

cases.objects = function()
  local a = CCArray:create()
  a:isEqual(nil); a:copy():release()
  local b = CCString:create("b")
  b:copy():release()
end
-- Plists that arrive by hot update: deep nesting, wrong value types, odd keys.
cases.plists = function(tmp)
  local function write(name, text)
    local f = assert(io.open(tmp .. "/" .. name, "wb")); f:write(text); f:close()
    return tmp .. "/" .. name
  end
  local head = '<?xml version="1.0" encoding="UTF-8"?><plist version="1.0">'
  local files = {
    write("deep_array.plist", head .. string.rep("<array>", 200000) .. string.rep("</array>", 200000) .. "</plist>"),
    write("deep_dict.plist", head .. string.rep("<dict><key>k</key>", 200000) .. "<string>v</string>" ..
      string.rep("</dict>", 200000) .. "</plist>"),
    write("unclosed.plist", head .. string.rep("<array><dict><key>a</key>", 5000)),
    write("keyless.plist", head .. "<dict><string>x</string><integer>5</integer><key>k</key></dict></plist>"),
    write("types.plist", head .. "<dict><key>frames</key><string>no</string><key>metadata</key><array/>" ..
      "<key>n</key><integer>99999999999999999999999</integer><key>r</key><real>nan</real>" ..
      "<key>d</key><data>!!!!</data><key>t</key><true/><key>e</key><date>x</date></dict></plist>"),
    write("lookup.plist", head .. "<dict><key>metadata</key><dict><key>version</key><integer>1</integer></dict>" ..
      "<key>filenames</key><dict><key>a.png</key><array/><key>b.png</key><dict/></dict></dict></plist>"),
    write("lookup_wrong.plist", head .. "<dict><key>metadata</key><string>1</string>" ..
      "<key>filenames</key><array><string>a</string></array></dict></plist>"),
    write("binary.plist", "bplist00" .. string.rep("\255", 64)),
  }
  for _, name in ipairs(files) do
    local d = CCDictionary:createWithContentsOfFile(name)
    if d then
      local keys = d:allKeys()
      d:valueForKey("frames"); d:valueForKey("n"); d:objectForKey("metadata")
    end
    CCArray:createWithContentsOfFile(name)
    CCFileUtils:sharedFileUtils():loadFilenameLookupDictionaryFromFile(name)
    CCFileUtils:sharedFileUtils():fullPathForFilename("a.png")
    CCFileUtils:sharedFileUtils():fullPathForFilename("b.png")
  end
end
-- Containers that hold themselves, directly or through another.
cases.containerCycles = function()
  local a, b = CCArray:create(), CCArray:create()
  a:addObject(b); b:addObject(a); a:addObject(a)
  local d = CCDictionary:create()
  d:setObject(d, "self"); d:setObject(a, "array"); a:addObject(d)
  local copy = CCArray:createWithArray(a)
  assert(copy:count() == 3)
  assert(copy:objectAtIndex(1) == a, "the array being copied is shared")
  assert(copy:objectAtIndex(0) ~= b, "the others are copied")
  local dcopy = CCDictionary:createWithDictionary(d)
  assert(dcopy:objectForKey("self") == d)
  a:isEqualToArray(b); a:isEqualToArray(copy)
  copy:removeAllObjects()
  -- Break the cycles, or they leak.
  a:removeAllObjects(); b:removeAllObjects(); d:removeAllObjects()
end

local DEEP = 100000
cases.deepNesting = function()
  local a = CCArray:create()
  local top = a
  for i = 1, DEEP do
    local b = CCArray:create(); b:addObject(top); top = b
  end
  local copy = CCArray:createWithArray(top)
  assert(copy:count() == 1)
end
return cases
