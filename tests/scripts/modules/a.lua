-- Reached by "modules.a.luab.c": the name is cut at its last ".lua".
return { name = "a" }
