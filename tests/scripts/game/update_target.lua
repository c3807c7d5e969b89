-- update_target.lua: a script that ships with the game; the update test
-- replaces it with a downloaded one.
return 'bundled'
